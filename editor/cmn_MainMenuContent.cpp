/*
 * Builds the main menu's body, which owns a list whose model is the editor and a footer. It lays
 * out the footer along the bottom and the list above it. In resized the footer gets its preferred
 * height, capped at the component's own height, and the list takes whatever is left.
 */
#include "cmn_MainMenuContent.h"

#include "cmn_MainMenuFooter.h"
#include "cmn_MainMenuList.h"
#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
namespace
{
constexpr int initialWidth = 250;
constexpr int initialHeight = 60;
} // namespace

PluginEditor::MainMenuContent::MainMenuContent (PluginEditor& editorToUse)
    : editor (editorToUse)
{
    setOpaque (true);
    setWantsKeyboardFocus (false);

    list = std::make_unique<MainMenuList> (*this);
    footer = std::make_unique<MainMenuFooter> (editor);

    addAndMakeVisible (*list);
    addAndMakeVisible (*footer);

    setSize (initialWidth, initialHeight);
}

PluginEditor::MainMenuContent::~MainMenuContent()
{
    footer.reset();
    list.reset();
}

void PluginEditor::MainMenuContent::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().menuColour);
}

void PluginEditor::MainMenuContent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // At the 60-pixel starting height with the footer's default preferred height of 60, the list
    // gets 0 pixels until the component is made taller.
    const auto footerHeight = footer != nullptr ? juce::jmin (footer->preferredHeight, height) : 0;

    if (footer != nullptr)
        footer->setBounds (0, height - footerHeight, width, footerHeight);

    if (list != nullptr)
        list->setBounds (0, 0, width, height - footerHeight);
}
} // namespace cmn
