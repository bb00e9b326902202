/*
 * Draws one input or output level meter: a label, a bar per channel and a volume slider over the
 * bar area. The audio thread writes decibel levels into levels under the spin lock through the
 * registered level measurer. A timer takes each value, replaces it with noNewValue, and turns it
 * into display and clip levels that rise at once and decay by a fixed factor. paint draws those
 * display levels with the lit-bar image, a clip mark and a 0 dB line. setLevelMeasurer must be
 * called before any levels arrive, and the destructor unregisters before the measurer reference is
 * dropped.
 */
#include "cmn_VUMeter.h"

#include "cmn_PluginUtils.h"

namespace cmn
{
namespace
{
constexpr int litBarResourceId = 15;
constexpr int thumbResourceId = 16;

const juce::Colour inputLabelColour { 0xFF3E82A6 };
const juce::Colour outputLabelColour { 0xFFFFCC02 };
const juce::Colour clipColour { 0xFFFF0000 };

constexpr float decayPerTick = 0.97f;      // about 0.61 dB per 33 ms tick
constexpr float barCutOff = 0.01f;         // a falling bar below this vanishes
constexpr float clipPosition = 0.98f;      // a peak above about +5.6 dBFS
constexpr float clipMarkThreshold = 0.5f;  // the clip mark shows while its level is above this
constexpr float gapPerBar = 0.25f;
constexpr float barTopInset = 3.0f;
constexpr float clipMarkWidth = 4.0f;
constexpr float labelWidthFactor = 1.25f;
constexpr float barBrightening = 0.25f;

// The slider position of a measured level by the level law (0 dBFS is e^-0.3, +6 dBFS is 1).
float levelToPosition (float dB) noexcept
{
    // Below the no-value mark the position is 0. For example, -20 dBFS maps to e^-1.3, about 0.27.
    return dB > LevelMeasurer::noNewValue ? std::exp ((dB - 6.0f) * 0.05f) : 0.0f;
}

float positionToDecibels (double value) noexcept
{
    return (float) levelPositionToDecibels ((double) (float) value);
}
} // namespace

//==============================================================================
VUMeter::VolumeSlider::VolumeSlider()
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    thumbImage = PluginUtils::loadResourceImage (thumbResourceId);
    setOpaque (false);
    // The popup shows the value while dragging and hovering, and stays for 2000 ms.
    setPopupDisplayEnabled (true, true, nullptr, 2000);
    setTextValueSuffix (" dB");
    setNumDecimalPlacesToDisplay (0);
    setScrollWheelEnabled (true);
    setNormalisableRange (VUMeter::getNormalisableRange<double>());
    // The slider starts at, and on a double click returns to, the 0 dB position.
    setValue ((double) levelZeroDecibelPosition, juce::dontSendNotification);
}

void VUMeter::VolumeSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue ((double) levelZeroDecibelPosition, juce::sendNotificationAsync);
}

void VUMeter::VolumeSlider::paint (juce::Graphics& g)
{
    // An empty image would make the width computation below divide by zero, so nothing is drawn;
    // the slider draws no track, only its thumb.
    if (thumbImage.getWidth() <= 0 || thumbImage.getHeight() <= 0)
        return;

    const auto h = (float) getHeight();
    // The thumb fills the slider's height and keeps its aspect ratio, centred on the current
    // value's x position.
    const auto w = h * (float) thumbImage.getWidth() / (float) thumbImage.getHeight();
    const auto centre = getPositionOfValue (getValue());
    g.drawImage (thumbImage, { centre - w * 0.5f, 0.0f, w, h });
}

juce::String VUMeter::VolumeSlider::getTextFromValue (double value)
{
    const auto dB = positionToDecibels (value);

    // Readings within 0.1 dB of zero show as plain "0 dB", and readings at or below -100 dB show
    // as "-inf".
    if (std::abs (dB) < 0.1f)
        return "0 dB";

    if (dB <= -100.0f)
        return "-inf";

    return (dB >= 0.0f ? "+" : "") + juce::String (dB, 1) + " dB";
}

