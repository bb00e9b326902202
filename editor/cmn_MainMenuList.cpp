/*
 * A list box whose rows are painted and handled by the editor as its model, coloured from the app
 * look-and-feel.
 */
#include "cmn_MainMenuList.h"

#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
PluginEditor::MainMenuContent::MainMenuList::MainMenuList (MainMenuContent& contentToUse)
    : juce::ListBox ({}, &contentToUse.editor),
      content (contentToUse)
{
    constexpr float rowHeightInFontHeights = 2.5f;

    setMenuColours();
    setWantsKeyboardFocus (false);
    // Rows are two and a half menu-font heights, so a 16-pixel font gives 40-pixel rows.
    setRowHeight (juce::roundToInt (content.editor.menuFont.getHeight() * rowHeightInFontHeights));
}

PluginEditor::MainMenuContent::MainMenuList::~MainMenuList() = default;

void PluginEditor::MainMenuContent::MainMenuList::lookAndFeelChanged()
{
    // Reapplied after each look-and-feel change, so the list keeps the app's menu colours whatever
    // look-and-feel it is given.
    juce::ListBox::lookAndFeelChanged();
    setMenuColours();
}

void PluginEditor::MainMenuContent::MainMenuList::setMenuColours()
{
    const auto& lf = getAppLookAndFeel();
    setColour (juce::ListBox::backgroundColourId, lf.menuColour);
    setColour (juce::ListBox::outlineColourId, lf.menuColour);
    setColour (juce::ListBox::textColourId, lf.textColour);
}
} // namespace cmn
