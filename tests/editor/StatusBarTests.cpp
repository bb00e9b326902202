/*
 * Tests the plugin's status bar: the input and output VU meters with their level sliders, the
 * bypass switch, and how the meter bars move and are painted. Every fixture test shares one setup
 * that prepares the product processor and builds an editor. makeMeter adds a separate meter on the
 * fixture's own LevelMeasurer with its timer stopped. A test then feeds blocks with feed or
 * feedSilence and calls timerCallback to advance one tick by hand. Decibel expectations use the
 * level law in positionOfDecibels. Painting tests call paint directly and compare pixels against
 * images drawn with the same geometry.
 */
#include "MeterTestSupport.h"
#include "MouseInjection.h"
#include "cmn_PluginStatusBar.h"
#include "cmn_SpectrumPanel.h"
#include "cmn_VUMeter.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace meter_test;

namespace
{
// Position of 0 dBFS on the meter's 0..1 scale, equal to positionOfDecibels (0).
const double zeroDbPosition = (double) std::exp (-0.3f); // 0.740818202495575

// Level law of the meter and sliders: position = e^((dB − 6) / 20), so +6 dB maps to 1.0, 0 dB to
// e^−0.3 and −20 dB to e^−1.3 ≈ 0.2725; each 20 dB lower divides the position by e.
double positionOfDecibels (double dB)
{
    return std::exp ((dB - 6.0) * 0.05);
}

// One block whose every channel peaks at `peak`.
void feed (cmn::LevelMeasurer& measurer, float peak, int numChannels = 2)
{
    // 64 samples with a single non-zero sample at index 10, so the block's peak is exactly peak on
    // every channel.
    juce::AudioBuffer<float> buffer (numChannels, 64);
    buffer.clear();

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, 10, peak);

    measurer.processBuffer (buffer, buffer.getNumSamples());
}

// A block of exact zeros, the digital silence case.
void feedSilence (cmn::LevelMeasurer& measurer, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, 64);
    buffer.clear();
    measurer.processBuffer (buffer, buffer.getNumSamples());
}

// The meter's own drawing, without its slider's thumb on top.
juce::Image paintMeterOnly (cmn::VUMeter& meter)
{
    // Transparent ARGB image the size of the meter; calling paint directly draws the meter but
    // none of its child components.
    juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    juce::Graphics g (image);
    meter.paint (g);
    return image;
}

juce::Image solidImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (colour);
    return image;
}

// Shared setup for every suite here; the aliases below give each group its own suite name over the
// same fixture.
class StatusBarFixture : public ::testing::Test
{
protected:
    StatusBarFixture()
    {
        // Rate and block size are set and the processor prepared before the editor is built.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        editor = createTestEditor (processor);
    }

    ~StatusBarFixture() override
    {
        // The editor goes first, so it is gone before the processor releases its resources.
        editor.reset();
        processor.releaseResources();
    }

    // A meter on its own measurer, ticked by hand.
    std::unique_ptr<cmn::VUMeter> makeMeter (bool isInput = true)
    {
        // A meter apart from the editor's status bar, attached to the fixture's measurer instead
        // of the processor's.
        auto meter = std::make_unique<cmn::VUMeter> (*editor, isInput);
        meter->setLevelMeasurer (measurer);
        // Stopped so no timer tick lands between a feed and a test's own timerCallback.
        meter->stopTimer();
        meter->setSize (180, 30);
        return meter;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        // Dereferences without a check: id must name an existing parameter.
        return *processor.valueTreeState.getParameter (id);
    }

    QuorvexProcessor processor;
    std::unique_ptr<cmn::PluginEditor> editor;
    // Reference counted; once every meter has detached, this pointer is the only owner, as the
    // detach test checks.
    cmn::LevelMeasurer::Ptr measurer { new cmn::LevelMeasurer() };
};

using StatusBarLayout = StatusBarFixture;
using MeterBallistics = StatusBarFixture;
using LevelSlider = StatusBarFixture;
using BypassSwitch = StatusBarFixture;
using MeterPainting = StatusBarFixture;
using MeterConcurrency = StatusBarFixture;
using EditorLayout = StatusBarFixture;
} // namespace

