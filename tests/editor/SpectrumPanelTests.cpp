/*
 * Tests for the spectrum panel. A fixture builds a processor, a test editor and a panel whose
 * timer is stopped, so each test sizes the panel and calls timerCallback itself. The tests check
 * the decibel grid the panel builds on resize (level, alpha, label and y of each line) and the
 * frequency lines and labels in a rendered image. They also check repaint requests per tick, and
 * finally run a live audio thread against the message loop. The helpers compare grid items,
 * colours and bright pixels.
 */
#include "MessageLoopSupport.h"
#include "MeterTestSupport.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginStatusBar.h"
#include "cmn_SpectrumPanel.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace meter_test;

namespace
{
class SpectrumView : public ::testing::Test
{
protected:
    SpectrumView()
    {
        // The processor gets its rate and block size before the editor and panel are built on it.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        editor = createTestEditor (processor);
        panel = std::make_unique<cmn::SpectrumPanel> (*editor, processor);
        panel->stopTimer(); // ticks are driven by hand
    }

    ~SpectrumView() override
    {
        // The panel was built from the editor, so it goes first and the processor's resources are
        // released last.
        panel.reset();
        editor.reset();
        processor.releaseResources();
    }

    // The view's own drawing, rendered as the editor would.
    juce::Image render()
    {
        // The image starts transparent; the panel reports itself opaque, so its paint is expected
        // to cover every pixel.
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (image);
        panel->paint (g);
        return image;
    }

    QuorvexProcessor processor;
    std::unique_ptr<cmn::PluginEditor> editor;
    std::unique_ptr<cmn::SpectrumPanel> panel;
};

using EditorAudioConcurrency = SpectrumView;

struct GridLine
{
    double dB;
    float alpha;
};

// Alpha falls by 0.55 per halving: a1 marks the fixed lines, a2 the first split of a span (-48 in
// 0..-96), a3 the next (-24, -72), a4 the third and a5 (about 0.0915) the fourth.
constexpr float a1 = 1.0f, a2 = 0.55f, a3 = 0.55f * 0.55f, a4 = 0.55f * 0.55f * 0.55f, a5 = a4 * 0.55f;

void expectGrid (const cmn::SpectrumPanel& panel, const std::vector<GridLine>& expected)
{
    // ASSERT leaves the helper on a count mismatch, so the loop below never indexes past either
    // list.
    ASSERT_EQ (panel.gridItems.size(), (int) expected.size());

    for (int i = 0; i < (int) expected.size(); ++i)
    {
        const auto& item = panel.gridItems.getReference (i);
        SCOPED_TRACE ("line " + juce::String (i) + " at " + juce::String (expected[(size_t) i].dB) + " dB");
        EXPECT_DOUBLE_EQ (item.dB, expected[(size_t) i].dB);
        EXPECT_NEAR (item.alpha, expected[(size_t) i].alpha, 1e-6f);
        // Labels are the rounded level as text, so -12 dB reads "-12".
        EXPECT_EQ (item.label, juce::String (juce::roundToInt (expected[(size_t) i].dB)));

        // +12 dB at the top of the plot, -96 dB at its bottom.
        const auto plot = panel.plotArea;
        // The plot spans 108 dB; for a 260-pixel plot at y 3, 0 dB lies at 3 + 260 x 12 / 108,
        // about 31.89.
        EXPECT_NEAR (item.y, plot.getY() + plot.getHeight() * (12.0 - expected[(size_t) i].dB) / 108.0, 1e-3);
    }
}

// Only red, green and blue are compared; alpha is ignored.
bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Whether any pixel of the area is much brighter than the background (text ink).
bool hasInk (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.45f)
                return true;
    return false;
}
} // namespace

// Before any setSize the plot and grid are empty, while the constructor has started a 33 ms timer
// that the fixture's own panel stops.
TEST_F (SpectrumView, StartsEmptyAndPolls)
{
    cmn::SpectrumPanel fresh (*editor, processor);
    EXPECT_TRUE (fresh.isOpaque());
    EXPECT_TRUE (fresh.showFrequencyLabels);
    EXPECT_TRUE (fresh.plotArea.isEmpty());
    EXPECT_TRUE (fresh.gridItems.isEmpty());
    EXPECT_TRUE (fresh.isTimerRunning());
    EXPECT_EQ (fresh.getTimerInterval(), 33);
}

// A 3-pixel inset leaves 260 pixels; 24 dB spans 57.8 of them, above the 40-pixel gap limit, so
// spans split to 12 dB (28.9 pixels) and stop.
TEST_F (SpectrumView, GridFor260PixelPlotIsTwelveDecibelsApart)
{
    panel->setSize (973, 266);
    EXPECT_EQ (panel->plotArea, juce::Rectangle<int> (3, 3, 967, 260));
    expectGrid (*panel, { { 12, a1 }, { 0, a1 }, { -12, a4 }, { -24, a3 }, { -36, a4 }, { -48, a2 },
                          { -60, a4 }, { -72, a3 }, { -84, a4 }, { -96, a1 } });
}

