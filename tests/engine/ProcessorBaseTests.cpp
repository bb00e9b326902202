// The processor base and the product's parameters: parameter list, texts, buses,
// programs, the level law, smoothing ramps, bypass and the render order.

#include "EngineTestHelpers.h"
#include "cmn_LevelRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

using quorvex_test::bitIdentical;
using quorvex_test::EngineHarness;
using quorvex_test::makeConstant;
using quorvex_test::makeNoise;

namespace
{
// Tests the processor with GoogleTest: its eleven parameters in layout order with their ranges and
// texts, its description and buses, the level law from slider position to gain, the smoothing
// ramps, both bypass routes, and the order in which a block is copied, levelled and metered. Most
// tests configure an EngineHarness, prepare it, and process constant or seeded noise buffers whose
// expected samples follow from the level law. Values set before prepare apply at once, while
// changes after a processed block ramp. Tests about the state before any message-thread update
// build a processor directly, and several checks read internals such as smoothedValues, inputCopy,
// ditherState and noiseRandom.
const juce::String& idOf (juce::AudioProcessorParameter* p)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID&> (*p).paramID;
}

// e^-0.3 as a float literal: the level position where 20·ln(x) + 6 dB gives 20·(-0.3) + 6 = 0 dB,
// so both level parameters default to unity gain.
constexpr float eToMinus0_3 = 0.740818202f;
} // namespace

//==============================================================================
TEST (ProcessorParameters, ElevenInLayoutOrderWithNamesLabelsDefaultsAndCategories)
{
    using Category = juce::AudioProcessorParameter::Category;

    // One row per parameter, in the order getParameters returns them; defaults are in the
    // parameter's own range, not normalised, so they can be compared with both the denormalised
    // default and the raw value.
    struct Expected
    {
        const char* id;
        const char* name;
        const char* label;
        float defaultInOwnRange;
        Category category;
    };

    // Index 0 is the input level, 1 bypass, 2 the output level, then the eight product controls;
    // later tests that index params[1] or loop over indices 3 to 10 depend on this order.
    const Expected expected[] = {
        { "in_level", "Input", "", eToMinus0_3, Category::inputGain },
        { "bypass", "Bypass", "", 0.0f, Category::genericParameter },
        { "out_level", "Output", "", eToMinus0_3, Category::outputGain },
        { "drive", "Drive", "Drive", 50.0f, Category::genericParameter },
        { "blend", "Blend", "Blend", 100.0f, Category::genericParameter },
        { "bass", "Bass", "Bass", 50.0f, Category::genericParameter },
        { "middle", "Middle", "Middle", 50.0f, Category::genericParameter },
        { "treble", "Treble", "Treble", 50.0f, Category::genericParameter },
        { "presence", "Presence", "Presence", 0.0f, Category::genericParameter },
        { "overdrive", "Overdrive", "Overdrive", 50.0f, Category::genericParameter },
        { "level", "Level", "Level", 50.0f, Category::genericParameter },
    };

    EngineHarness h;
    const auto& params = h.processor.getParameters();
    // ASSERT rather than EXPECT: with any other count the loop below would index past the eleven
    // rows of expected.
    ASSERT_EQ (params.size(), 11);

    for (int i = 0; i < params.size(); ++i)
    {
        SCOPED_TRACE (expected[i].id);
        auto* p = params[i];
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);

        EXPECT_EQ (idOf (p), expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getLabel(), expected[i].label);
        EXPECT_EQ (p->getCategory(), expected[i].category);
        // getDefaultValue is normalised, so it is mapped back to the own range before comparing;
        // for drive, 0.5 normalised becomes 50.
        EXPECT_NEAR (ranged.convertFrom0to1 (p->getDefaultValue()), expected[i].defaultInOwnRange, 1e-6);
        // The raw value held by the value tree state is in the own range too, and on a fresh
        // processor it already equals the default.
        EXPECT_NEAR (h.processor.valueTreeState.getRawParameterValue (expected[i].id)->load(),
                     expected[i].defaultInOwnRange, 1e-6);
    }

    // Only bypass is a bool parameter; the float casts in the next test rely on indices 3 to 10
    // being floats.
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (params[1]), nullptr);
}

TEST (ProcessorParameters, ProductRangesAreWholeNumbersFromZeroToHundred)
{
    EngineHarness h;

    // Indices 3 to 10 are drive through level per the layout test; the dynamic_cast to a reference
    // throws if one of them is not an AudioParameterFloat.
    for (int i = 3; i < 11; ++i)
    {
        auto& p = dynamic_cast<juce::AudioParameterFloat&> (*h.processor.getParameters()[i]);
        SCOPED_TRACE (p.paramID);
        const auto& range = p.getNormalisableRange();

        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, 100.0f);
        EXPECT_EQ (range.interval, 1.0f);
        EXPECT_EQ (range.skew, 1.0f);
        // The mapping over 0..100 is linear: 37 maps to 0.37 normalised.
        EXPECT_FLOAT_EQ (p.convertTo0to1 (37.0f), 0.37f);
        // 0.374 normalised is 37.4, which the interval of 1 snaps to the whole number 37.
        EXPECT_EQ (p.convertFrom0to1 (0.374f), 37.0f);
    }
}

