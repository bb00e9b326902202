#pragma once

#include "cmn_PluginEditor.h"

#include <memory>

namespace cmn
{
// The main menu below its header: the list of entries (the editor is its model) above
// the footer with the maker, product, version and rendering engine.
class PluginEditor::MainMenuContent : public juce::Component
{
public:
    class MainMenuList;
    class MainMenuFooter;

    explicit MainMenuContent (PluginEditor& editor);
    ~MainMenuContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<MainMenuList> list;
    std::unique_ptr<MainMenuFooter> footer;
    PluginEditor& editor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuContent)
};
} // namespace cmn
