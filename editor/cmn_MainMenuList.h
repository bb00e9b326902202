#pragma once

#include "cmn_MainMenuContent.h"

namespace cmn
{
// The list of main-menu entries, painted and handled by the editor as its model.
class PluginEditor::MainMenuContent::MainMenuList : public juce::ListBox
{
public:
    explicit MainMenuList (MainMenuContent& content);
    ~MainMenuList() override;

    void lookAndFeelChanged() override;

    MainMenuContent& content;

private:
    void setMenuColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuList)
};
} // namespace cmn
