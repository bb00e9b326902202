/*
 * Paints the main menu's header. It fills the header colour, then, only if the resource image
 * loaded, draws the logo stretched into a box 30 pixels wide, 15 pixels from the top.
 */
#include "cmn_MainMenuHeader.h"

#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginUtils.h"

namespace cmn
{
namespace
{
constexpr int logoResourceId = 29;
constexpr int logoTop = 15;
constexpr int logoWidth = 30;
constexpr int maxLogoHeight = 30;
} // namespace

PluginEditor::MainMenuHeader::MainMenuHeader (PluginEditor&)
    : logo (PluginUtils::loadResourceImage (logoResourceId))
{
}

PluginEditor::MainMenuHeader::~MainMenuHeader() = default;

void PluginEditor::MainMenuHeader::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().menuHeaderColour);

    if (! logo.isValid())
        return;

    const auto width = getWidth();
    const auto height = getHeight();
    const auto top = juce::jmin (height, logoTop);
    const auto boxHeight = juce::jmin (height - top, maxLogoHeight);
    // The left inset is half the box height. With a 60-pixel header, top is 15, the box is min(45,
    // 30) = 30 high, and it starts 15 from the left.
    const auto left = juce::jmin (boxHeight / 2, width);

    // Stretched to the box; the logo's own proportions are not kept.
    g.drawImage (logo, left, top, logoWidth, boxHeight, 0, 0, logo.getWidth(), logo.getHeight());
}
} // namespace cmn
