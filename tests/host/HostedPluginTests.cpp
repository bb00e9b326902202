// Loads the built VST3 and LV2 bundles through JUCE's own hosting, as a host would, and
// checks them against the processor created in this process.

#include "HostTestHelpers.h"
#include "QuorvexPluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

namespace
{
using host_test::expectedParameters;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numChannels = 2;
constexpr int numSamples = 36000; // not a whole number of blocks

// Normalised values, parameter id first.
using Settings = std::vector<std::pair<juce::String, float>>;

struct Format
{
    const char* name;
    juce::File (*bundle)();
    // JUCE's LV2 hosting creates a new plug-in instance on every prepare and restores the
    // state into it; the restored values reach its first block, so LV2 renders are compared
    // from the first sample as well.
    bool newInstanceOnPrepare;
};

void PrintTo (const Format& format, std::ostream* os) { *os << format.name; }

const Format vst3 { "VST3", host_test::getVst3Bundle, false };
const Format lv2 { "LV2", host_test::getLv2Bundle, true };

// A bass line from the first sample, with a pause of digital silence and a loud passage
// that drives the pre-stage into its clamp; the channels differ.
juce::AudioBuffer<float> makeTestSignal()
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    audio.clear();
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (i + 1) / sampleRate; // sound from the first sample
        const auto swell = 0.5 * (1.0 - std::cos (twoPi * 2.0 * t));
        const auto loud = t > 0.5 ? 2.5 : 1.0;
        const auto silent = t > 0.3 && t < 0.4;
        const auto left = loud * swell * (0.35 * std::sin (twoPi * 55.0 * t) + 0.1 * std::sin (twoPi * 110.0 * t + 0.3));
        const auto right = loud * swell * (0.3 * std::sin (twoPi * 41.2 * t) + 0.05 * std::sin (twoPi * 3000.0 * t));
        audio.setSample (0, i, silent ? 0.0f : (float) juce::jlimit (-1.0, 1.0, left));
        audio.setSample (1, i, silent ? 0.0f : (float) juce::jlimit (-1.0, 1.0, right));
    }

    return audio;
}

void applySettings (juce::AudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = QuorvexPluginHost::findParameter (processor, id);
        ASSERT_NE (parameter, nullptr) << id;
        QuorvexPluginHost::setNormalised (*parameter, value);
    }
}

// Each instance draws its difference noise from a generator of its own, which starts at the
// same seed in every new instance and which nothing before the render has drawn from (the
// host's preparation renders nothing): renders of fresh instances compare sample for sample.
juce::AudioBuffer<float> renderTestSignal (juce::AudioProcessor& processor)
{
    auto audio = makeTestSignal();
    QuorvexPluginHost::render (processor, audio, blockSize);
    return audio;
}

