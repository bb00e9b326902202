#pragma once

#include "cmn_PluginEditor.h"

namespace cmn
{
// The main menu's title band: the product logo on the header colour.
class PluginEditor::MainMenuHeader : public juce::Component
{
public:
    explicit MainMenuHeader (PluginEditor& editor);
    ~MainMenuHeader() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    juce::Image logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuHeader)
};
} // namespace cmn