TEST (ProcessorParameters, LevelRangesOnlyClampToZeroOne)
{
    EngineHarness h;

    for (const auto* id : { "in_level", "out_level" })
    {
        SCOPED_TRACE (id);
        auto& p = dynamic_cast<juce::AudioParameterFloat&> (h.parameter (id));
        const auto& range = p.getNormalisableRange();

        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, 1.0f);
        EXPECT_EQ (range.interval, 0.0f);

        // No interval and no skew: any position inside the range stays as it is.
        for (auto v : { 0.0f, 0.123456f, 0.5f, eToMinus0_3, 0.999999f, 1.0f })
        {
            EXPECT_EQ (range.convertFrom0to1 (v), v);
            EXPECT_EQ (range.convertTo0to1 (v), v);
            EXPECT_EQ (range.snapToLegalValue (v), v);
        }

        // Values outside 0..1 clamp to the ends, in both directions and in both conversions.
        EXPECT_EQ (range.snapToLegalValue (1.5f), 1.0f);
        EXPECT_EQ (range.snapToLegalValue (-0.25f), 0.0f);
        EXPECT_EQ (range.convertFrom0to1 (2.0f), 1.0f);
        EXPECT_EQ (range.convertTo0to1 (-3.0f), 0.0f);
    }

    // The library's zero-decibel position must be the same float as e^-0.3, so the parameters'
    // default position gives exact unity gain.
    EXPECT_EQ (cmn::levelZeroDecibelPosition, std::exp (-0.3f));
}

TEST (ProcessorParameters, ProductTextToValue)
{
    // A text fed to getValueForText and the own-range value it should give.
    struct Case
    {
        const char* text;
        std::optional<float> value; // none: the parameter's default
    };

    // The leading number is read; the parameter rounds to whole numbers (halves up) and limits to 0..100.
    const Case cases[] = { { "35", 35.0f },  { "35.5 dB", 36.0f }, { "abc", 0.0f },   { "250", 100.0f },
                           { "  42", 42.0f }, { "-7", 0.0f },       { "99.4", 99.0f },
                           // beyond float: the end of the range; beyond double or not finite: the default
                           { "1e39", 100.0f }, { "-1e39", 0.0f },  { "1e9999999999", std::nullopt }, { "nan", std::nullopt } };

    // Every case runs against all eight product parameters, which share the 0..100 range: "99.4"
    // reads 99.4 and rounds down to 99, "35.5 dB" reads 35.5 and rounds up to 36, and "-7" limits
    // to 0.
    EngineHarness h;

    for (const auto* id : { "drive", "blend", "bass", "middle", "treble", "presence", "overdrive", "level" })
    {
        auto& p = h.parameter (id);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (id) + " <- \"" + c.text + "\"");
            // getValueForText returns a normalised value, so it is converted back before
            // comparing; a case without a value compares against the default, e.g. 50 for drive,
            // 100 for blend and 0 for presence.
            EXPECT_EQ (p.convertFrom0to1 (p.getValueForText (c.text)), c.value.value_or (p.convertFrom0to1 (p.getDefaultValue())));
        }
    }
}

TEST (ProcessorParameters, ProductValueToTextIgnoresMaximumLength)
{
    EngineHarness h;

    for (const auto* id : { "drive", "blend", "bass", "middle", "treble", "presence", "overdrive", "level" })
    {
        SCOPED_TRACE (id);
        auto& p = h.parameter (id);

        // getText takes a normalised value: 0.5 gives "50" and 1.0 gives "100".
        EXPECT_EQ (p.getText (0.0f, 0), "0");
        EXPECT_EQ (p.getText (0.5f, 0), "50");
        EXPECT_EQ (p.getText (1.0f, 0), "100");
        // A maximum length of 1 still yields all three digits, so the text is not cut to fit.
        EXPECT_EQ (p.getText (1.0f, 1), "100");
        // The current value's text comes from the same formatting as getText.
        EXPECT_EQ (p.getCurrentValueAsText(), p.getText (p.getValue(), 0));
    }
}