//==============================================================================
TEST_F (StatusBarLayout, MetersAndSwitchFollowTheBarSize)
{
    cmn::PluginStatusBar bar (*editor);
    // The switch wants three times the width of its label.
    const auto switchWidth = 3 * (int) std::ceil (cmn::getAppLookAndFeel().normalFont.getStringWidthFloat ("Bypass:"));
    ASSERT_GT (switchWidth, 0);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> input, output, bypass;
    };

    // At 973 wide the input meter takes 0..180, the output meter ends at 943 leaving 30 (the bar
    // height) free on the right, and the switch starts 30 after the input meter at 210. At 400 the
    // output meter starts at 400 − 30 − 180 = 190, before 210, so the switch is squeezed to width
    // 0 at 190.
    const Case cases[] {
        { 973, 30, { 0, 0, 180, 30 }, { 763, 0, 180, 30 }, { 210, 0, switchWidth, 30 } },
        { 400, 30, { 0, 0, 180, 30 }, { 190, 0, 180, 30 }, { 190, 0, 0, 30 } },   // no room left for the switch
        { 20, 30, { 0, 0, 0, 30 }, { 0, 0, 0, 30 }, { 0, 0, 0, 30 } },            // narrower than high
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        bar.setSize (c.w, c.h);
        EXPECT_EQ (bar.inputMeter->getBounds(), c.input);
        EXPECT_EQ (bar.outputMeter->getBounds(), c.output);
        EXPECT_EQ (bar.bypassSwitch->getBounds(), c.bypass);
    }

    EXPECT_EQ (bar.bypassSwitch->getButtonText(), "Bypass:");
    EXPECT_TRUE (bar.isOpaque());
    EXPECT_TRUE (bar.inputMeter->isInput);
    EXPECT_FALSE (bar.outputMeter->isInput);
}

TEST_F (StatusBarLayout, MetersAttachToTheProcessorsMeasurers)
{
    cmn::PluginStatusBar bar (*editor);

    // Meters built by the bar read the processor's own measurers and register with them as
    // clients.
    EXPECT_EQ (bar.inputMeter->levelMeasurer.get(), processor.inputLevelMeasurer.get());
    EXPECT_EQ (bar.outputMeter->levelMeasurer.get(), processor.outputLevelMeasurer.get());
    EXPECT_TRUE (processor.inputLevelMeasurer->clients.contains (bar.inputMeter.get()));
    EXPECT_TRUE (processor.outputLevelMeasurer->clients.contains (bar.outputMeter.get()));
    EXPECT_TRUE (bar.inputMeter->isTimerRunning());
    // The timer ticks about 30 times a second.
    EXPECT_EQ (bar.inputMeter->getTimerInterval(), 33);
}

TEST_F (StatusBarLayout, MeterGivesTheLabelItsWidthAndTheSliderTheRest)
{
    auto meter = makeMeter();
    const auto& bold = cmn::getAppLookAndFeel().boldFont;
    // The label is 25 % wider than the wider of the two texts, so input and output meters line up.
    const auto labelWidth = juce::roundToInt (1.25 * juce::jmax (std::ceil (bold.getStringWidthFloat ("INP")),
                                                                 std::ceil (bold.getStringWidthFloat ("OUT"))));
    EXPECT_EQ (meter->getLabelWidth(), labelWidth);
    EXPECT_EQ (meter->volumeSlider->getBounds(), juce::Rectangle<int> (labelWidth, 0, 180 - labelWidth, 30));

    meter->setSize (labelWidth / 2, 30); // too narrow for its label: no room for slider or bars
    EXPECT_EQ (meter->volumeSlider->getWidth(), 0);
    EXPECT_EQ (meter->getBarArea().getWidth(), 0.0f);
}

TEST_F (StatusBarLayout, DetachedMeterIsIdleAndDestructionUnregisters)
{
    auto meter = makeMeter();
    // Attaching in makeMeter registered the meter exactly once.
    EXPECT_EQ (measurer->clients.size(), 1);

    // Detaching also stops the timer, so an idle meter never ticks.
    meter->setLevelMeasurer (nullptr);
    EXPECT_FALSE (meter->isTimerRunning());
    EXPECT_EQ (measurer->clients.size(), 0);

    meter->setLevelMeasurer (measurer);
    EXPECT_EQ (measurer->clients.size(), 1);
    // Destroying an attached meter unregisters it.
    meter.reset();
    EXPECT_EQ (measurer->clients.size(), 0);
    // Only the fixture's Ptr still holds the measurer.
    EXPECT_EQ (measurer->getReferenceCount(), 1);
}

//==============================================================================
TEST_F (MeterBallistics, SteadyFullScaleLightsTheZeroDecibelPosition)
{
    auto meter = makeMeter();
    // A peak of 1.0 is 0 dBFS, shown at e^−0.3.
    feed (*measurer, 1.0f);
    meter->timerCallback();

    EXPECT_NEAR (meter->displayLevels[0], 0.7408f, 0.00005f);
    EXPECT_NEAR (meter->displayLevels[1], 0.7408f, 0.00005f);
    EXPECT_FLOAT_EQ (meter->displayLevels[2], 0.0f) << "channels beyond the count stay dark";
    // 0 dBFS stays below the clip threshold.
    EXPECT_LT (meter->clipLevels[0], 0.5f);
}