TEST_F (SpectrumView, GridFor400PixelPlotIsSixDecibelsApart)
{
    // With 400 pixels 12 dB spans 44.4 pixels, so every span splits again to 6 dB, including
    // +12..0 whose 6 dB line gets a2.
    panel->setSize (800, 406);
    expectGrid (*panel, { { 12, a1 }, { 6, a2 }, { 0, a1 }, { -6, a5 }, { -12, a4 }, { -18, a5 }, { -24, a3 },
                          { -30, a5 }, { -36, a4 }, { -42, a5 }, { -48, a2 }, { -54, a5 }, { -60, a4 },
                          { -66, a5 }, { -72, a3 }, { -78, a5 }, { -84, a4 }, { -90, a5 }, { -96, a1 } });
}

TEST_F (SpectrumView, GridFor80PixelPlotSplitsOnce)
{
    // The plot is 80 pixels: 0..-96 spans 71.1 pixels and splits once at -48 (35.6 pixels each),
    // while +12..0 spans only 8.9.
    panel->setSize (500, 86);
    expectGrid (*panel, { { 12, a1 }, { 0, a1 }, { -48, a2 }, { -96, a1 } });
    EXPECT_NEAR (panel->gridItems[1].y - panel->gridItems[0].y, 8.9f, 0.05f);
}

TEST_F (SpectrumView, SixPixelViewHasNoPlotHeight)
{
    // A zero-height plot puts all three fixed lines at y 3.
    panel->setSize (300, 6);
    EXPECT_EQ (panel->plotArea, juce::Rectangle<int> (3, 3, 294, 0));
    ASSERT_EQ (panel->gridItems.size(), 3);

    for (const auto& item : panel->gridItems)
        EXPECT_EQ (item.y, 3.0f) << item.dB;

    const auto image = render();
    const auto background = cmn::getAppLookAndFeel().backgroundColour;
    const auto line = juce::Colours::silver.withAlpha ((juce::uint8) 191);
    // Three silver lines at alpha 191 overlay one another on row 3.
    EXPECT_TRUE (nearColour (image.getPixelAt (150, 3), background.overlaidWith (line).overlaidWith (line).overlaidWith (line), 3))
        << "the three decibel lines lie on row 3";
    // With no plot height no frequency line reaches row 4.
    EXPECT_EQ (image.getPixelAt (150, 4), background) << "no vertical lines";
}

// The lines sorted from the highest level to the lowest, each gap halving a larger one.
void expectSortedGrid (const cmn::SpectrumPanel& panel)
{
    // An ASSERT here returns only from this helper, leaving the calling test to run on.
    for (int i = 0; i + 1 < panel.gridItems.size(); ++i)
    {
        ASSERT_GT (panel.gridItems[i].dB, panel.gridItems[i + 1].dB) << i;
        ASSERT_LE (panel.gridItems[i].y, panel.gridItems[i + 1].y) << i;
    }
}

// Every view the editor can show keeps its grid: no gap above 40 pixels.
TEST_F (SpectrumView, GridOfTheTallestEditorStillSplitsEveryGap)
{
    // Heights up to 11526 are checked, each gap against maxGridGap.
    for (int height : { 1000, 5000, 9999, 10000, 11526 })
    {
        SCOPED_TRACE (height);
        panel->setSize (500, height);
        expectSortedGrid (*panel);

        for (int i = 0; i + 1 < panel->gridItems.size(); ++i)
            EXPECT_LE (panel->gridItems[i + 1].y - panel->gridItems[i].y, cmn::SpectrumPanel::maxGridGap) << i;
    }
}

// A stored height far beyond the editor's (a host state with wnd.y="3000000") gives the
// view a bounded number of lines; the build stays linear in them. Once every gap splits as
// often as it may, a taller view gets no more lines.
TEST_F (SpectrumView, GridLinesAreBoundedWhateverTheHeight)
{
    std::map<int, int> lineCounts;

    // 1 << 30 is 1073741824 pixels; equal counts at 3000000 and there show that splitting has
    // reached its cap.
    for (int height : { 20000, 200000, 3000000, 1 << 30 })
    {
        SCOPED_TRACE (height);
        panel->setSize (500, height);

        ASSERT_LE (panel->gridItems.size(), cmn::SpectrumPanel::maxGridItems);
        ASSERT_EQ (panel->gridItems.getFirst().dB, 12.0);
        ASSERT_EQ (panel->gridItems.getLast().dB, -96.0);
        expectSortedGrid (*panel);
        lineCounts[height] = panel->gridItems.size();
    }

    EXPECT_EQ (lineCounts[1 << 30], lineCounts[3000000]);
}

