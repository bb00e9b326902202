/*
 * Draws the analyser view from the state resized leaves: plotArea, and gridItems, the decibel
 * lines ordered from top to bottom. Frequencies map onto a log scale with 20 Hz at the plot's left
 * edge and 20 kHz at its right; levels map onto a linear decibel scale between the two limits.
 * paint lays down the background, the frequency grid from the processor's marks, the decibel grid,
 * and then the curves the processor traces into the plot.
 */
#include "cmn_SpectrumPanel.h"

#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
namespace
{
const juce::Colour inputCurveColour { 0xFF3E82A6 };
const juce::Colour inputFillColour { 0x803E82A6 };
const juce::Colour outputCurveColour { 0xFFFFCC02 };
const juce::Colour gridColour = juce::Colours::silver;

constexpr juce::uint8 mainFrequencyLineAlpha = 0x4C;
constexpr juce::uint8 middleFrequencyLineAlpha = 0x1A;
constexpr float gridLineStrength = 0.75f;
constexpr float splitLineFade = 0.55f;
constexpr float labelFontHeight = 14.0f;
constexpr float cornerRadius = 10.0f;
constexpr double lowestHz = 20.0;
constexpr double decadesLn = 6.907755278982137; // ln (1000): 20 Hz .. 20 kHz

double frequencyPosition (double hz) noexcept
{
    // 20 Hz maps to 0, 200 Hz to ln 10 / ln 1000 = 1/3 and 20 kHz to 1; frequencies below 20 Hz
    // fall left of the plot, and 0.01 Hz or less maps to 0.
    return hz > 0.01 ? std::log (hz / lowestHz) / decadesLn : 0.0;
}

juce::uint8 toAlphaByte (float strength) noexcept
{
    if (strength <= 0.0f)
        return 0;
    if (strength >= 1.0f)
        return 255;
    // Full strength times 0.75 gives 255 × 0.75 = 191.25, rounded to 191.
    return (juce::uint8) juce::roundToInt (255.0f * strength);
}

juce::String frequencyText (float hz)
{
    // The unit is chosen before rounding, so 999.6 Hz reads "1000 Hz" while 1500 Hz reads "1.5
    // kHz".
    return hz < 1000.0f ? juce::String (juce::roundToInt (hz)) + " Hz"
                        : juce::String (hz / 1000.0f, 1) + " kHz";
}
} // namespace

SpectrumPanel::SpectrumPanel (PluginEditor&, PluginProcessor& p)
    : processor (p)
{
    setOpaque (true);
    startTimer (timerIntervalMs);
}

SpectrumPanel::~SpectrumPanel()
{
    stopTimer();
}

void SpectrumPanel::timerCallback()
{
    // The output's flag is only taken when the input had none: a frame from each in the
    // same tick repaints now and once more on the next tick.
    if (processor.inputAnalyser.newDataAvailable.exchange (false)
        || processor.outputAnalyser.newDataAvailable.exchange (false))
        repaint (plotArea);
}

double SpectrumPanel::getFrequencyX (double hz) const noexcept
{
    return plotArea.getX() + frequencyPosition (hz) * plotArea.getWidth();
}

double SpectrumPanel::getDecibelY (double dB) const noexcept
{
    // Through the amplitude, so every level at or below the floor lands on the bottom edge.
    const auto amplitude = dB > bottomDb ? std::pow (10.0, dB / 20.0) : 0.0;
    const auto level = amplitude > 0.0 ? 20.0 * std::log10 (amplitude) : bottomDb;
    // Above the floor the level equals dB again: 0 dB gives (0 - 12) / (-96 - 12) = 0.111, about
    // 33 pixels down a 300-pixel plot.
    const auto fraction = level > bottomDb ? (level - topDb) / (bottomDb - topDb) : 1.0;
    return plotArea.getY() + plotArea.getHeight() * fraction;
}

//==============================================================================
void SpectrumPanel::resized()
{
    // The plot keeps a 3-pixel margin on every side, and its size never goes below zero on a tiny
    // panel.
    plotArea = { plotInset, plotInset, juce::jmax (getWidth() - 2 * plotInset, 0), juce::jmax (getHeight() - 2 * plotInset, 0) };

    gridItems.clearQuick();
    gridItems.add ({ topDb, (float) plotArea.getY(), juce::String (juce::roundToInt (topDb)), 1.0f });
    gridItems.add ({ bottomDb, (float) plotArea.getBottom(), juce::String (juce::roundToInt (bottomDb)), 1.0f });
    addDbGridValue (0.0, 1.0f, 0);
}

void SpectrumPanel::addDbGridValue (double dB, float alpha, int generation)
{
    int index = -1;

    // Items run from the highest level down, so the slot is the first pair that strictly brackets
    // dB; a value equal to an existing line, or outside the range, adds nothing.
    for (int i = 0; i + 1 < gridItems.size(); ++i)
    {
        if (gridItems.getReference (i).dB > dB && gridItems.getReference (i + 1).dB < dB)
        {
            index = i + 1;
            break;
        }
    }

    if (index < 0)
        return;

    const GridItem item { dB, (float) getDecibelY (dB), juce::String (juce::roundToInt (dB)), alpha };
    gridItems.insert (index, item);

    // The neighbours as they stand now; the first split below inserts more items.
    const auto upper = gridItems[index - 1];
    const auto lower = gridItems[index + 1];

    // Each generation halves the gaps; past the last one the gaps stay as they are, so the
    // grid never grows with the height beyond a fixed number of lines.
    if (generation >= maxGridGenerations)
        return;

    // On a 300-pixel plot, 0 dB sits 33 pixels below +12, under the 40-pixel limit, but 267 above
    // -96, so -48 is added at alpha 0.55 and in turn splits into -24 and -72.
    if (item.y - upper.y > maxGridGap)
        addDbGridValue ((upper.dB + dB) / 2.0, alpha * splitLineFade, generation + 1);

    if (lower.y - item.y > maxGridGap)
        addDbGridValue ((dB + lower.dB) / 2.0, alpha * splitLineFade, generation + 1);
}

