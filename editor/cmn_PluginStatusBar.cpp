/*
 * Builds and lays out the strip at the foot of the editor: an input meter on the left, an output
 * meter on the right and the bypass switch between them, each bound to a processor parameter
 * through attachments made in the constructor. BypassSwitch paints its text and then one half of a
 * two-state image, and falls back to the look and feel's toggle drawing when the image is not
 * valid. resized hands out the width from left to right, deriving every size from the bar's
 * height.
 */
#include "cmn_PluginStatusBar.h"

#include "cmn_PluginEditor.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginUtils.h"

namespace cmn
{
namespace
{
constexpr int bypassSwitchResourceId = 7;
constexpr float textToImageFactor = 1.25f;
constexpr int meterWidthInHeights = 6;
constexpr int switchWidthInTextWidths = 3;

// Rounds the font's fractional width up, so a width made from it never cuts the text short.
int textWidth (const juce::String& text)
{
    return (int) std::ceil (getAppLookAndFeel().normalFont.getStringWidthFloat (text));
}
} // namespace

//==============================================================================
PluginStatusBar::BypassSwitch::BypassSwitch (const juce::String& text, const juce::Image& switchImage)
    : juce::ToggleButton (text),
      image (switchImage)
{
}

void PluginStatusBar::BypassSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Without a loaded image the switch still works as a plain toggle drawn by the look and feel.
    if (! image.isValid())
    {
        getLookAndFeel().drawToggleButton (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    auto& lf = getAppLookAndFeel();
    const auto w = getWidth();
    const auto h = getHeight();
    // The image starts a quarter of the text width after the text, e.g. text 40 px wide gives
    // imageX 50, so the picture is drawn from x 52.
    const auto imageX = juce::roundToInt ((float) textWidth (getButtonText()) * textToImageFactor);

    g.setColour (lf.textColour);
    g.setFont (lf.normalFont);

    // The reduced opacity dims both the text and the image; it is set back to 1 at the end.
    if (! isEnabled())
        g.setOpacity (0.5f);

    g.drawFittedText (getButtonText(), 2, 0, w > 4 ? w - 4 : 0, h, juce::Justification::centredLeft, 10);

    // Upper half off, lower half on.
    const auto halfHeight = image.getHeight() / 2;
    // For an odd image height the on state takes the extra row: a height of 41 gives rows 0 to 19
    // for off and rows 20 to 40 for on.
    const auto sourceY = getToggleState() ? halfHeight : 0;
    const auto sourceHeight = getToggleState() ? image.getHeight() - halfHeight : halfHeight;

    // The drawn width is the space right of the text, at most twice the height, less 4, and never
    // negative; the height loses 6 px, 4 above and 2 below.
    g.drawImage (image,
                 imageX + 2, 4, juce::jmax (juce::jmin (w - imageX, 2 * h) - 4, 0), juce::jmax (h - 6, 0),
                 0, sourceY, image.getWidth(), sourceHeight);

    g.setOpacity (1.0f);
}

//==============================================================================
PluginStatusBar::PluginStatusBar (PluginEditor& owner)
    : editor (owner)
{
    // The meters must exist before the attachments, which bind their volume sliders.
    auto& processor = editor.pluginProcessor;

    inputMeter = std::make_unique<VUMeter> (editor, true);
    inputMeter->setLevelMeasurer (processor.inputLevelMeasurer);
    addAndMakeVisible (*inputMeter);

    outputMeter = std::make_unique<VUMeter> (editor, false);
    outputMeter->setLevelMeasurer (processor.outputLevelMeasurer);
    addAndMakeVisible (*outputMeter);

    sliderAttachments.add (new ParameterSliderAttachment (processor.valueTreeState, PluginProcessor::inLevelParamId,
                                                          *inputMeter->volumeSlider));
    sliderAttachments.add (new ParameterSliderAttachment (processor.valueTreeState, PluginProcessor::outLevelParamId,
                                                          *outputMeter->volumeSlider));

    bypassSwitch = std::make_unique<BypassSwitch> ("Bypass:", PluginUtils::loadResourceImage (bypassSwitchResourceId));
    addAndMakeVisible (*bypassSwitch);

    bypassAttachment = std::make_unique<ParameterButtonAttachment> (processor.valueTreeState, PluginProcessor::bypassParamId,
                                                                     *bypassSwitch);

    // paint fills the whole bar, so declaring it opaque holds.
    setOpaque (true);
}

// Members go in reverse order of declaration, so the attachments are destroyed before the meters
// and switch they are bound to.
PluginStatusBar::~PluginStatusBar() = default;

void PluginStatusBar::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().toolbarColour);
}

void PluginStatusBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The rightmost h pixels stay empty.
    const auto available = w < h ? 0 : w - h;

    // With w 400 and h 20: available 380, input meter 120 wide at x 0, output meter 120 wide at x
    // 260, 140 px between them, a 20 px gap, and the switch at x 140.
    const auto inputWidth = juce::jmin (meterWidthInHeights * h, available);
    inputMeter->setBounds (0, 0, inputWidth, h);

    const auto rest = available - inputWidth;
    const auto outputWidth = juce::jmin (rest, meterWidthInHeights * h);
    outputMeter->setBounds (available - outputWidth, 0, outputWidth, h);

    const auto between = rest - outputWidth;
    // The switch is at most three text widths wide and gets what is left after the gap; in a
    // narrow bar its width can reach 0.
    const auto gap = juce::jmin (between, h);
    bypassSwitch->setBounds (inputWidth + gap, 0,
                             juce::jmin (between - gap, switchWidthInTextWidths * textWidth (bypassSwitch->getButtonText())), h);
}
} // namespace cmn