// Each setSize rebuilds the grid from scratch: 10 lines at 260 pixels, 4 at 80.
TEST_F (SpectrumView, ResizeRebuildsTheGrid)
{
    panel->setSize (500, 86);
    panel->setSize (973, 266);
    EXPECT_EQ (panel->gridItems.size(), 10);
    panel->setSize (500, 86);
    EXPECT_EQ (panel->gridItems.size(), 4);
}

TEST_F (SpectrumView, FrequencyLinesSitOnTheLogAxis)
{
    // Labels are off so text cannot fall on the sampled pixels.
    panel->showFrequencyLabels = false;
    panel->setSize (973, 266);
    const auto image = render();
    const auto plot = panel->plotArea;
    const auto background = cmn::getAppLookAndFeel().backgroundColour;
    const auto mainLine = background.overlaidWith (juce::Colours::silver.withAlpha ((juce::uint8) 0x4C));
    const auto middleLine = background.overlaidWith (juce::Colours::silver.withAlpha ((juce::uint8) 0x1A));

    // The x axis is logarithmic from 20 Hz over three decades; 640 Hz gives 3 + 967 x ln 32 / ln
    // 1000, about 488.
    const auto xOf = [&] (double hz) { return juce::roundToInt (plot.getX() + std::log (hz / 20.0) / std::log (1000.0) * plot.getWidth()); };
    // Row 3 + 260 x 18 / 108, about 46, crosses only vertical lines.
    const int row = juce::roundToInt (plot.getY() + plot.getHeight() * 18.0 / 108.0); // between the +12/0 and 0/-12 lines

    EXPECT_EQ (xOf (20.0), plot.getX());
    EXPECT_TRUE (nearColour (image.getPixelAt (plot.getX(), row), middleLine.overlaidWith (juce::Colours::silver.withAlpha ((juce::uint8) 0x4C))))
        << "the duplicate 20 Hz mark draws a main and a middle line on the left edge";

    // Main lines double from 40 Hz to 640 Hz, then run from 1250 Hz to 10000 Hz.
    for (const double hz : { 40.0, 80.0, 160.0, 320.0, 640.0, 1250.0, 2500.0, 5000.0, 10000.0 })
        EXPECT_TRUE (nearColour (image.getPixelAt (xOf (hz), row), mainLine)) << hz << " Hz";

    // Middle lines are checked at 30 Hz and 1875 Hz, the arithmetic midpoints of their
    // neighbouring main lines.
    EXPECT_TRUE (nearColour (image.getPixelAt (xOf (30.0), row), middleLine)) << "between 20 and 40 Hz";
    EXPECT_TRUE (nearColour (image.getPixelAt (xOf (1875.0), row), middleLine)) << "between 1250 and 2500 Hz";
    EXPECT_TRUE (nearColour (image.getPixelAt (xOf (1600.0), row), background)) << "no line in between";
    // Column 1 lies left of the plot, which starts at x 3.
    EXPECT_EQ (image.getPixelAt (1, row), background) << "outside the plot";
}

TEST_F (SpectrumView, LabelsOnlyForEvenLevelsAndWhenFrequencyLabelsAreOn)
{
    // 6 dB spans 44.4 pixels here, so lines fall every 3 dB: 12, 9, 6, 3.
    panel->setSize (900, 806); // 800 pixels: lines every 3 dB
    ASSERT_EQ (panel->gridItems[3].dB, 3.0);
    const auto plot = panel->plotArea;

    // A level missing from the grid yields an empty box, in which hasInk finds no ink.
    const auto labelBox = [&] (double dB) {
        for (const auto& item : panel->gridItems)
            if (item.dB == dB)
                return juce::Rectangle<int> (plot.getX() + 3, juce::roundToInt (item.y) + 2, 30, 11);
        return juce::Rectangle<int>();
    };

    auto image = render();
    // -6 dB is labelled, while the odd levels -3 and -9 are not.
    EXPECT_TRUE (hasInk (image, labelBox (-6.0)));
    EXPECT_FALSE (hasInk (image, labelBox (-3.0)));
    EXPECT_FALSE (hasInk (image, labelBox (-9.0)));

    // The 1250 Hz label box sits right of its line near the plot's bottom.
    const auto x1k = juce::roundToInt (plot.getX() + std::log (1250.0 / 20.0) / std::log (1000.0) * plot.getWidth());
    const juce::Rectangle<int> frequencyLabel (x1k + 4, plot.getBottom() - 17, 40, 13);
    EXPECT_TRUE (hasInk (image, frequencyLabel));

    panel->showFrequencyLabels = false;
    image = render();
    EXPECT_FALSE (hasInk (image, frequencyLabel));
}