//==============================================================================
void SpectrumPanel::paint (juce::Graphics& g)
{
    auto& lf = getAppLookAndFeel();

    juce::Graphics::ScopedSaveState saved (g);
    g.fillAll (lf.backgroundColour);

    const auto labelFont = lf.normalFont.withHeight (labelFontHeight);
    g.setFont (labelFont);

    paintFrequencyGrid (g, labelFont);
    paintDecibelGrid (g);
    paintCurves (g);
}

void SpectrumPanel::paintFrequencyGrid (juce::Graphics& g, const juce::Font& font)
{
    const auto& marks = processor.frequencyMarks;
    const auto lastIndex = (int) marks.size() - 1;

    for (int i = 0; i <= lastIndex; ++i)
    {
        const auto hz = (double) marks[(size_t) i];

        if (plotArea.getHeight() > 0)
        {
            if (i != 0)
            {
                g.setColour (gridColour.withAlpha (mainFrequencyLineAlpha));
                g.fillRect (juce::roundToInt (getFrequencyX (hz)), plotArea.getY(), 1, plotArea.getHeight());
            }

            if (i != lastIndex)
            {
                // The middle line sits halfway in hertz, not on the log scale: between marks at
                // 100 and 1000 Hz it is drawn at 550 Hz.
                const auto middle = hz + ((double) marks[(size_t) i + 1] - hz) * 0.5;
                g.setColour (gridColour.withAlpha (middleFrequencyLineAlpha));
                g.fillRect (juce::roundToInt (getFrequencyX (middle)), plotArea.getY(), 1, plotArea.getHeight());
            }
        }

        if (showFrequencyLabels)
        {
            g.setColour (gridColour);
            g.setFont (font);
            g.drawFittedText (frequencyText ((float) hz),
                              juce::roundToInt (getFrequencyX (hz) + 3.0), plotArea.getBottom() - 18, 50, 15,
                              juce::Justification::centredLeft, 1);
        }
    }
}

void SpectrumPanel::paintDecibelGrid (juce::Graphics& g)
{
    for (const auto& item : gridItems)
    {
        const auto y = juce::roundToInt (item.y);

        // Only lines whose rounded level is even get a label, so a split value such as -3 stays
        // unlabelled; labels are drawn even when the plot has no width.
        if (juce::roundToInt (item.dB) % 2 == 0)
        {
            g.setColour (gridColour);
            g.drawFittedText (item.label, plotArea.getX() + 3, y, 50, 14, juce::Justification::centredLeft, 1);
        }

        if (plotArea.getWidth() > 0)
        {
            // Split lines fade with depth: each generation multiplies alpha by 0.55 before the
            // 0.75 strength scales it, so the 0 dB line gets 191 and its first splits 105.
            g.setColour (gridColour.withAlpha (toAlphaByte (item.alpha * gridLineStrength)));
            g.fillRect (plotArea.getX(), y, plotArea.getWidth(), 1);
        }
    }
}

void SpectrumPanel::paintCurves (juce::Graphics& g)
{
    auto& lf = getAppLookAndFeel();
    const auto area = plotArea;

    // Two pixels stay free at the left, right and bottom edges.
    g.reduceClipRegion (area.getX() + 2, area.getY(), juce::jmax (area.getWidth(), 4) - 4, juce::jmax (area.getHeight(), 2) - 2);
    g.setFont (lf.normalFont);

    juce::Path inputPath, outputPath;
    processor.createAnalyserPlot (inputPath, outputPath, area);

    const juce::PathStrokeType thinStroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const juce::PathStrokeType thickStroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    auto input = inputPath.createPathWithRoundedCorners (cornerRadius);
    g.setColour (inputCurveColour);
    g.drawFittedText ("Input", area.getX() + 8, area.getY() + 8, juce::jmax (area.getWidth() - 16, 0), juce::jmax (area.getHeight() - 16, 0),
                      juce::Justification::topRight, 1);
    g.strokePath (input, thinStroke);

    // After stroking, the rounded curve runs on to the plot's bottom-right and bottom-left corners
    // so fillPath closes it into an area, filled translucently over its own outline.
    input.lineTo (area.toFloat().getBottomRight());
    input.lineTo (area.toFloat().getBottomLeft());
    g.setColour (inputFillColour);
    g.fillPath (input);

    const auto output = outputPath.createPathWithRoundedCorners (cornerRadius);
    g.setColour (outputCurveColour);
    g.drawFittedText ("Output", area.getX() + 8, area.getY() + 28, juce::jmax (area.getWidth() - 16, 0), juce::jmax (area.getHeight() - 56, 0),
                      juce::Justification::topRight, 1);
    // The output is stroked last and twice as thick, so it stays on top of the input's fill.
    g.strokePath (output, thickStroke);
}
} // namespace cmn