TEST_F (MeterBallistics, ClipMarkLightsAbovePointNineEightAndHolds23Ticks)
{
    auto meter = makeMeter();

    feed (*measurer, 1.9f); // +5.58 dBFS, position 0.979
    meter->timerCallback();
    // 20·log10 (1.9) ≈ 5.58 dB gives e^((5.58 − 6) / 20) ≈ 0.979, still under the 0.98 named in
    // the test.
    EXPECT_NEAR (meter->displayLevels[0], 0.979f, 0.0005f);
    EXPECT_LE (meter->clipLevels[0], 0.5f);

    feed (*measurer, 2.0f); // +6.02 dBFS
    meter->timerCallback();
    // +6.02 dB lands just above 1.0.
    EXPECT_GE (meter->displayLevels[0], 1.0f);
    EXPECT_FLOAT_EQ (meter->clipLevels[0], 1.0f);

    // Counts the tick that lit the mark, then each of the next 40 ticks on which it still reads
    // above 0.5.
    int litTicks = 1;
    for (int tick = 0; tick < 40; ++tick)
    {
        meter->timerCallback();
        if (meter->clipLevels[0] > 0.5f)
            ++litTicks;
    }

    EXPECT_EQ (litTicks, 23);
}

TEST_F (MeterBallistics, FullBarFallsBelowOnePercentAfter152Ticks)
{
    auto meter = makeMeter();
    feed (*measurer, 2.0f);
    meter->timerCallback();

    // The bar falls by a factor 0.97 per tick from about 1.001: 0.97^151 ≈ 0.0101 keeps it above
    // 0.01, and 0.97^152 ≈ 0.0098 takes it below.
    for (int tick = 1; tick <= 151; ++tick)
        meter->timerCallback();
    EXPECT_GT (meter->displayLevels[0], 0.01f) << "after 151 ticks";

    meter->timerCallback();
    EXPECT_LT (meter->displayLevels[0], 0.01f) << "after 152 ticks";
    EXPECT_GT (meter->displayLevels[0], 0.0f);

    meter->timerCallback();
    // Past that point the bar drops to exact zero instead of decaying further.
    EXPECT_EQ (meter->displayLevels[0], 0.0f) << "one tick later";
}

TEST_F (MeterBallistics, BarJumpsUpAtOnceAndFallsByPointNineSeven)
{
    auto meter = makeMeter();
    feed (*measurer, 0.1f); // -20 dBFS
    meter->timerCallback();
    const auto low = meter->displayLevels[0];
    // −20 dB is e^−1.3 ≈ 0.2725.
    EXPECT_NEAR (low, positionOfDecibels (-20.0), 1e-5);

    feed (*measurer, 1.0f);
    meter->timerCallback();
    // A higher peak replaces the bar at once, with no rise time.
    EXPECT_NEAR (meter->displayLevels[0], zeroDbPosition, 1e-5);

    feed (*measurer, 0.1f); // lower than the bar: the bar falls instead of following
    meter->timerCallback();
    EXPECT_NEAR (meter->displayLevels[0], zeroDbPosition * 0.97, 1e-5);
}

TEST_F (MeterBallistics, DigitalSilenceAlternatesAndRepaintsEveryTick)
{
    auto meter = makeMeter();
    meter->setVisible (true);
    // Counts the meter's repaint requests while this object lives.
    ScopedRepaintCounter repaints (*meter);

    std::vector<float> shown;
    for (int tick = 0; tick < 4; ++tick)
    {
        feedSilence (*measurer);
        meter->timerCallback();
        shown.push_back (meter->displayLevels[0]);
    }

    // Silence shows 0.0061 on the first and third ticks, about −96 dB under the level law, and 0
    // in between, with one whole repaint per tick.
    EXPECT_NEAR (shown[0], 0.0061f, 0.00005f);
    EXPECT_EQ (shown[1], 0.0f);
    EXPECT_NEAR (shown[2], 0.0061f, 0.00005f);
    EXPECT_EQ (shown[3], 0.0f);
    EXPECT_EQ (repaints->whole, 4);
}