double VUMeter::VolumeSlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    constexpr double catchZoneDb = 0.15;

    auto dB = (double) positionToDecibels (attemptedValue);
    // Positions snap to 0.1 dB steps, and values in the catch zone snap to 0 dB. For example,
    // -0.14 dB rounds to -0.1, falls inside the ±0.15 zone and becomes 0, position e^-0.3.
    dB = juce::roundToInt (10.0 * dB) / 10.0;

    if (-catchZoneDb <= dB && dB <= catchZoneDb)
        dB = 0.0;

    // Anything at or below -100 dB snaps to position 0, the slider's bottom.
    return dB > -100.0 ? std::exp ((dB - 6.0) * 0.05) : 0.0;
}

//==============================================================================
VUMeter::VUMeter (PluginEditor&, bool isInputMeter)
    : isInput (isInputMeter)
{
    litBarImage = PluginUtils::loadResourceImage (litBarResourceId);

    setOpaque (true);
    // The meter itself ignores clicks, but its children, including the slider, still receive them.
    setInterceptsMouseClicks (false, true);

    volumeSlider = std::make_unique<VolumeSlider>();
    addAndMakeVisible (*volumeSlider);
}

VUMeter::~VUMeter()
{
    stopTimer();

    // Unregister before the reference goes, so the audio thread never writes a dead record.
    if (levelMeasurer != nullptr)
        levelMeasurer->removeClient (*this);

    levelMeasurer = nullptr;
}

void VUMeter::setLevelMeasurer (juce::ReferenceCountedObjectPtr<LevelMeasurer> measurer)
{
    // The timer stops and the old measurer is released before the displayed levels are cleared, so
    // no tick mixes old and new data.
    stopTimer();

    if (levelMeasurer != nullptr)
        levelMeasurer->removeClient (*this);

    resetLevels();
    std::fill (std::begin (displayLevels), std::end (displayLevels), 0.0f);
    std::fill (std::begin (clipLevels), std::end (clipLevels), 0.0f);

    levelMeasurer = std::move (measurer);

    if (levelMeasurer != nullptr)
    {
        levelMeasurer->reset();
        levelMeasurer->addClient (*this);
        // The timer runs only while a measurer is attached.
        startTimer (timerIntervalMs);
    }

    repaint();
}

int VUMeter::getLabelWidth() const
{
    const auto& font = getAppLookAndFeel().boldFont;
    // The label column is 1.25 times the wider of the two labels, rounded up. A widest label of 20
    // pixels gives 25.
    const auto widest = juce::jmax (std::ceil (font.getStringWidthFloat ("INP")),
                                    std::ceil (font.getStringWidthFloat ("OUT")));
    return juce::roundToInt (labelWidthFactor * widest);
}

//==============================================================================
void VUMeter::timerCallback()
{
    bool needsRepaint = false;

    for (int channel = 0; channel < numMeterChannels; ++channel)
        advanceChannel (channel, needsRepaint);

    if (needsRepaint)
        repaint();
}

void VUMeter::advanceChannel (int channel, bool& needsRepaint)
{
    // Channels the measurer does not report show no bar.
    if (channel >= numChannels.load (std::memory_order_relaxed))
    {
        displayLevels[channel] = 0.0f;
        return;
    }

    const auto oldLevel = displayLevels[channel];
    float dB;

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        dB = levels[channel];
        // The value is taken and replaced with noNewValue under the lock. A tick with no new
        // measurement then reads position 0 and the bar decays.
        levels[channel] = LevelMeasurer::noNewValue;
    }

    const auto position = levelToPosition (dB);
    // A peak past the clip position sets the clip level to 1. It then decays by 0.97 per tick and
    // stays above the 0.5 display threshold for 22 more ticks.
    clipLevels[channel] = position > clipPosition ? 1.0f : clipLevels[channel] * decayPerTick;

    // A bar jumps up at once and falls by a fixed factor per tick.
    float newLevel;

    if (position > oldLevel)
        newLevel = position;
    else
        newLevel = oldLevel > barCutOff ? oldLevel * decayPerTick : 0.0f;

    // Repaints happen only when the level changes in hundredths. For example, a fall from 0.2 to
    // 0.194 changes 20 to 19 and repaints.
    if (juce::roundToInt (oldLevel * 100.0f) != juce::roundToInt (newLevel * 100.0f))
        needsRepaint = true;

    displayLevels[channel] = newLevel;
}

