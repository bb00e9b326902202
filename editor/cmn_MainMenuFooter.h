#pragma once

#include "cmn_MainMenuContent.h"

namespace cmn
{
// The two lines at the foot of the main menu: maker and product, then the version and
// the rendering engine's short name.
class PluginEditor::MainMenuContent::MainMenuFooter : public juce::Component
{
public:
    explicit MainMenuFooter (PluginEditor& editor);
    ~MainMenuFooter() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    juce::String getNameLine() const;
    juce::String getVersionLine() const;

    int preferredHeight = 60;
    PluginEditor& editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuFooter)
};
} // namespace cmn