// Exact equality of every sample; reports the first differing sample.
::testing::AssertionResult buffersEqual (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    if (expected.getNumChannels() != actual.getNumChannels() || expected.getNumSamples() != actual.getNumSamples())
        return ::testing::AssertionFailure() << "shapes differ";

    int differing = 0, last = 0;
    float largestDifference = 0.0f;
    juce::String first;

    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (expected.getSample (c, i) != actual.getSample (c, i))
            {
                if (differing++ == 0)
                    first << "channel " << c << " sample " << i << ": expected " << expected.getSample (c, i) << ", got "
                          << actual.getSample (c, i);

                last = juce::jmax (last, i);
                largestDifference = juce::jmax (largestDifference, std::abs (expected.getSample (c, i) - actual.getSample (c, i)));
            }

    if (differing == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << differing << " samples differ, first at " << first << "; the last at sample "
                                         << last << "; largest difference " << largestDifference << " (peaks "
                                         << expected.getMagnitude (0, expected.getNumSamples()) << " and "
                                         << actual.getMagnitude (0, actual.getNumSamples()) << ")";
}

double peakOf (const juce::AudioBuffer<float>& audio)
{
    double peak = 0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max (peak, (double) audio.getMagnitude (c, 0, audio.getNumSamples()));

    return peak;
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (GetParam().bundle().exists()) << GetParam().bundle().getFullPathName();
    }

    std::unique_ptr<juce::AudioPluginInstance> loadHosted()
    {
        juce::String error;
        auto instance = host.load (GetParam().bundle().getFullPathName(), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Our processor, created here.
    juce::AudioBuffer<float> renderInProcess (const Settings& settings)
    {
        auto processor = QuorvexPluginHost::createInProcess();
        applySettings (*processor, settings);
        EXPECT_TRUE (QuorvexPluginHost::prepareForRender (*processor, sampleRate, blockSize, numChannels));
        return renderTestSignal (*processor);
    }

    juce::AudioBuffer<float> renderHosted (juce::AudioProcessor& instance)
    {
        EXPECT_TRUE (QuorvexPluginHost::prepareForRender (instance, sampleRate, blockSize, numChannels));
        return renderTestSignal (instance);
    }

    // The plug-in's own "bypass" parameter as the host sees it: VST3 publishes it under the
    // number of its id, LV2 under its URI.
    juce::AudioProcessorParameter* findOwnBypass (juce::AudioProcessor& instance) const
    {
        const auto id = GetParam().newInstanceOnPrepare ? "des:" + host_test::lv2PluginUri + ":bypass"
                                                        : QuorvexPluginHost::getVst3ParameterId ("bypass");

        for (auto* p : instance.getParameters())
            if (QuorvexPluginHost::getParameterId (*p) == id)
                return p;

        return nullptr;
    }

    host_test::ScopedTemporaryHome home;
    QuorvexPluginHost host;
};

const Settings drivenSettings {
    { "in_level", 0.9f }, { "out_level", 0.6f }, { "drive", 0.9f },     { "blend", 0.6f },
    { "bass", 0.2f },     { "middle", 0.7f },    { "treble", 0.8f },    { "presence", 0.6f },
    { "overdrive", 1.0f }, { "level", 0.4f },
};

// Every parameter away from its default, on the 0..100 grid; bypass off.
const Settings stateA {
    { "in_level", 0.5f }, { "out_level", 0.9f }, { "bypass", 0.0f }, { "drive", 0.37f },     { "blend", 0.64f },
    { "bass", 0.12f },    { "middle", 0.88f },   { "treble", 0.73f }, { "presence", 0.41f }, { "overdrive", 0.95f },
    { "level", 0.26f },
};

const Settings stateB {
    { "in_level", 0.2f }, { "out_level", 0.3f }, { "bypass", 1.0f }, { "drive", 0.05f },    { "blend", 0.1f },
    { "bass", 0.99f },    { "middle", 0.02f },   { "treble", 0.15f }, { "presence", 0.93f }, { "overdrive", 0.11f },
    { "level", 0.81f },
};
} // namespace

//==============================================================================
TEST_P (HostedPlugin, ShowsTheElevenParametersWithTheirNamesAndDefaults)
{
    const auto instance = loadHosted();
    ASSERT_NE (instance, nullptr);
    const auto reference = QuorvexPluginHost::createInProcess();
    const auto& hosted = instance->getParameters();

    if (! GetParam().newInstanceOnPrepare)
    {
        // VST3: the layout order, each id published as its hashed number.
        ASSERT_EQ (hosted.size(), (int) expectedParameters.size());

        for (int i = 0; i < hosted.size(); ++i)
        {
            SCOPED_TRACE (expectedParameters[(size_t) i].id);
            EXPECT_EQ (hosted[i]->getName (100), expectedParameters[(size_t) i].name);
            EXPECT_EQ (QuorvexPluginHost::getParameterId (*hosted[i]),
                       QuorvexPluginHost::getVst3ParameterId (expectedParameters[(size_t) i].id));
            EXPECT_FLOAT_EQ (hosted[i]->getDefaultValue(), reference->getParameters()[i]->getDefaultValue());
            EXPECT_EQ (hosted[i]->getCurrentValueAsText(), reference->getParameters()[i]->getCurrentValueAsText());
        }

        return;
    }

    // LV2: each parameter is the URI "<plug-in URI>:<id>"; JUCE's host lists them by URI
    // (the layout order is in the turtle, see Lv2Bundle) and adds the "enabled" port.
    ASSERT_EQ (hosted.size(), (int) expectedParameters.size() + 1);

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        const auto uri = "des:" + host_test::lv2PluginUri + ":" + expected.id;
        const auto* found = std::find_if (hosted.begin(), hosted.end(),
                                          [&] (auto* p) { return QuorvexPluginHost::getParameterId (*p) == uri; });
        ASSERT_NE (found, hosted.end());
        EXPECT_EQ ((*found)->getName (100), expected.name);

        // The turtle writes defaults with six significant digits (0.740818 for e^-0.3).
        EXPECT_NEAR ((*found)->getDefaultValue(), reference->getParameters()[(int) i]->getDefaultValue(), 1.0e-6);
    }

    EXPECT_EQ (std::count_if (hosted.begin(), hosted.end(),
                              [] (auto* p) { return QuorvexPluginHost::getParameterId (*p) == "sym:enabled"; }),
               1);
}