//==============================================================================
void VUMeter::resized()
{
    const auto labelWidth = juce::jmin (getLabelWidth(), getWidth());
    // Clamping the label width keeps the slider's width from going negative on a narrow meter.
    volumeSlider->setBounds (labelWidth, 0, getWidth() - labelWidth, getHeight());
}

juce::Rectangle<float> VUMeter::getBarArea() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto labelWidth = juce::jmin (w, (float) getLabelWidth());

    const auto& thumb = volumeSlider->thumbImage;
    // The thumb width is worked out as in VolumeSlider::paint, and the bars sit half a thumb in
    // from each end of the slider.
    const auto thumbWidth = thumb.getHeight() > 0
                                ? (float) volumeSlider->getHeight() * (float) thumb.getWidth() / (float) thumb.getHeight()
                                : 0.0f;

    return { labelWidth + thumbWidth / 2.0f, barTopInset,
             juce::jmax (w - labelWidth - thumbWidth, 0.0f), juce::jmax (h - 2.0f * barTopInset, 0.0f) };
}

void VUMeter::paint (juce::Graphics& g)
{
    auto& lf = getAppLookAndFeel();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (lf.toolbarColour);

    const auto labelWidth = juce::jmin (w, (float) getLabelWidth());
    g.setFont (lf.boldFont);
    g.setColour (isInput ? inputLabelColour : outputLabelColour);
    g.drawText (isInput ? "INP" : "OUT", juce::Rectangle<float> (2.0f, 0.0f, juce::jmax (labelWidth - 4.0f, 0.0f), h),
                juce::Justification::centredRight, true);

    const auto n = numChannels.load (std::memory_order_relaxed);

    if (levelMeasurer == nullptr || n <= 0)
        return;

    const auto area = getBarArea();
    // n bars share the height with n + 1 gaps each a quarter of a bar. For example, a height of 20
    // with 2 bars gives bars of about 7.27 and gaps of about 1.82.
    const auto barHeight = area.getHeight() / ((float) n + (float) (n + 1) * gapPerBar);
    const auto gap = barHeight * gapPerBar;
    const auto barColour = lf.toolbarColour.brighter (barBrightening);

    auto y = area.getY();
    auto remaining = area.getHeight();

    for (int channel = 0; channel < juce::jmin (n, numMeterChannels); ++channel)
    {
        // Each gap and bar is clamped to the height left over, so rounding never draws past the
        // area.
        const auto gapHeight = juce::jmin (gap, remaining);
        y += gapHeight;
        remaining -= gapHeight;

        const auto thisBarHeight = juce::jmin (barHeight, remaining);

        g.setColour (barColour);
        g.fillRect (area.getX(), y, area.getWidth(), thisBarHeight);

        const auto lit = juce::jmin (displayLevels[channel], 1.0f);
        const auto litWidth = (int) juce::jmax (area.getWidth() * lit, 0.0f);
        // Only the lit fraction of the image's width is copied into the lit width, so the image is
        // cropped rather than squeezed as the level falls.
        const auto sourceWidth = juce::roundToInt (lit * (float) litBarImage.getWidth());

        if (litBarImage.isValid() && litWidth > 0 && sourceWidth > 0)
            g.drawImage (litBarImage, (int) area.getX(), (int) y, litWidth, (int) thisBarHeight,
                         0, 0, sourceWidth, litBarImage.getHeight());

        if (clipLevels[channel] > clipMarkThreshold)
        {
            const auto markWidth = juce::jmin (area.getWidth(), clipMarkWidth);
            g.setColour (clipColour);
            g.fillRect (area.getRight() - markWidth, y, markWidth, thisBarHeight);
        }

        y += thisBarHeight;
        remaining -= thisBarHeight;
    }

    g.setColour (lf.textColour);
    // A one-pixel line marks the 0 dB position, the same position the slider returns to on a
    // double click.
    g.fillRect (area.getX() + area.getWidth() * levelZeroDecibelPosition, barTopInset + gap,
                1.0f, juce::jmax (area.getHeight() - 2.0f * gap, 0.0f));
}
} // namespace cmn