TEST (ProcessorParameters, BypassTextsAcceptOnlyOnAndLowerCaseOn)
{
    EngineHarness h;
    auto& bypass = h.parameter ("bypass");

    // The texts are "On" and "Off" whatever the maximum length.
    EXPECT_EQ (bypass.getText (1.0f, 0), "On");
    EXPECT_EQ (bypass.getText (0.0f, 0), "Off");
    EXPECT_EQ (bypass.getText (1.0f, 1), "On");

    EXPECT_EQ (bypass.getValueForText ("On"), 1.0f);
    EXPECT_EQ (bypass.getValueForText ("on"), 1.0f);

    // Every other text reads as off, including other capitalisations, numbers, words such as
    // "true", a leading or trailing space and the empty string.
    for (const auto* text : { "ON", "oN", "1", "true", "yes", "Off", "off", "", " On", "On " })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (bypass.getValueForText (text), 0.0f);
    }
}

//==============================================================================
TEST (ProcessorDescription, NameMidiTailProgramsAndBypassParameter)
{
    EngineHarness h;
    auto& p = h.processor;

    EXPECT_EQ (p.getName(), "Quorvex");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    // Program 3 does not exist and the single program's name cannot be changed: afterwards there
    // is still one program, number 0, with an empty name.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");

    // The host sees the very bypass parameter object that the value tree state holds.
    EXPECT_EQ (p.getBypassParameter(), p.valueTreeState.getParameter ("bypass"));
}

// JUCE's LV2 wrapper would overwrite the bypass parameter with the host's "enabled" port on
// every block: in LV2 the processor names none, and "bypass" stays a parameter like the others.
TEST (ProcessorDescription, EveryFormatButLv2NamesTheBypassParameter)
{
    using Wrapper = juce::AudioProcessor::WrapperType;

    for (auto wrapper : { Wrapper::wrapperType_Undefined, Wrapper::wrapperType_VST3, Wrapper::wrapperType_Standalone,
                          Wrapper::wrapperType_LV2 })
    {
        // The wrapper type applies to the next processor constructed, so it is set just before
        // construction and reset to undefined just after, leaving processors built later in the
        // run unaffected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        QuorvexProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (Wrapper::wrapperType_Undefined);
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));

        auto* bypass = p.valueTreeState.getParameter ("bypass");
        ASSERT_NE (bypass, nullptr);
        // The parameter list and the position of bypass are the same in all four formats; only the
        // bypass parameter named to the host differs.
        EXPECT_EQ (p.getParameters().size(), 11);
        EXPECT_EQ (p.getParameters()[1], bypass);
        EXPECT_EQ (p.getBypassParameter(), wrapper == Wrapper::wrapperType_LV2 ? nullptr : bypass);
    }
}

TEST (ProcessorBuses, OneStereoInputAndOutputBusByDefault)
{
    EngineHarness h;
    auto& p = h.processor;

    // ASSERT because getBus (…, 0) is dereferenced below.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
}

TEST (ProcessorBuses, AcceptsOnlyMonoOrStereoWithEqualInputAndOutput)
{
    using Set = juce::AudioChannelSet;

    // A requested input and output layout, each on one bus, and whether the processor accepts it.
    struct Case
    {
        const char* what;
        Set in, out;
        bool accepted;
    };

    const Case cases[] = {
        { "mono -> mono", Set::mono(), Set::mono(), true },
        { "stereo -> stereo", Set::stereo(), Set::stereo(), true },
        { "mono -> stereo", Set::mono(), Set::stereo(), false },
        { "stereo -> mono", Set::stereo(), Set::mono(), false },
        { "LCR -> LCR", Set::createLCR(), Set::createLCR(), false },
        { "quad -> quad", Set::quadraphonic(), Set::quadraphonic(), false },
        { "stereo -> disabled", Set::stereo(), Set::disabled(), false },
        { "disabled -> stereo", Set::disabled(), Set::stereo(), false },
        { "disabled -> disabled", Set::disabled(), Set::disabled(), false },
    };

    EngineHarness h;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // Only equal mono or equal stereo pairs pass; wider sets, mismatched widths and a disabled
        // bus on either side are rejected.
        EXPECT_EQ (h.processor.checkBusesLayoutSupported (layout), c.accepted);
    }

    juce::AudioProcessor::BusesLayout noOutputBus;
    noOutputBus.inputBuses.add (juce::AudioChannelSet::stereo());
    // A layout with an input bus but no output bus at all is rejected as well.
    EXPECT_FALSE (h.processor.checkBusesLayoutSupported (noOutputBus));
}

