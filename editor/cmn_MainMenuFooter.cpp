/*
 * Paints two left-aligned, clipped text lines at the foot of the main menu. The first holds the
 * company and product names in a font 1.15 times the normal height. The second holds "Version",
 * the version string and the editor's rendering-engine name. Each line is at most 22 pixels tall,
 * with a left margin of at most 20 pixels.
 */
#include "cmn_MainMenuFooter.h"

#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginVersion.h"

namespace cmn
{
PluginEditor::MainMenuContent::MainMenuFooter::MainMenuFooter (PluginEditor& editorToUse)
    : editor (editorToUse)
{
    setWantsKeyboardFocus (false);
}

PluginEditor::MainMenuContent::MainMenuFooter::~MainMenuFooter() = default;

juce::String PluginEditor::MainMenuContent::MainMenuFooter::getNameLine() const
{
    const auto version = PluginVersion::CURRENT();
    return version.companyName + " " + version.productName;
}

juce::String PluginEditor::MainMenuContent::MainMenuFooter::getVersionLine() const
{
    return juce::String ("Version") + " " + PluginVersion::CURRENT().versionString + ", " + editor.renderEngineName;
}

void PluginEditor::MainMenuContent::MainMenuFooter::paint (juce::Graphics& g)
{
    constexpr int maxMargin = 20;
    constexpr int lineHeight = 22;
    constexpr float nameFontScale = 1.15f;

    const auto& lf = getAppLookAndFeel();
    const auto width = getWidth();
    const auto height = getHeight();
    // Margin and line heights shrink with a tiny component. At 15 pixels wide the margin is 15, so
    // the text width is 0. At 10 pixels tall the first line gets 10 pixels and the second gets 0.
    const auto margin = juce::jmin (width, maxMargin);
    const auto firstLineHeight = juce::jmin (height, lineHeight);

    g.fillAll (lf.menuColour);
    g.setColour (lf.dimTextColour);

    g.setFont (lf.normalFont.withHeight (lf.normalFont.getHeight() * nameFontScale));
    g.drawText (getNameLine(), margin, 0, width - margin, firstLineHeight, juce::Justification::centredLeft, true);

    g.setFont (lf.normalFont);
    g.drawText (getVersionLine(), margin, firstLineHeight, width - margin,
                juce::jmin (height - firstLineHeight, lineHeight), juce::Justification::centredLeft, true);
}
} // namespace cmn