TEST_F (MeterBallistics, NoRepaintWhileLevelsStayPut)
{
    auto meter = makeMeter();
    meter->setVisible (true);
    ScopedRepaintCounter repaints (*meter);

    // Nothing measured yet.
    for (int tick = 0; tick < 5; ++tick)
        meter->timerCallback();
    // With nothing fed the levels never change, so no repaint is asked for.
    EXPECT_EQ (repaints->total(), 0);

    // A clip, then the bar falls to nothing while the clip level keeps decaying on its own.
    feed (*measurer, 2.0f);
    // 160 ticks outlast the 153 the full bar needs to reach zero.
    for (int tick = 0; tick < 160; ++tick)
        meter->timerCallback();
    ASSERT_EQ (meter->displayLevels[0], 0.0f);
    ASSERT_GT (meter->clipLevels[0], 0.0f);

    repaints->clear();
    const auto clipBefore = meter->clipLevels[0];
    for (int tick = 0; tick < 5; ++tick)
        meter->timerCallback();

    // The clip mark still fades, yet that alone asks for no repaint.
    EXPECT_LT (meter->clipLevels[0], clipBefore);
    EXPECT_EQ (repaints->total(), 0);
}

TEST_F (MeterBallistics, RepaintOnlyWhenAHundredthOfTheBarChanges)
{
    auto meter = makeMeter();
    meter->setVisible (true);
    ScopedRepaintCounter repaints (*meter);

    feed (*measurer, 1.0f);
    meter->timerCallback();
    EXPECT_EQ (repaints->whole, 1);

    // A peak a hair above the bar: the bar moves, but by less than one hundredth.
    feed (*measurer, 1.001f);
    // 1.001 is +0.0087 dB, which moves the bar by about 0.7408 × 0.00043 ≈ 0.0003, far under the
    // 0.01 that triggers a repaint.
    meter->timerCallback();
    EXPECT_GT (meter->displayLevels[0], (float) zeroDbPosition);
    EXPECT_EQ (repaints->whole, 1);
}

TEST_F (MeterBallistics, AttachingClearsEveryRecordOfTheMeasurer)
{
    auto first = makeMeter();
    feed (*measurer, 1.0f);
    first->timerCallback();
    feed (*measurer, 0.5f);

    auto second = makeMeter(); // resets the measurer: the waiting peak of the first is gone
    // noNewValue marks a channel with no peak waiting.
    EXPECT_EQ (first->levels[0], cmn::LevelMeasurer::noNewValue);
    EXPECT_EQ (second->displayLevels[0], 0.0f);
}

//==============================================================================
TEST_F (LevelSlider, RangeIsTheLevelParametersRange)
{
    // The range in double is the slider's; the float one is compared with the parameters'.
    const auto sliderRange = cmn::VUMeter::getNormalisableRange<double>();
    const auto floatRange = cmn::VUMeter::getNormalisableRange<float>();

    for (const auto* id : { "in_level", "out_level" })
    {
        SCOPED_TRACE (id);
        const auto& paramRange = parameter (id).getNormalisableRange();
        EXPECT_EQ (paramRange.start, 0.0f);
        EXPECT_EQ (paramRange.end, 1.0f);
        EXPECT_EQ (paramRange.interval, 0.0f);
        EXPECT_EQ (paramRange.skew, 1.0f);

        // Includes values outside 0..1 so out-of-range handling must match too; the slider's range
        // clamps them.
        for (const float v : { -0.5f, 0.0f, 0.3f, 0.7408182f, 1.0f, 1.7f })
        {
            EXPECT_EQ (paramRange.convertTo0to1 (v), floatRange.convertTo0to1 (v));
            EXPECT_EQ (paramRange.convertFrom0to1 (v), floatRange.convertFrom0to1 (v));
            EXPECT_EQ (paramRange.snapToLegalValue (v), floatRange.snapToLegalValue (v));
            EXPECT_EQ (sliderRange.snapToLegalValue ((double) v), (double) juce::jlimit (0.0f, 1.0f, v));
        }
    }
}