//==============================================================================
TEST (LevelLaw, SliderPositionToGain)
{
    // A slider position, the gain it must give, and the tolerance; zero tolerance marks values the
    // law must produce exactly.
    struct Point
    {
        float position;
        float gain;
        float tolerance;
    };

    // x stands for 20·ln(x) + 6 dB; the default position e^-0.3 is exactly unity gain.
    const Point points[] = {
        { 1.0f, 1.99526f, 1e-5f },     // +6 dB
        { eToMinus0_3, 1.0f, 0.0f },    // 0 dB
        { 0.5f, 0.40444f, 1e-5f },     // -7.863 dB
        { 0.25f, 0.08198f, 1e-5f },    // -21.726 dB
        { 0.1f, 0.00994f, 1e-5f },     // -40.052 dB
        { 0.00499f, 0.0f, 0.0f },      // below e^-5.3: -100 dB or less
        { 0.001f, 0.0f, 0.0f },
        { 0.0f, 0.0f, 0.0f },          // -100 dB
    };

    EngineHarness h;

    for (const auto* id : { "in_level", "out_level" })
    {
        for (const auto& point : points)
        {
            SCOPED_TRACE (juce::String (id) + " at " + juce::String (point.position, 6));
            // For level ids updateParamSmoothedValue returns the gain for a position: 0.5 gives
            // 20·ln 0.5 + 6 = -7.863 dB and 10^(-7.863/20) = 0.40444, while positions at -100 dB
            // or below give exactly 0.
            EXPECT_NEAR (h.processor.updateParamSmoothedValue (id, point.position), point.gain, point.tolerance);
        }
    }

    // Position 0.25 gives 20·ln 0.25 + 6 = -21.726 dB, and position 0 is held at -100 dB rather
    // than following ln to minus infinity.
    EXPECT_NEAR (cmn::levelPositionToDecibels (0.5f), -7.863f, 1e-3f);
    EXPECT_NEAR (cmn::levelPositionToDecibels (0.25f), -21.726f, 1e-3f);
    EXPECT_EQ (cmn::levelPositionToDecibels (0.0f), -100.0f);
}

TEST (LevelLaw, ProductParametersAreSmoothedInTheirOwnRange)
{
    EngineHarness h;

    for (const auto* id : { "drive", "blend", "bass", "presence", "level", "bypass" })
    {
        SCOPED_TRACE (id);
        // Every other id, bypass included, passes its value through unchanged in its own range: 37
        // stays 37 and 0.5 stays 0.5.
        EXPECT_EQ (h.processor.updateParamSmoothedValue (id, 37.0f), 37.0f);
        EXPECT_EQ (h.processor.updateParamSmoothedValue (id, 0.5f), 0.5f);
    }
}

TEST (LevelLaw, InputLevelScalesTheBlockEndToEnd)
{
    EngineHarness h;
    // Bypass keeps the chain out, so the output is only the input times the two level gains;
    // out_level stays at its unity default.
    h.set ("bypass", 1.0f);
    h.set ("in_level", 0.25f);
    // The levels are set before prepare, so no ramp: every sample gets the full gain 0.5 × 0.08198
    // from position 0.25.
    h.prepare();

    auto buffer = makeConstant (2, 256, 0.5f);
    h.process (buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (c, i), 0.5f * 0.08198f, 1e-6f);
}

//==============================================================================
// A new processor's smoothed values already stand at their parameters' values, published as
// their first targets: a host may render before the message thread has ever run, and nothing
// waits for it.
TEST (Smoothing, EveryParameterHasAnEntryThatStartsAtItsParameterValue)
{
    // Built directly rather than through the harness, so no message-thread update has run yet.
    QuorvexProcessor processor;
    // Listed in id order, which is the order smoothedValues iterates; level entries hold the gain
    // 1.0 of the default position rather than the position e^-0.3.
    const std::pair<const char*, float> expected[] = { { "bass", 50.0f },     { "blend", 100.0f },   { "bypass", 0.0f },
                                                       { "drive", 50.0f },    { "in_level", 1.0f },  { "level", 50.0f },
                                                       { "middle", 50.0f },   { "out_level", 1.0f }, { "overdrive", 50.0f },
                                                       { "presence", 0.0f },  { "treble", 50.0f } };

    // Guards the walk below, which advances one entry per expected row.
    ASSERT_EQ (processor.smoothedValues.size(), std::size (expected));
    auto entry = processor.smoothedValues.begin();

    for (const auto& [id, value] : expected)
    {
        SCOPED_TRACE (id);
        ASSERT_EQ (entry->first, id);
        auto& smoothed = (entry++)->second;
        EXPECT_NEAR (smoothed.value.getCurrentValue(), value, 1e-6f);
        // No ramp is pending: the target and the published target both equal the current value.
        EXPECT_EQ (smoothed.value.getTargetValue(), smoothed.value.getCurrentValue());
        EXPECT_EQ (smoothed.getPublishedTarget(), smoothed.value.getCurrentValue());
    }

    // Nothing is queued for the message thread either.
    EXPECT_FALSE (processor.isUpdatePending());
}