TEST_F (SpectrumView, RepaintsThePlotOncePerTickWhileAnalysersReport)
{
    panel->setSize (973, 266);
    panel->setVisible (true);
    ScopedRepaintCounter repaints (*panel);

    auto& input = processor.inputAnalyser.newDataAvailable;
    auto& output = processor.outputAnalyser.newDataAvailable;

    // Neither analyser flag is set, so the tick asks for no repaint.
    panel->timerCallback();
    EXPECT_EQ (repaints->total(), 0) << "nothing new";

    input = true;
    output = true;
    // A tick takes at most one analyser: input's flag is cleared and the plot repainted once,
    // output's flag waits.
    panel->timerCallback();
    EXPECT_EQ (repaints->areas.size(), 1);
    EXPECT_FALSE (input.load());
    EXPECT_TRUE (output.load()) << "left for the next tick";

    panel->timerCallback();
    EXPECT_EQ (repaints->areas.size(), 2);
    EXPECT_FALSE (output.load());

    // Both flags are now clear, so this tick adds nothing.
    panel->timerCallback();
    EXPECT_EQ (repaints->areas.size(), 2);

    output = true;
    panel->timerCallback();
    EXPECT_EQ (repaints->areas.size(), 3);

    // No repaint covers the whole panel; each one is the plot area alone.
    EXPECT_EQ (repaints->whole, 0);
    for (const auto& area : repaints->areas)
        EXPECT_EQ (area, panel->plotArea);
}

//==============================================================================
// Audio runs on its own thread while the message loop drives the meters and the view,
// as in a host: the bars and both curves follow the signal.
TEST_F (EditorAudioConcurrency, MetersAndCurvesFollowLiveAudio)
{
    // The fixture's panel is dropped and the editor's own panel and status bar are used, with the
    // processor prepared for real blocks.
    panel.reset();
    processor.prepareToPlay (sampleRate, blockSize);
    editor->setSize (973, 480);
    ASSERT_NE (editor->statusBar, nullptr);
    ASSERT_NE (editor->spectrumPanel, nullptr);
    auto& bar = *editor->statusBar;
    auto& view = *editor->spectrumPanel;

    std::atomic<bool> stop { false };
    // A 1 kHz sine at amplitude 0.5 is processed about every 5 ms until stop is set.
    std::thread audio ([&] {
        SineSource source { 0.5f, 1000.0 }; // -6 dBFS
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (! stop)
        {
            source.fill (buffer);
            processor.processBlock (buffer, midi);
            juce::Thread::sleep (5);
        }
    });

    // A -6 dBFS peak stands at exp ((-6.02 - 6) x 0.05) on the slider scale; between two
    // peaks the bar falls by a tick or two.
    const auto minus6 = std::exp ((20.0f * std::log10 (0.5f) - 6.0f) * 0.05f);
    // The meters count as settled when each input bar is within two ticks of decay (0.97 squared)
    // of the -6 dBFS level, about 0.548 x 0.941 = 0.516, and each output bar exceeds 0.1.
    const auto metersShowTheSine = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            if (bar.inputMeter->displayLevels[ch] < minus6 * 0.97f * 0.97f - 1e-4f || bar.outputMeter->displayLevels[ch] <= 0.1f)
                return false;

        return true;
    };

    {
        ScopedRepaintCounter viewRepaints (view);
        // The message loop is pumped until the view has repainted more than five times and the
        // meters have settled.
        EXPECT_TRUE (quorvex_test::pumpUntil ([&] { return viewRepaints->areas.size() > 5 && metersShowTheSine(); }))
            << "the view follows the analysers' frames";
        for (const auto& area : viewRepaints->areas)
            EXPECT_EQ (area, view.plotArea);
    }

    // The audio thread is joined before the levels are read, so no later block moves them.
    stop = true;
    audio.join();

    for (int ch = 0; ch < 2; ++ch)
    {
        // No bar rises above the sine's peak level, nor falls more than two ticks below it.
        EXPECT_LE (bar.inputMeter->displayLevels[ch], minus6 + 1e-4f);
        EXPECT_GE (bar.inputMeter->displayLevels[ch], minus6 * 0.97f * 0.97f - 1e-4f);
        EXPECT_GT (bar.outputMeter->displayLevels[ch], 0.1f);
    }

    // Both curves rise well above the floor at 1 kHz.
    juce::Path input, output;
    // The analysers' paths are built for the view's plot; a top edge above the plot's centre means
    // part of each curve rises that high.
    processor.createAnalyserPlot (input, output, view.plotArea);
    EXPECT_LT (input.getBounds().getY(), view.plotArea.getCentreY());
    EXPECT_LT (output.getBounds().getY(), view.plotArea.getCentreY());

    // The editor with signal is saved as an image file, which must then exist.
    saveScreenshot (*editor, "editor_with_signal.png");
    EXPECT_TRUE (screenshotFile ("editor_with_signal.png").existsAsFile());
}