TEST_F (LevelSlider, TextsFollowTheLevelLaw)
{
    cmn::VUMeter::VolumeSlider slider;

    // Small offsets of either sign (+0.05, −0.09 dB) still print an unsigned "0 dB", positives get
    // a "+", one decimal is kept, 1.0 reads +6.0 dB and −100 dB or lower prints "-inf".
    const std::pair<double, const char*> cases[] {
        { zeroDbPosition, "0 dB" },
        { positionOfDecibels (0.05), "0 dB" },
        { positionOfDecibels (-0.09), "0 dB" },
        { positionOfDecibels (0.2), "+0.2 dB" },
        { positionOfDecibels (3.5), "+3.5 dB" },
        { positionOfDecibels (-12.0), "-12.0 dB" },
        { 1.0, "+6.0 dB" },
        { 0.0, "-inf" },
        { positionOfDecibels (-100.0), "-inf" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (slider.getTextFromValue (value), juce::String (text)) << "value " << value;
}

TEST_F (LevelSlider, SnapsToTenthsWithACatchZoneAroundZero)
{
    cmn::VUMeter::VolumeSlider slider;
    const auto drag = juce::Slider::DragMode::absoluteDrag;

    // Levels within ±0.15 dB of 0 snap to 0 dB; others snap to the nearest tenth of a dB, so 3.46
    // becomes 3.5 and −37.04 becomes −37.0.
    const std::pair<double, double> cases[] {
        { 0.12, 0.0 },     // catch zone
        { -0.14, 0.0 },
        { 0.149, 0.0 },
        { 0.2, 0.2 },
        { -0.2, -0.2 },
        { 3.46, 3.5 },
        { -37.04, -37.0 },
        { 5.97, 6.0 },
    };

    for (const auto& [dB, snappedDb] : cases)
    {
        // Snapping works on positions, so each dB value goes through the level law both ways.
        const auto snapped = slider.snapValue (positionOfDecibels (dB), drag);
        EXPECT_NEAR (snapped, positionOfDecibels (snappedDb), 1e-6) << dB << " dB";
    }

    // Exactly e^−0.3, the same position as zeroDbPosition.
    EXPECT_DOUBLE_EQ (slider.snapValue (positionOfDecibels (0.1), drag), std::exp (-0.3));
    EXPECT_EQ (slider.getTextFromValue (slider.snapValue (positionOfDecibels (0.12), drag)), "0 dB");
    EXPECT_EQ (slider.snapValue (0.0, drag), 0.0);
    EXPECT_EQ (slider.snapValue (positionOfDecibels (-100.04), drag), 0.0) << "-100 dB or less is silence";
}

TEST_F (LevelSlider, StartsAtZeroDecibelsWithPopupAndWheel)
{
    cmn::VUMeter::VolumeSlider slider;
    // Starts at the 0 dB position, not at 0.
    EXPECT_EQ (slider.getValue(), zeroDbPosition);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (slider.isScrollWheelEnabled());
    EXPECT_EQ (slider.getTextValueSuffix(), " dB");
    EXPECT_FALSE (slider.isOpaque());
    ASSERT_TRUE (slider.thumbImage.isValid());
    EXPECT_EQ (slider.thumbImage.getWidth(), 63);
    EXPECT_EQ (slider.thumbImage.getHeight(), 74);
}

TEST_F (LevelSlider, FollowsAndDrivesItsParameter)
{
    cmn::PluginStatusBar bar (*editor);
    auto& inLevel = parameter ("in_level");
    auto& outLevel = parameter ("out_level");

    // The input slider follows its parameter without a message pump.
    inLevel.setValueNotifyingHost (0.25f);
    EXPECT_DOUBLE_EQ (bar.inputMeter->volumeSlider->getValue(), 0.25);

    bar.outputMeter->volumeSlider->setValue (0.5, juce::sendNotificationSync);
    // Each slider drives only its own parameter; in_level keeps its value.
    EXPECT_FLOAT_EQ (outLevel.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (inLevel.getValue(), 0.25f);
}

TEST_F (LevelSlider, DoubleClickReturnsToZeroDecibels)
{
    cmn::PluginStatusBar bar (*editor);
    bar.setBounds (40, 40, 973, 30);
    // Put on the desktop so injected mouse events reach it through a real peer.
    bar.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    bar.setVisible (true);

    auto& inLevel = parameter ("in_level");
    inLevel.setValueNotifyingHost (0.0f);
    auto& slider = *bar.inputMeter->volumeSlider;
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "-inf");

    // Double-clicks at the slider's left end, value 0, half way down the 30 px bar.
    mouse_injection::doubleClick (bar, slider, { juce::roundToInt (slider.getPositionOfValue (0.0)), 15 });
    pump();

    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "0 dB");
    // Both the slider text and the parameter return to the 0 dB position.
    EXPECT_FLOAT_EQ (inLevel.getValue(), (float) zeroDbPosition);
    bar.removeFromDesktop();
}

//==============================================================================
TEST_F (BypassSwitch, TogglesTheParameterAndShowsTheMatchingHalf)
{
    cmn::PluginStatusBar bar (*editor);
    bar.setSize (973, 30);
    auto& button = *bar.bypassSwitch;
    auto& bypass = parameter ("bypass");
    ASSERT_TRUE (button.image.isValid());
    // A 134 × 128 strip: rows 0..63 are drawn for off and rows 64..127 for on.
    EXPECT_EQ (button.image.getWidth(), 134);
    EXPECT_EQ (button.image.getHeight(), 128);

    const auto render = [&] {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintButton (g, false, false);
        return image;
    };

    // Where the half goes: after the text, 4 px down.
    const auto textWidth = (int) std::ceil (cmn::getAppLookAndFeel().normalFont.getStringWidthFloat ("Bypass:"));
    const auto imageX = juce::roundToInt ((float) textWidth * 1.25f);
    // With text width t the half starts at round (1.25 t) + 2, 4 px down, at most 56 px wide and
    // 24 high.
    const juce::Rectangle<int> dest (imageX + 2, 4, juce::jmin (button.getWidth() - imageX, 60) - 4, 24);

    const auto expectedHalf = [&] (bool on) {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        g.drawImage (button.image, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(),
                     0, on ? 64 : 0, 134, 64);
        return image;
    };

    // Compares only the destination rectangle, so the text beside the image does not matter.
    const auto sameInDest = [&] (const juce::Image& a, const juce::Image& b) {
        for (int y = dest.getY(); y < dest.getBottom(); ++y)
            for (int x = dest.getX(); x < dest.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (sameInDest (render(), expectedHalf (false)));
    EXPECT_FALSE (sameInDest (render(), expectedHalf (true)));

    // Checked after pumping, when both the parameter and the drawn half have switched.
    button.triggerClick();
    pump();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (bypass.getValue(), 1.0f);
    EXPECT_TRUE (sameInDest (render(), expectedHalf (true)));

    bypass.setValueNotifyingHost (0.0f);
    EXPECT_FALSE (button.getToggleState());
}

// A host may hand the bypass parameter NaN or an infinity: the parameter keeps its value and
// the processor goes on bypassing (or not) by it. The switch must show that value, not the
// host's number, or its next click would set the state it already has.
TEST_F (BypassSwitch, NonFiniteHostValuesLeaveTheSwitchShowingTheParameter)
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    cmn::PluginStatusBar bar (*editor);
    auto& button = *bar.bypassSwitch;
    auto& bypass = parameter ("bypass");
    const auto* processorBypass = processor.valueTreeState.getRawParameterValue ("bypass");
    ASSERT_NE (processorBypass, nullptr);

    for (const bool on : { true, false })
    {
        for (const auto hostValue : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (juce::String ("bypass ") + (on ? "on" : "off") + ", host value " + juce::String (hostValue));
            bypass.setValueNotifyingHost (on ? 1.0f : 0.0f);
            pump();
            ASSERT_EQ (button.getToggleState(), on);

            bypass.setValueNotifyingHost (hostValue);
            pump();

            EXPECT_EQ (bypass.getValue(), on ? 1.0f : 0.0f);
            EXPECT_EQ (processorBypass->load() > 0.5f, on);
            EXPECT_EQ (button.getToggleState(), on);

            // The next click switches the parameter over.
            button.triggerClick();
            pump();
            EXPECT_EQ (bypass.getValue(), on ? 0.0f : 1.0f);
            EXPECT_EQ (button.getToggleState(), ! on);
        }
    }
}

TEST_F (BypassSwitch, WithoutImageDrawsAsAToggleButton)
{
    // An empty image makes the switch fall back to the look-and-feel's toggle button drawing,
    // compared pixel for pixel below.
    cmn::PluginStatusBar::BypassSwitch button ("Bypass:", {});
    button.setSize (150, 30);

    juce::Image drawn (juce::Image::ARGB, 150, 30, true);
    {
        juce::Graphics g (drawn);
        button.paintButton (g, false, false);
    }

    juce::Image expected (juce::Image::ARGB, 150, 30, true);
    {
        juce::Graphics g (expected);
        button.getLookAndFeel().drawToggleButton (g, button, false, false);
    }

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}

//==============================================================================
TEST_F (MeterPainting, BarsGapsClipMarkAndZeroLine)
{
    auto meter = makeMeter();
    // Solid lime so any lit pixel is easy to tell from the unlit background.
    meter->litBarImage = solidImage (189, 14, juce::Colours::lime);
    auto& lf = cmn::getAppLookAndFeel();

    // Only the first channel ever sees 2.0; a single tick then reads both channels.
    feed (*measurer, 2.0f, 1); // only the first channel clips
    feed (*measurer, 1.0f, 2); // the second reads 0 dBFS
    meter->timerCallback();

    const auto image = paintMeterOnly (*meter);
    const auto area = meter->getBarArea();

    // Two bars and three gaps fill the area: bar height = 24 / 2.75.
    const auto barHeight = area.getHeight() / 2.75f;
    // Each gap is a quarter bar: with a 24 px area the bar is about 8.73 px and the gap about 2.18
    // px.
    const auto gap = barHeight / 4.0f;
    const auto firstBarMid = juce::roundToInt (area.getY() + gap + barHeight / 2.0f);
    const auto secondBarMid = juce::roundToInt (area.getY() + 2.0f * gap + 1.5f * barHeight);
    const auto x0 = (int) std::ceil (area.getX());

    // This ARGB value is the toolbar colour brightened by 0.25, which the unlit parts of the bars
    // show.
    EXPECT_EQ (lf.toolbarColour.brighter (0.25f).getARGB(), 0xFF454D55u);
    EXPECT_EQ (image.getPixelAt (x0 + 2, firstBarMid), juce::Colours::lime) << "lit part, first bar";
    EXPECT_EQ (image.getPixelAt (x0 + 2, secondBarMid), juce::Colours::lime) << "lit part, second bar";
    EXPECT_EQ (image.getPixelAt (x0 + 2, 1), lf.toolbarColour) << "above the bar area";

    // The first bar is full and clipped: red at its right end. The second lights 74.08 %.
    const auto right = (int) area.getRight();
    EXPECT_EQ (image.getPixelAt (right - 2, firstBarMid), juce::Colour (0xFFFF0000));
    // The second bar stops at 74.08 %, so near its right end it shows unlit background.
    EXPECT_EQ (image.getPixelAt (right - 2, secondBarMid).getARGB(), 0xFF454D55u);

    // Walks right along the second bar's middle row until the lime ends.
    int litEnd = x0;
    while (litEnd < image.getWidth() && image.getPixelAt (litEnd, secondBarMid) == juce::Colours::lime)
        ++litEnd;
    const auto litFraction = ((float) litEnd - area.getX()) / area.getWidth();
    // Allows 1.5 px of error in the measured lit fraction.
    EXPECT_NEAR (litFraction, 0.7408f, 1.5f / area.getWidth());

    // The 0 dB line meets the end of a 0 dBFS bar, and the thumb at 0 dB sits over it.
    const auto lineX = area.getX() + area.getWidth() * 0.740818202f;
    EXPECT_NEAR (lineX, (float) litEnd, 1.0f);
    auto& slider = *meter->volumeSlider;
    EXPECT_NEAR ((float) slider.getX() + slider.getPositionOfValue (zeroDbPosition), lineX, 1.0f);
    // Row halfway through the gap between the two bars.
    const auto gapRow = juce::roundToInt (area.getY() + gap + barHeight + gap / 2.0f);
    // At a fractional x the line may fall on either of two columns, so the brighter of them is
    // tested.
    EXPECT_GT (juce::jmax (image.getPixelAt ((int) lineX, gapRow).getBrightness(), image.getPixelAt ((int) lineX + 1, gapRow).getBrightness()), 0.45f)
        << "the line crosses the gap between the bars";
    // 3 px left of the line the gap shows plain toolbar colour.
    EXPECT_EQ (image.getPixelAt ((int) lineX - 3, gapRow), lf.toolbarColour);
}

TEST_F (MeterPainting, MonoFillsTheAreaAndSilenceLightsNothing)
{
    auto meter = makeMeter();
    meter->litBarImage = solidImage (189, 14, juce::Colours::lime);

    feedSilence (*measurer, 1);
    meter->timerCallback();
    ASSERT_NEAR (meter->displayLevels[0], 0.0061f, 0.0001f);

    const auto image = paintMeterOnly (*meter);
    const auto area = meter->getBarArea();
    // One bar and two quarter-bar gaps make 1.5 bars.
    const auto gap = area.getHeight() / 1.5f / 4.0f; // one bar, two gaps
    const auto x0 = (int) std::ceil (area.getX());

    // 0.0061 of the bar width is well under a pixel, so the left end stays unlit.
    EXPECT_EQ (image.getPixelAt (x0, 15).getARGB(), 0xFF454D55u) << "0.0061 of a narrow bar is no pixel";
    EXPECT_EQ (image.getPixelAt (x0 + 5, (int) std::ceil (area.getY() + gap)).getARGB(), 0xFF454D55u);
    EXPECT_EQ (image.getPixelAt (x0 + 5, (int) area.getY() + 1), cmn::getAppLookAndFeel().toolbarColour) << "top gap";
}

TEST_F (MeterPainting, IdleMeterDrawsOnlyItsLabel)
{
    // No measurer is attached, so there is nothing to draw but the label.
    cmn::VUMeter meter (*editor, false);
    meter.setSize (180, 30);
    const auto image = paintMeterOnly (meter);
    const auto labelWidth = meter.getLabelWidth();

    bool labelInk = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < labelWidth; ++x)
            labelInk |= image.getPixelAt (x, y).getRed() > 0xC0 && image.getPixelAt (x, y).getBlue() < 0x60; // yellow "OUT"

    EXPECT_TRUE (labelInk);
    // Everything right of the label on the middle row is toolbar colour: no bars, and paint draws
    // no slider.
    for (int x = labelWidth; x < 180; ++x)
        ASSERT_EQ (image.getPixelAt (x, 15), cmn::getAppLookAndFeel().toolbarColour) << "x " << x;
}

TEST_F (MeterPainting, StatusBarWithSignalScreenshot)
{
    cmn::PluginStatusBar bar (*editor);
    bar.setSize (973, 30);
    // Timers stopped so only the ticks below set what the screenshot shows.
    bar.inputMeter->stopTimer();
    bar.outputMeter->stopTimer();
    parameter ("bypass").setValueNotifyingHost (1.0f);

    feed (*processor.inputLevelMeasurer, 0.5f);
    feed (*processor.outputLevelMeasurer, 2.0f);
    bar.inputMeter->timerCallback();
    bar.outputMeter->timerCallback();

    saveScreenshot (bar, "status_bar.png");
    EXPECT_TRUE (screenshotFile ("status_bar.png").existsAsFile());
    // 0.5 is about −6.02 dB, giving e^((−6.02 − 6) / 20) ≈ 0.548 on the second input channel.
    EXPECT_NEAR (bar.inputMeter->displayLevels[1], std::exp ((20.0 * std::log10 (0.5) - 6.0) * 0.05), 1e-5);
    EXPECT_GT (bar.outputMeter->clipLevels[0], 0.5f);
}

//==============================================================================
// The audio thread feeds the measurer while the meter reads on the message thread: every
// clipping peak reaches the meter, however the two threads interleave.
TEST_F (MeterConcurrency, NoPeakIsLost)
{
    auto meter = makeMeter();
    constexpr int numPeaks = 200;
    std::atomic<int> peaksSeen { 0 };
    std::atomic<bool> timedOut { false };

    // Each round feeds a quiet block, one clipping block and a quiet block, then quiet blocks
    // until the message side has counted this peak, so one clip is outstanding at a time.
    std::thread audio ([&] {
        for (int i = 0; i < numPeaks && ! timedOut; ++i)
        {
            feed (*measurer, 0.1f);
            feed (*measurer, 2.0f);
            feed (*measurer, 0.1f);

            // Quiet blocks until the meter has taken this peak.
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) quorvex_test::scaledDeadlineMs (5000);
            while (peaksSeen.load() <= i)
            {
                feed (*measurer, 0.1f);
                if (juce::Time::getMillisecondCounter() > deadline)
                {
                    timedOut = true;
                    return;
                }
            }
        }
    });

    int ticks = 0;
    // Plays the message thread: ticks as fast as it can and counts a clip mark at exactly 1.0 as
    // one peak seen.
    while (peaksSeen.load() < numPeaks && ! timedOut)
    {
        meter->timerCallback();
        ++ticks;
        if (meter->clipLevels[0] == 1.0f)
        {
            ++peaksSeen;
            meter->clipLevels[0] = 0.0f; // so the next peak is told apart
        }
    }

    audio.join();
    EXPECT_FALSE (timedOut.load());
    EXPECT_EQ (peaksSeen.load(), numPeaks);
    // Every peak needs at least one tick of its own.
    EXPECT_GE (ticks, numPeaks);
}