// A change publishes its target at once on the thread that makes it, and posts nothing to the
// message thread; the last of several changes is the target. An id without an entry publishes
// nothing.
TEST (Smoothing, ParameterChangePublishesItsTargetAtOnceOnlyForKnownIds)
{
    EngineHarness h;
    std::map<juce::String, float> before;

    for (auto& [id, smoothed] : h.processor.smoothedValues)
        before[id] = smoothed.getPublishedTarget();

    // An id with no entry leaves every published target as it was.
    h.processor.parameterChanged ("no_such_parameter", 1.0f);

    for (auto& [id, smoothed] : h.processor.smoothedValues)
        EXPECT_EQ (smoothed.getPublishedTarget(), before[id]) << id;

    auto& drive = h.parameter ("drive");
    drive.setValueNotifyingHost (0.1f);
    // drive's normalised 0.1 publishes its own-range value 10 immediately.
    EXPECT_EQ (h.smoothed ("drive").getPublishedTarget(), 10.0f);
    drive.setValueNotifyingHost (0.2f);
    drive.setValueNotifyingHost (0.3f);
    // Only the last of the three changes counts: 0.3 gives 30.
    EXPECT_EQ (h.smoothed ("drive").getPublishedTarget(), 30.0f);

    h.parameter ("out_level").setValueNotifyingHost (0.5f);
    // A level publishes the gain for its position, not the position.
    EXPECT_EQ (h.smoothed ("out_level").getPublishedTarget(), cmn::levelPositionToGain (0.5f));
    EXPECT_FALSE (h.processor.isUpdatePending());
}

// A level change after prepare ramps linearly over 50 ms: the rampLength-th sample
// processed after the update is the first at the new gain.
TEST (Smoothing, LevelRampLengthIsFiftyMillisecondsAtCommonRates)
{
    // A sample rate and its 50 ms ramp in samples: 44100 × 0.05 = 2205, 48000 × 0.05 = 2400, 96000
    // × 0.05 = 4800.
    struct Case
    {
        double sampleRate;
        int rampLength;
    };

    const Case cases[] = { { 44100.0, 2205 }, { 48000.0, 2400 }, { 96000.0, 4800 } };

    for (const auto* id : { "in_level", "out_level" })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (id) + " at " + juce::String (c.sampleRate));
            // A fresh harness per case, so each ramp starts from the unity default.
            EngineHarness h;
            h.set ("bypass", 1.0f);
            h.prepare (c.sampleRate, 512);

            auto running = makeConstant (2, 512, 1.0f); // the audio runs: changes ramp from here on
            h.process (running);

            h.set (id, 1.0f); // +6 dB, gain 1.99526
            const auto target = h.smoothed (id).getPublishedTarget();
            ASSERT_NEAR (target, 1.99526f, 1e-5f);

            // 300 samples past the ramp show the gain holds at the target.
            auto buffer = makeConstant (2, c.rampLength + 300, 1.0f);
            // Processed in 512-sample blocks, so the ramp crosses block boundaries.
            h.processInBlocks (buffer, { 512 });

            const auto* out = buffer.getReadPointer (0);
            // The ramp runs linearly from unity to the target, and with a constant input of 1.0
            // each output sample is the gain itself.
            const auto step = (target - 1.0f) / (float) c.rampLength;

            // The first sample already carries one step, so sample k holds 1 + (k + 1)·step and
            // sample rampLength - 1 reaches the target; at 44100 Hz, step = 0.99526 / 2205 ≈
            // 0.000451.
            EXPECT_NEAR (out[0], 1.0f + step, 1e-6f);
            // Integer halving: at 44100 Hz, 2205 / 2 = 1102, so sample 1101 is checked against 1 +
            // 1102·step, with a looser tolerance for accumulated float error.
            EXPECT_NEAR (out[c.rampLength / 2 - 1], 1.0f + step * (float) (c.rampLength / 2), 1e-4f);
            EXPECT_LT (out[c.rampLength - 2], target);
            // EXPECT_EQ: the end of the ramp lands on the target bit for bit, not merely near it.
            EXPECT_EQ (out[c.rampLength - 1], target);
            EXPECT_EQ (out[c.rampLength + 299], target);

            // Strictly rising across the whole ramp, with no flat or backward sample.
            for (int i = 1; i < c.rampLength; ++i)
                ASSERT_GT (out[i], out[i - 1]) << i;

            // Both channels get the same gain on every sample.
            EXPECT_TRUE (bitIdentical (buffer, 0, buffer, 1));
        }
    }
}

TEST (Smoothing, ChangeBeforePrepareTakesEffectAtOnce)
{
    EngineHarness h;
    h.set ("bypass", 1.0f);
    // Set before prepare and before any block has run, so the change is not ramped.
    h.set ("out_level", 0.5f);

    auto buffer = makeConstant (2, 64, 1.0f);
    h.process (buffer);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 0.40444f, 1e-5f) << i;

    // First and last samples are equal: no ramp inside the block.
    EXPECT_EQ (buffer.getSample (0, 0), buffer.getSample (0, 63));
}