TEST_P (HostedPlugin, OffersABypassControlToTheHost)
{
    const auto instance = loadHosted();
    ASSERT_NE (instance, nullptr);
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    // VST3 flags our own "bypass"; LV2 offers the "enabled" port beside it, which the
    // wrapper turns into the processor's bypassed render.
    EXPECT_EQ (QuorvexPluginHost::getParameterId (*bypass),
               GetParam().newInstanceOnPrepare ? juce::String ("sym:enabled") : QuorvexPluginHost::getVst3ParameterId ("bypass"));
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST_P (HostedPlugin, RendersExactlyLikeTheInProcessProcessor)
{
    const struct
    {
        const char* name;
        Settings settings;
    } cases[] = {
        { "defaults", {} },
        { "every parameter moved", drivenSettings },
        { "bypassed with levels", { { "bypass", 1.0f }, { "in_level", 0.9f }, { "out_level", 0.5f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = renderInProcess (c.settings);
        ASSERT_GT (peakOf (expected), 0.01); // the comparison is not between silences

        const auto instance = loadHosted();
        ASSERT_NE (instance, nullptr);
        applySettings (*instance, c.settings);
        EXPECT_TRUE (buffersEqual (expected, renderHosted (*instance)));
    }
}

// Every way to bypass, in every format: the plug-in's own "bypass" parameter (the editor's
// switch and host automation set it; a restored state carries it) and the host's own bypass
// control. Each renders exactly the in-process processor's bypassed output, and the own
// parameter reads back what was set.
TEST_P (HostedPlugin, BypassesByItsOwnParameterByTheHostsControlAndByARestoredState)
{
    const Settings levels { { "in_level", 0.9f }, { "out_level", 0.5f }, { "drive", 0.9f } };
    auto bypassedSettings = levels;
    bypassedSettings.push_back ({ "bypass", 1.0f });
    const auto expected = renderInProcess (bypassedSettings);
    ASSERT_FALSE (buffersEqual (expected, renderInProcess (levels))); // bypassing shows

    // A state saved by an instance whose own bypass is on.
    juce::MemoryBlock bypassedState;
    {
        const auto source = loadHosted();
        ASSERT_NE (source, nullptr);
        applySettings (*source, levels);
        auto* ownBypass = findOwnBypass (*source);
        ASSERT_NE (ownBypass, nullptr);
        QuorvexPluginHost::setNormalised (*ownBypass, 1.0f);
        QuorvexPluginHost::prepareForRender (*source, sampleRate, blockSize, numChannels);
        source->getStateInformation (bypassedState);
    }

    const struct
    {
        const char* name;
        void (*bypass) (juce::AudioPluginInstance&, juce::AudioProcessorParameter& ownBypass, const juce::MemoryBlock& state);
        bool byHostControl;
    } cases[] = {
        { "own parameter", [] (auto&, auto& own, auto&) { QuorvexPluginHost::setNormalised (own, 1.0f); }, false },
        { "host's bypass control",
          [] (auto& instance, auto&, auto&) { QuorvexPluginHost::setNormalised (*instance.getBypassParameter(), 1.0f); },
          true },
        { "restored state",
          [] (auto& instance, auto&, auto& state) { instance.setStateInformation (state.getData(), (int) state.getSize()); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto instance = loadHosted();
        ASSERT_NE (instance, nullptr);
        applySettings (*instance, levels);
        auto* ownBypass = findOwnBypass (*instance);
        ASSERT_NE (ownBypass, nullptr);
        auto* hostBypass = instance->getBypassParameter();
        ASSERT_NE (hostBypass, nullptr);

        c.bypass (*instance, *ownBypass, bypassedState);
        EXPECT_TRUE (buffersEqual (expected, renderHosted (*instance)));

        // VST3's host control is the own parameter; LV2's "enabled" port leaves it alone.
        const auto ownBypassOn = ! c.byHostControl || hostBypass == ownBypass;
        EXPECT_EQ (ownBypass->getValue(), ownBypassOn ? 1.0f : 0.0f);
    }
}

// Each instance draws its difference noise from its own generator: instances rendering at
// once on threads of their own each render what a lone in-process processor renders, and the
// host's use of the C runtime's generator changes nothing.
TEST_P (HostedPlugin, InstancesOnTheirOwnThreadsEachRenderAsALoneProcessor)
{
    const auto expected = renderInProcess (drivenSettings);
    constexpr int numInstances = 3;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<juce::AudioBuffer<float>> outputs ((size_t) numInstances, makeTestSignal());

    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (loadHosted());
        ASSERT_NE (instances.back(), nullptr);
        applySettings (*instances.back(), drivenSettings);
        ASSERT_TRUE (QuorvexPluginHost::prepareForRender (*instances.back(), sampleRate, blockSize, numChannels));
    }

    std::srand (2);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < numInstances; ++i)
        threads.emplace_back ([&, i] {
            ready.fetch_add (1);

            while (ready.load() < numInstances)
                std::this_thread::yield();

            QuorvexPluginHost::render (*instances[(size_t) i], outputs[(size_t) i], blockSize);
        });

    for (auto& t : threads)
        t.join();

    for (int i = 0; i < numInstances; ++i)
        EXPECT_TRUE (buffersEqual (expected, outputs[(size_t) i])) << "instance " << i;

    // The generator runs on across a prepare, as the runtime's did; JUCE's LV2 hosting makes
    // a new instance on every prepare, which starts at the seed again.
    const auto again = renderHosted (*instances.front());
    EXPECT_EQ (buffersEqual (expected, again), GetParam().newInstanceOnPrepare);
}

//==============================================================================
// Host automation: normalised values set between blocks at fixed points, as a host's offline
// export sets them, back to back with the blocks.
namespace
{
struct AutomationPoint
{
    int block;
    const char* id; // "bypass" is the host's bypass control
    float normalised;
};

using Automation = std::vector<AutomationPoint>;

// Every parameter moved, some again while their ramps still run, several in one block, and
// the host's bypass switched on and off; values on the product parameters' 0..100 grid.
const Automation exportAutomation {
    { 3, "out_level", 0.4f },  { 3, "drive", 0.85f },   { 4, "out_level", 0.9f },  { 9, "in_level", 0.95f },
    { 14, "treble", 0.2f },    { 14, "bass", 0.8f },    { 14, "middle", 0.35f },   { 20, "presence", 0.6f },
    { 27, "overdrive", 0.9f }, { 27, "blend", 0.4f },   { 35, "level", 0.3f },     { 36, "level", 0.7f },
    { 50, "bypass", 1.0f },    { 58, "bypass", 0.0f },  { 61, "drive", 0.1f },     { 75, "in_level", 0.3f },
    { 76, "out_level", 0.2f }, { 90, "treble", 0.95f }, { 91, "blend", 1.0f },     { 110, "overdrive", 0.0f },
    { 120, "in_level", 0.74f },
};

// What the plug-in's own message thread does while the blocks render.
enum class PluginMessageThread
{
    free,       // runs as it likes
    held,       // held for the whole render
    heldAtTimes // held for every other stretch of 16 blocks
};

const char* nameOf (PluginMessageThread mode)
{
    switch (mode)
    {
        case PluginMessageThread::free: return "free";
        case PluginMessageThread::held: return "held";
        case PluginMessageThread::heldAtTimes: return "held at times";
    }

    return "";
}

bool isAsyncUpdatePending (juce::AudioProcessor& processor)
{
    auto* updater = dynamic_cast<juce::AsyncUpdater*> (&processor);
    return updater != nullptr && updater->isUpdatePending();
}

// Renders the test signal block by block, setting each point's value before its block. With
// `throughTheMessageLoop` (our processor in this process) this thread's message loop then runs
// until every update the processor waits for has run, as values reached the sound so far.
juce::AudioBuffer<float> renderAutomated (juce::AudioProcessor& processor, const Automation& automation,
                                          bool throughTheMessageLoop,
                                          PluginMessageThread messageThread = PluginMessageThread::free)
{
    EXPECT_TRUE (QuorvexPluginHost::prepareForRender (processor, sampleRate, blockSize, numChannels));

    auto audio = makeTestSignal();
    juce::MidiBuffer midi;
    std::optional<host_test::ScopedHeldMessageThreads> held;
    int numHeldOnce = 0;

    for (int b = 0; b * blockSize < numSamples; ++b)
    {
        const auto holdNow = messageThread == PluginMessageThread::held
                             || (messageThread == PluginMessageThread::heldAtTimes && (b / 16) % 2 == 0);

        if (holdNow && ! held.has_value())
            numHeldOnce = held.emplace().getNumHeld();
        else if (! holdNow)
            held.reset();

        for (const auto& point : automation)
        {
            if (point.block != b)
                continue;

            auto* parameter = QuorvexPluginHost::findParameter (processor, point.id);
            EXPECT_NE (parameter, nullptr) << point.id;

            if (parameter != nullptr)
            {
                QuorvexPluginHost::setNormalised (*parameter, point.normalised);
            }
        }

        if (throughTheMessageLoop)
        {
            for (int waited = 0; waited < 20000 && isAsyncUpdatePending (processor); waited += 5)
                QuorvexPluginHost::pumpMessages (5);
        }

        const auto start = b * blockSize;
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start,
                                        juce::jmin (blockSize, numSamples - start));
        const juce::ScopedLock lock (processor.getCallbackLock());
        processor.processBlock (block, midi);
        midi.clear();
    }

    if (messageThread != PluginMessageThread::free)
    {
        EXPECT_GE (numHeldOnce, 1) << "no plug-in message thread was found to hold";
    }

    return audio;
}

// The first sample at which two renders differ, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;

    return -1;
}
} // namespace

// The same automated render, through the built bundle, is identical run after run while the
// plug-in's own message thread runs, is held for the whole render or is held at times, and it
// is the render of our processor whose values came through the message loop before each block.
TEST_P (HostedPlugin, AnAutomatedRenderIsTheSameRunAfterRunWhateverItsMessageThreadDoes)
{
    const auto reference = [] (const Automation& automation) {
        auto processor = QuorvexPluginHost::createInProcess();
        return renderAutomated (*processor, automation, true);
    };

    const auto expected = reference (exportAutomation);
    ASSERT_EQ (firstDifference (expected, reference ({})), 3 * blockSize); // the first point shows at once

    for (auto mode : { PluginMessageThread::held, PluginMessageThread::free, PluginMessageThread::heldAtTimes,
                       PluginMessageThread::held })
    {
        SCOPED_TRACE (nameOf (mode));
        const auto instance = loadHosted();
        ASSERT_NE (instance, nullptr);
        const auto rendered = renderAutomated (*instance, exportAutomation, false, mode);
        const auto first = firstDifference (expected, rendered);
        EXPECT_TRUE (buffersEqual (expected, rendered)) << "first differing block " << (first < 0 ? -1 : first / blockSize);
    }
}

TEST_P (HostedPlugin, RestoresItsStateThroughTheWrapper)
{
    const auto instance = loadHosted();
    ASSERT_NE (instance, nullptr);

    applySettings (*instance, stateA);
    QuorvexPluginHost::prepareForRender (*instance, sampleRate, blockSize, numChannels); // values reach the plug-in
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    applySettings (*instance, stateB);
    QuorvexPluginHost::prepareForRender (*instance, sampleRate, blockSize, numChannels);
    ASSERT_NE (instance->getBypassParameter()->getValue(), 0.0f);

    instance->setStateInformation (saved.getData(), (int) saved.getSize());

    // A host sees the restored values once the plug-in has run a block (LV2 reports its
    // parameters in its output messages).
    QuorvexPluginHost::prepareForRender (*instance, sampleRate, blockSize, numChannels);

    for (const auto& [id, value] : stateA)
    {
        SCOPED_TRACE (id);
        auto* parameter = QuorvexPluginHost::findParameter (*instance, id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValue(), value, 1.0e-6);
    }

    // The restored values are the ones the chain runs with, bypass included.
    EXPECT_TRUE (buffersEqual (renderInProcess (stateA), renderHosted (*instance)));
}

TEST_P (HostedPlugin, OpensAndClosesItsEditor)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display: run under xvfb-run";

    const auto instance = loadHosted();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    const auto reference = QuorvexPluginHost::createInProcess();
    const std::unique_ptr<juce::AudioProcessorEditor> referenceEditor (reference->createEditorIfNeeded());
    ASSERT_NE (referenceEditor, nullptr);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        juce::DocumentWindow window ("Hosted editor test", juce::Colours::black, 0, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        QuorvexPluginHost::pumpMessages (1000);

        EXPECT_TRUE (editor->isShowing());
        EXPECT_EQ (editor->getWidth(), referenceEditor->getWidth());
        EXPECT_EQ (editor->getHeight(), referenceEditor->getHeight());
        EXPECT_EQ (instance->getActiveEditor(), editor.get());

        window.clearContentComponent();
        editor.reset();
        QuorvexPluginHost::pumpMessages (250);
    }

    EXPECT_EQ (instance->getActiveEditor(), nullptr);

    // The plug-in still renders as before once its view has come and gone.
    EXPECT_TRUE (buffersEqual (renderInProcess ({}), renderHosted (*instance)));
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (vst3, lv2),
                          [] (const auto& info) { return std::string (info.param.name); });