//==============================================================================
// The editor's own placement of the two panels is the shell's; here what lies inside them.
TEST_F (EditorLayout, MetersSwitchAndPlotInTheMinimumEditor)
{
    ASSERT_NE (editor->statusBar, nullptr);
    ASSERT_NE (editor->spectrumPanel, nullptr);
    // 973 × 406 is the size tested as the minimum editor.
    editor->setSize (973, 406);

    const auto& bar = *editor->statusBar;
    ASSERT_EQ (bar.getWidth(), 973);
    EXPECT_EQ (bar.inputMeter->getBounds(), juce::Rectangle<int> (0, 0, 180, 30));
    EXPECT_EQ (bar.outputMeter->getBounds(), juce::Rectangle<int> (763, 0, 180, 30));
    EXPECT_EQ (bar.bypassSwitch->getX(), 210);
    EXPECT_EQ (bar.inputMeter->levelMeasurer.get(), processor.inputLevelMeasurer.get());
    EXPECT_EQ (bar.outputMeter->levelMeasurer.get(), processor.outputLevelMeasurer.get());

    const auto& view = *editor->spectrumPanel;
    // The plot is inset 3 px on every side of the panel.
    EXPECT_EQ (view.plotArea, juce::Rectangle<int> (3, 3, 967, view.getHeight() - 6));
    // Grid lines run from +12 dB first down to −96 dB last.
    EXPECT_EQ (view.gridItems.getFirst().dB, 12.0);
    EXPECT_EQ (view.gridItems.getLast().dB, -96.0);
}