// Blocks rendered before the message loop has ever run carry the parameters' values from
// the first sample (they used to be silent and then ramp up from 0), with or without a
// prepare; running what the message thread has pending afterwards changes nothing.
TEST (Smoothing, BeforeTheFirstUpdateBlocksRenderTheParameterValues)
{
    for (bool prepared : { true, false })
    {
        SCOPED_TRACE (prepared ? "prepared" : "never prepared");
        QuorvexProcessor processor; // the message loop has not run
        // Index 1 is bypass in the layout order.
        processor.getParameters()[1]->setValueNotifyingHost (1.0f); // bypass, so only the levels act

        if (prepared)
            processor.prepareToPlay (48000.0, 512);

        juce::MidiBuffer midi;
        const auto input = makeNoise (2, 512, 0.5f, 12);
        auto buffer = input;
        processor.processBlock (buffer, midi);
        // The default level position gives a gain of exactly 1, as LevelLaw checks with zero
        // tolerance, so even the first block must come out unchanged.
        EXPECT_TRUE (bitIdentical (buffer, input)); // both level gains at 1 (0 dB)

        // Runs the pending message-thread work; the next block must still be unchanged.
        processor.handleUpdateNowIfNeeded();
        auto after = input;
        processor.processBlock (after, midi);
        EXPECT_TRUE (bitIdentical (after, input));
    }
}

//==============================================================================
namespace
{
// Drive 0 and blend 100 leave only the dither (below 6e-8), so a chain that ran is
// easy to tell from the bypassed signal.
void setDitherOnlyChain (EngineHarness& h)
{
    h.set ("drive", 0.0f);
    h.set ("blend", 100.0f);
    h.set ("level", 50.0f);
}

// Renders one 128-sample constant block and returns whether the output equals the input, as when
// bypassed with both levels at unity, rather than falling to dither below 1e-7.
bool renderLooksBypassed (EngineHarness& h, float input)
{
    auto buffer = makeConstant (2, 128, input);
    h.process (buffer);
    const auto magnitude = buffer.getMagnitude (0, 128);
    // Flags any third outcome, so a false return always means the chain ran.
    EXPECT_TRUE (magnitude < 1e-7f || std::abs (magnitude - input) < 1e-6f) << magnitude;
    return std::abs (magnitude - input) < 1e-6f;
}
} // namespace

TEST (Bypass, RawValueMustBeAboveOneHalf)
{
    EngineHarness h;
    setDitherOnlyChain (h);
    h.prepare();

    // Storing into this atomic skips the parameter's own handling, and the next render reads it.
    auto* raw = h.processor.valueTreeState.getRawParameterValue ("bypass");

    // The bool parameter snaps its raw value to 0 or 1, so the threshold is probed on the raw value itself.
    raw->store (0.0f);
    EXPECT_FALSE (renderLooksBypassed (h, 0.5f));
    raw->store (0.5f);
    EXPECT_FALSE (renderLooksBypassed (h, 0.5f));
    // The smallest float above 0.5 already counts as bypassed while 0.5 itself does not, so bypass
    // needs a raw value strictly greater than one half.
    raw->store (std::nextafter (0.5f, 1.0f));
    EXPECT_TRUE (renderLooksBypassed (h, 0.5f));
    raw->store (1.0f);
    EXPECT_TRUE (renderLooksBypassed (h, 0.5f));

    // The same two outcomes through the parameter itself.
    h.set ("bypass", 0.0f);
    EXPECT_FALSE (renderLooksBypassed (h, 0.5f));
    h.set ("bypass", 1.0f);
    EXPECT_TRUE (renderLooksBypassed (h, 0.5f));
}

TEST (Bypass, OutputIsInputTimesInputGainTimesOutputGainAndTheChainStandsStill)
{
    EngineHarness h;
    h.set ("in_level", 1.0f);  // 1.99526
    h.set ("out_level", 0.5f); // 0.40444
    h.set ("bypass", 1.0f);
    h.prepare();

    auto running = makeConstant (2, 64, 0.0f); // the audio runs: changes ramp from here on
    h.process (running);

    h.set ("drive", 80.0f); // a ramp that waits while bypassed

    auto input = makeNoise (2, 3000, 0.4f, 7);
    auto buffer = input;

    // Snapshots of flip and ditherState, to show the bypassed blocks leave them as they were.
    const auto flipBefore = h.processor.flip;
    const auto ditherBefore = h.processor.ditherState;
    // Ten blocks of 300 samples.
    h.processInBlocks (buffer, { 300 });

    // Each sample is the input × 1.99526 × 0.40444 ≈ input × 0.80696, the two level gains
    // combined.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (c, i), input.getSample (c, i) * 1.99526f * 0.40444f, 1e-5f) << c << ":" << i;

    EXPECT_EQ (h.processor.flip, flipBefore);
    EXPECT_EQ (h.processor.ditherState, ditherBefore);
    // The drive ramp toward 80 has not moved: its current value is still the default 50.
    EXPECT_EQ (h.smoothed ("drive").value.getCurrentValue(), 50.0f);

    // Once bypass ends the chain resumes from where it stood, the drive ramp included.
    h.set ("bypass", 0.0f);
    auto resumed = makeNoise (2, 10, 0.4f, 8);
    h.process (resumed);
    // Ten samples of a ramp from 50 to 80 in 2205 steps: 50 + 10 × 30 / 2205 ≈ 50.136.
    EXPECT_NEAR (h.smoothed ("drive").value.getCurrentValue(), 50.0f + 10.0f * 30.0f / 2205.0f, 1e-4f);
}

// The host's own bypass (processBlockBypassed) renders what the "bypass" parameter renders:
// the levels, meters and analysers run, the chain stands still, and the parameter is left
// as it was. Once the host enables the processor again, the chain resumes where it stood.
TEST (Bypass, HostBypassCallRendersTheBypassedPathAndLeavesTheParameterAlone)
{
    // Two processors configured alike: one bypassed through the parameter, the other through the
    // host's call, compared sample for sample.
    EngineHarness byParameter, byHost;

    for (auto* h : { &byParameter, &byHost })
    {
        h->set ("in_level", 0.9f);  // 1.56545
        h->set ("out_level", 0.5f); // 0.40444
        h->set ("drive", 90.0f);
        h->prepare();
    }

    // Only byParameter gets the parameter; byHost keeps bypass at 0 throughout.
    byParameter.set ("bypass", 1.0f);

    cmn::LevelMeasurer::Client parameterMeter, hostMeter;
    byParameter.processor.outputLevelMeasurer->addClient (parameterMeter);
    byHost.processor.outputLevelMeasurer->addClient (hostMeter);

    const auto input = makeNoise (2, 700, 0.5f, 11);
    auto viaParameter = input, viaHost = input;
    const auto ditherBefore = byHost.processor.ditherState;
    // A copy of the noise generator, advanced once, gives the draw the real one would make next if
    // nothing has used it.
    const auto nextDraw = QuorvexProcessor::RuntimeRandom (byHost.processor.noiseRandom).next();
    juce::MidiBuffer midi;

    // 256-sample blocks, the same split as the host loop below.
    byParameter.processInBlocks (viaParameter, { 256 });

    for (int start = 0; start < input.getNumSamples(); start += 256)
    {
        // A buffer over viaHost's own channel memory at the block's offset, so
        // processBlockBypassed writes in place; the last block holds 700 - 512 = 188 samples.
        juce::AudioBuffer<float> block (viaHost.getArrayOfWritePointers(), 2, start, juce::jmin (256, input.getNumSamples() - start));
        byHost.processor.processBlockBypassed (block, midi);
    }

    EXPECT_TRUE (quorvex_test::bitIdentical (viaParameter, viaHost));
    // Position 0.9 gives 20·ln 0.9 + 6 ≈ 3.89 dB, gain 1.56545, so sample 500 carries only the two
    // level gains.
    EXPECT_NEAR (viaHost.getSample (0, 500), input.getSample (0, 500) * 1.56545f * 0.40444f, 1e-5f); // levels only

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (hostMeter.levels[c], parameterMeter.levels[c]) << c;

    // The input copies match too, so the host route also fills it after the input level.
    EXPECT_TRUE (quorvex_test::bitIdentical (byParameter.processor.inputCopy, byHost.processor.inputCopy));

    // The host call leaves the bypass parameter at 0.
    EXPECT_EQ (byHost.parameter ("bypass").getValue(), 0.0f);
    EXPECT_EQ (byHost.processor.ditherState, ditherBefore);
    // The next draw equals the predicted one, so the host route drew no noise.
    EXPECT_EQ (byHost.processor.noiseRandom.next(), nextDraw); // no noise was drawn

    auto resumed = input;
    // A normal block now runs the chain with drive 90: the output departs from the bypassed
    // render, and the dither state moves.
    byHost.process (resumed);
    EXPECT_FALSE (quorvex_test::bitIdentical (resumed, viaParameter));
    EXPECT_NE (byHost.processor.ditherState, ditherBefore);

    // The clients are declared after the harnesses and so are destroyed first; they are detached
    // while both are still alive.
    byParameter.processor.outputLevelMeasurer->removeClient (parameterMeter);
    byHost.processor.outputLevelMeasurer->removeClient (hostMeter);
}

TEST (RenderOrder, InputCopyHoldsTheBlockAfterTheInputLevelAndFollowsItsShape)
{
    EngineHarness h;
    // Position 0.5 gives 0.40444; out_level 0.25 acts only after the copy is taken.
    h.set ("in_level", 0.5f); // 0.40444
    h.set ("out_level", 0.25f);
    h.prepare();

    auto input = makeNoise (2, 512, 0.5f, 3);
    auto buffer = input;
    h.process (buffer);

    // ASSERT before the loop reads 512 samples per channel.
    ASSERT_EQ (h.processor.inputCopy.getNumChannels(), 2);
    ASSERT_EQ (h.processor.inputCopy.getNumSamples(), 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (h.processor.inputCopy.getSample (c, i), input.getSample (c, i) * 0.40444f, 1e-6f);

    auto shorter = makeNoise (2, 100, 0.5f, 4);
    h.process (shorter);
    // A 100-sample block shrinks the copy to 100 samples: it takes each block's length rather than
    // keeping the earlier size.
    EXPECT_EQ (h.processor.inputCopy.getNumSamples(), 100);
    EXPECT_EQ (h.processor.inputCopy.getNumChannels(), 2);
}

// Step 9 of the render order: the input meter measures the block after the input level,
// the output meter the block after the output level, also while bypassed.
TEST (RenderOrder, InputMeterSeesTheInputCopyAndOutputMeterTheOutput)
{
    for (bool bypassed : { true, false })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "chain running");
        EngineHarness h;
        h.set ("in_level", 0.5f);   // 0.40444
        h.set ("out_level", 0.25f); // 0.08198
        h.set ("bypass", bypassed ? 1.0f : 0.0f);
        h.set ("blend", 0.0f);      // the chain passes its input through
        h.prepare();

        cmn::LevelMeasurer::Client inputMeter, outputMeter;
        h.processor.inputLevelMeasurer->addClient (inputMeter);
        h.processor.outputLevelMeasurer->addClient (outputMeter);

        auto buffer = makeConstant (2, 256, 0.5f);
        // One negative sample makes channel 1's peak 0.8 while channel 0 stays at 0.5; the meter
        // goes by magnitude.
        buffer.setSample (1, 17, -0.8f);
        h.process (buffer);

        // Peaks after the input level: 0.5 × 0.40444 = 0.2022, about -13.88 dB, and 0.8 × 0.40444
        // = 0.3236, about -9.80 dB.
        const float inputPeaks[] = { 0.5f * 0.40444f, 0.8f * 0.40444f };

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (inputMeter.levels[c], 20.0f * std::log10 (inputPeaks[c]), 1e-3f) << c;
            // The output peak is the input peak times the output gain 0.08198, about 21.73 dB
            // lower, the same bypassed or not because blend 0 passes the chain's input.
            EXPECT_NEAR (outputMeter.levels[c], 20.0f * std::log10 (inputPeaks[c] * 0.08198f), 1e-3f) << c;
        }

        // A mono block afterwards: the input copy follows its shape, and so does the meter.
        auto mono = makeConstant (1, 100, 0.25f);
        h.process (mono);
        // After a one-channel block both meters report one channel.
        EXPECT_EQ (inputMeter.numChannels.load(), 1);
        EXPECT_EQ (outputMeter.numChannels.load(), 1);

        h.processor.inputLevelMeasurer->removeClient (inputMeter);
        h.processor.outputLevelMeasurer->removeClient (outputMeter);
    }
}

// Both analyser threads run from prepareToPlay until releaseResources, and start again with
// the next prepare; the destructor asks both to stop, the input analyser first.
TEST (AnalyserLifecycle, ThreadsRunBetweenPrepareAndReleaseAndStopWithTheProcessor)
{
    // Records which thread was told to exit, in the order the signals arrive.
    struct ExitWatcher : juce::Thread::Listener
    {
        ExitWatcher (std::vector<int>& log, int id) : order (log), which (id) {}
        void exitSignalSent() override { order.push_back (which); }

        std::vector<int>& order;
        int which;
    };

    // Held in a unique_ptr so the destructor can be run at a chosen point with reset.
    auto processor = std::make_unique<QuorvexProcessor>();
    auto& input = processor->inputAnalyser;
    auto& output = processor->outputAnalyser;
    // Construction alone starts neither analyser thread.
    EXPECT_FALSE (input.isThreadRunning());
    EXPECT_FALSE (output.isThreadRunning());

    processor->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (input.isThreadRunning());
    EXPECT_TRUE (output.isThreadRunning());
    EXPECT_EQ (input.getThreadName(), "Freq-FftAnalyser");

    processor->releaseResources();
    EXPECT_FALSE (input.isThreadRunning());
    EXPECT_FALSE (output.isThreadRunning());

    // A second prepare with other settings starts both again.
    processor->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (input.isThreadRunning());
    EXPECT_TRUE (output.isThreadRunning());

    std::vector<int> exits;
    ExitWatcher inputWatcher (exits, 1), outputWatcher (exits, 2);
    // The listeners are added only now, so the log records the destructor's exit signals alone.
    input.addListener (&inputWatcher);
    output.addListener (&outputWatcher);
    processor.reset();

    // ASSERT_GE allows further signals without indexing past the log; only the first two must be
    // input, then output.
    ASSERT_GE (exits.size(), 2u);
    EXPECT_EQ (exits[0], 1);
    EXPECT_EQ (exits[1], 2);
}
