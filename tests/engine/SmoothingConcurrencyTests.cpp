// The message thread's parameter changes and asynchronous updates run against
// processBlock on a rendering thread. Built with ThreadSanitizer these tests also prove
// the hand-over free of data races (scripts/test.sh: build-tsan, ctest -R Concurrency).

#include "EngineTestHelpers.h"
#include "MessageLoopSupport.h"
#include "cmn_LevelRange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using quorvex_test::EngineHarness;
using quorvex_test::startHostSavingAndRestoring;

namespace
{
using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// What the output level stage makes of a block of ones, given the smoothed value as the
// block starts (the same steps as juce::SmoothedValue::applyGain).
void modelBlock (Smoothed& gain, float* out, int numSamples)
{
    if (gain.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = 1.0f * gain.getNextValue();
    }
    else
    {
        const auto target = gain.getTargetValue();

        for (int i = 0; i < numSamples; ++i)
            out[i] = target == 0.0f ? 0.0f : 1.0f * target;
    }
}
// Renders the input through the processor in `buffer` and counts the samples that are not
// finite or louder than the chain can make them.
int renderCountingBadSamples (EngineHarness& h, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, input, c, 0, buffer.getNumSamples());

    h.processor.processBlock (buffer, midi);
    int bad = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)) || std::abs (buffer.getSample (c, i)) > 4.0f)
                ++bad;

    return bad;
}
} // namespace

// Every block the audio thread renders must be exactly what a whole smoothed value gives
// when, at the start of that block, it either keeps going or takes one of the targets the
// message thread published: every gain applied is a published target or on a linear ramp
// from the previous gain to one. A torn hand-over (a target without its step, a half-reset
// ramp) makes some block match no such choice.
TEST (SmoothingConcurrency, RenderedGainsAreOnlyPublishedTargetsOrWholeRampsToThem)
{
    constexpr double sampleRate = 48000.0;
    constexpr int rampLength = 2400;
    constexpr int blockSize = 32;
    constexpr int numBlocks = 3000;

    const float positions[] = { 0.2f, 0.35f, 0.5f, 0.62f, 0.81f, 0.9f, 1.0f, 0.0f };

    EngineHarness h;
    h.set ("bypass", 1.0f); // only the level stages act on the signal
    h.prepare (sampleRate, blockSize);

    {
        // The audio runs before the first change, so every change ramps.
        auto first = quorvex_test::makeConstant (2, blockSize, 1.0f);
        h.process (first);
    }

    std::vector<float> rendered ((size_t) (numBlocks * blockSize));
    std::atomic<bool> audioDone { false };
    std::atomic<int> channelMismatches { 0 };
    std::atomic<int> changes { 0 }, blocksRendered { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto* blend = h.processor.valueTreeState.getParameter ("blend");

        for (int b = 0; b < numBlocks; ++b)
        {
            // The two threads are loosely paced, about one change every four blocks, so that
            // changes land between and during blocks whatever the scheduler does.
            while (changes.load() < b / 4)
                std::this_thread::yield();

            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);

            h.processor.processBlock (buffer, midi);

            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize, rendered.begin() + b * blockSize);

            if (! quorvex_test::bitIdentical (buffer, 0, buffer, 1))
                ++channelMismatches;

            // Host automation arrives on the audio thread too.
            if (b % 40 == 0)
                blend->setValueNotifyingHost ((float) ((b / 40) % 2));

            blocksRendered = b + 1;
        }

        audioDone = true;
    });

    auto* outLevel = h.processor.valueTreeState.getParameter ("out_level");

    while (! audioDone)
    {
        if (changes.load() > blocksRendered.load() / 4 + 1)
        {
            std::this_thread::yield();
            continue;
        }

        const auto n = changes.load();
        outLevel->setValueNotifyingHost (positions[(size_t) n % std::size (positions)]);

        if (n % 64 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        else
            h.deliverParameterChanges();

        changes = n + 1;
    }

    audio.join();
    h.deliverParameterChanges();

    EXPECT_EQ (channelMismatches.load(), 0);
    ASSERT_GE (changes.load(), (numBlocks - 1) / 4);

    // Replay against a model of the smoothed value.
    std::vector<float> targets { 1.0f };

    for (auto p : positions)
        targets.push_back (cmn::levelPositionToGain (p));

    Smoothed model;
    model.reset (rampLength);
    model.setCurrentAndTargetValue (1.0f);

    int rampsStarted = 0;
    float expected[blockSize];

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto* actual = rendered.data() + b * blockSize;
        bool matched = false;

        for (int choice = -1; choice < (int) targets.size() && ! matched; ++choice)
        {
            auto candidate = model;

            if (choice >= 0)
            {
                if (targets[(size_t) choice] == model.getTargetValue())
                    continue;

                candidate.setTargetValue (targets[(size_t) choice]);
            }

            modelBlock (candidate, expected, blockSize);

            if (std::memcmp (expected, actual, sizeof (expected)) == 0)
            {
                matched = true;
                rampsStarted += choice >= 0 ? 1 : 0;
                model = candidate;
            }
        }

        ASSERT_TRUE (matched) << "block " << b << " starting " << actual[0] << " (model at " << model.getCurrentValue()
                              << " heading for " << model.getTargetValue() << ")";
    }

    EXPECT_GT (rampsStarted, numBlocks / 16);
}

// Preset loads (snapshots) and host state restores on the message thread while the
// chain renders: nothing races, and the output stays finite and bounded.
TEST (StateConcurrency, SnapshotLoadsAndStateRestoresWhileRendering)
{
    EngineHarness h;
    h.prepare (48000.0, 64);

    juce::XmlElement loud ("Quorvex"), quiet ("Quorvex");
    h.processor.saveStateToXml (quiet);
    h.set ("drive", 100.0f);
    h.set ("overdrive", 100.0f);
    h.set ("presence", 90.0f);
    h.processor.saveStateToXml (loud);

    juce::MemoryBlock stateBlock;
    h.processor.getStateInformation (stateBlock);

    std::atomic<bool> audioDone { false };
    std::atomic<int> badSamples { 0 };

    std::thread audio ([&] {
        auto input = quorvex_test::makeNoise (2, 64, 0.8f, 77);
        juce::AudioBuffer<float> buffer (2, 64);

        for (int b = 0; b < 1500; ++b)
        {
            badSamples += renderCountingBadSamples (h, input, buffer);
        }

        audioDone = true;
    });

    int round = 0;

    while (! audioDone)
    {
        switch (round++ % 4)
        {
            case 0: h.processor.loadStateFromXml (loud); break;
            case 1: h.processor.loadStateFromXml (quiet); break;
            case 2: h.processor.setStateInformation (stateBlock.getData(), (int) stateBlock.getSize()); break;
            default: h.processor.getStateInformation (stateBlock); break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    audio.join();

    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_GT (round, 10);
}

// A host saving and restoring its project on a thread of its own while the preset
// manager switches the current preset on the message thread: the uid string is never
// read while it is being replaced, and every saved uid is one that was set whole.
TEST (StateConcurrency, PresetUidSurvivesHostSavesAndRestoresOnAnotherThread)
{
    EngineHarness h;
    const juce::StringArray uids { "{11111111-1111-1111-1111-111111111111}", "{22222222-2222-2222-2222-222222222222}",
                                   juce::String (cmn::builtInDefaultPresetGuid) };
    std::atomic<bool> hostDone { false };
    std::atomic<int> foreignUids { 0 };

    auto host = startHostSavingAndRestoring (h.processor, hostDone, [&] (const juce::XmlElement& other) {
        if (! uids.contains (other.getStringAttribute ("preset_uid")))
            ++foreignUids;
    });

    for (int i = 0; ! hostDone; ++i)
    {
        h.processor.setPresetGuid (uids[i % 2]);
        EXPECT_TRUE (uids.contains (h.processor.getPresetGuid()));
    }

    host.join();
    EXPECT_EQ (foreignUids.load(), 0);
}

namespace
{
// Pairs the editor writes together; a pair read back must be one of them, never halves of two.
constexpr std::pair<int, int> editorSizes[] = { { 800, 500 }, { 1234, 777 }, { 640, 400 }, { 1920, 1080 } };
const juce::Point<float> panelPositions[] = { { 0.5f, 0.0f }, { 0.125f, 0.875f }, { 0.75f, 0.25f }, { 1.0f, 1.0f } };

bool isWrittenSize (int width, int height)
{
    return std::find (std::begin (editorSizes), std::end (editorSizes), std::pair { width, height }) != std::end (editorSizes)
           || (width == -1 && height == -1);
}

bool isWrittenPosition (juce::Point<float> p)
{
    return std::find (std::begin (panelPositions), std::end (panelPositions), p) != std::end (panelPositions);
}

juce::MemoryBlock stateBlockWith (EngineHarness& h, int index)
{
    h.processor.setEditorSize (editorSizes[index].first, editorSizes[index].second);
    h.processor.setControlPanelPosition (panelPositions[index]);
    juce::MemoryBlock block;
    h.processor.getStateInformation (block);
    return block;
}
} // namespace

// A host saves and restores the state on a thread of its own while the audio renders and the
// message thread does what the editor does: it stores its size and the control panel's
// position, moves parameters into the undo history, and clears the undo history when a
// restore hands that over (a restore off the message thread sets the parameters at once;
// only the clearing waits for the message thread).
// Every stored pair read back is one that was written whole, and the output stays bounded.
TEST (StateConcurrency, HostSavesAndRestoresWhileTheEditorWritesAndTheAudioRenders)
{
    EngineHarness source;
    std::vector<juce::MemoryBlock> blocks;

    for (int i = 0; i < (int) std::size (editorSizes); ++i)
    {
        source.set ("out_level", 0.3f + 0.2f * (float) i);
        source.set ("drive", 20.0f * (float) i);
        blocks.push_back (stateBlockWith (source, i));
    }

    EngineHarness h;
    h.prepare (48000.0, 64);

    std::atomic<bool> stop { false };
    std::atomic<int> badSamples { 0 }, tornPairs { 0 }, restores { 0 };

    std::thread audio ([&] {
        auto input = quorvex_test::makeNoise (2, 64, 0.8f, 78);
        juce::AudioBuffer<float> buffer (2, 64);

        while (! stop)
        {
            badSamples += renderCountingBadSamples (h, input, buffer);
        }
    });

    std::thread host ([&] {
        juce::MemoryBlock saved;

        for (int i = 0; i < 300; ++i)
        {
            if (i % 2 == 0)
            {
                const auto& block = blocks[(size_t) (i / 2) % blocks.size()];
                h.processor.setStateInformation (block.getData(), (int) block.getSize());
                ++restores;
            }
            else
            {
                h.processor.getStateInformation (saved);

                if (auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
                    if (auto* other = xml->getChildByName ("otherState"))
                        if (! isWrittenSize (other->getIntAttribute ("wnd.x"), other->getIntAttribute ("wnd.y"))
                            || ! isWrittenPosition ({ (float) other->getDoubleAttribute ("ctrl.x"),
                                                      (float) other->getDoubleAttribute ("ctrl.y") }))
                            ++tornPairs;
            }

            const auto [width, height] = h.processor.getEditorSize();

            if (! isWrittenSize (width, height) || ! isWrittenPosition (h.processor.controlPanelPosition()))
                ++tornPairs;
        }

        stop = true;
    });

    auto* drive = h.processor.valueTreeState.getParameter ("drive");

    for (int n = 0; ! stop; ++n)
    {
        const auto index = n % (int) std::size (editorSizes);
        h.processor.setEditorSize (editorSizes[index].first, editorSizes[index].second);
        h.processor.setControlPanelPosition (panelPositions[index]);

        drive->setValueNotifyingHost ((float) (n % 100) / 100.0f);
        h.processor.valueTreeState.copyState(); // the move reaches the tree and the undo history

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    host.join();
    audio.join();

    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_EQ (tornPairs.load(), 0);
    EXPECT_EQ (restores.load(), 150);
}

// A restore on the host's thread leaves the undo history to the message thread, which the
// toolbar uses: it is cleared by the next asynchronous update, not from the host's thread.
// A restore on the message thread clears it at once.
TEST (StateConcurrency, RestoreOffTheMessageThreadClearsTheUndoHistoryOnTheMessageThread)
{
    EngineHarness h;
    juce::MemoryBlock block;
    h.processor.getStateInformation (block);

    auto makeUndoHistory = [&h] {
        h.processor.valueTreeState.copyState(); // the tree holds the present values first
        h.processor.undoManager.beginNewTransaction();
        h.set ("drive", h.processor.valueTreeState.getRawParameterValue ("drive")->load() == 30.0f ? 31.0f : 30.0f);
        h.processor.valueTreeState.copyState();
        ASSERT_TRUE (h.processor.undoManager.canUndo());
    };

    makeUndoHistory();
    std::thread ([&] { h.processor.setStateInformation (block.getData(), (int) block.getSize()); }).join();
    EXPECT_TRUE (h.processor.undoManager.canUndo());
    EXPECT_TRUE (h.processor.isUpdatePending());

    h.deliverParameterChanges();
    EXPECT_FALSE (h.processor.undoManager.canUndo());

    makeUndoHistory();
    h.processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

//==============================================================================
// Host automation: a value set before a block reaches that block, whichever thread sets it
// and whatever the message thread does meanwhile. Hosts set automated values between blocks
// on their audio thread or on an automation thread of their own, and an offline export
// renders blocks back to back without waiting for the message thread.
namespace
{
constexpr double automationSampleRate = 48000.0;
constexpr int automationBlockSize = 256;

// A normalised value set before the block of that number.
struct AutomationPoint
{
    int block;
    const char* id;
    float normalised;
};

using Automation = std::vector<AutomationPoint>;

// The thread that sets an automated value, between the block before it and its own block.
enum class Setter
{
    messageLoop,      // the message thread, which then runs its loop until every update it waits for has run
    messageThread,    // the message thread, whose loop does not run before the block
    automationThread, // a host's automation thread of its own
    audioThread       // the audio thread itself, between two blocks
};

const char* nameOf (Setter setter)
{
    switch (setter)
    {
        case Setter::messageLoop: return "message thread, loop run";
        case Setter::messageThread: return "message thread, loop not run";
        case Setter::automationThread: return "automation thread";
        case Setter::audioThread: return "audio thread";
    }

    return "";
}

// What the message thread does while an automation thread or the audio thread sets values.
enum class MessageThread
{
    idle, // its loop never runs during the render
    busy  // it runs its loop and posts work to it all the time
};

// Renders `numBlocks` blocks of the same noise on an audio thread of its own through a fresh,
// prepared processor; each block waits until the values set for it are in place, and each
// value is set only once the block before it has been rendered.
juce::AudioBuffer<float> renderAutomated (const Automation& automation, int numBlocks, Setter setter,
                                          MessageThread messageThread = MessageThread::idle)
{
    EngineHarness h;
    h.prepare (automationSampleRate, automationBlockSize);

    auto audio = quorvex_test::makeNoise (2, numBlocks * automationBlockSize, 0.6f, 2607);
    std::atomic<int> allowed { 0 }, rendered { 0 };

    const auto setValuesFor = [&] (int block) {
        for (const auto& point : automation)
            if (point.block == block)
                h.parameter (point.id).setValueNotifyingHost (point.normalised);
    };

    std::thread audioThread ([&] {
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            if (setter == Setter::audioThread)
            {
                setValuesFor (b);
            }
            else
            {
                while (allowed.load() <= b)
                    std::this_thread::yield();
            }

            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, b * automationBlockSize, automationBlockSize);
            h.processor.processBlock (block, midi);
            rendered = b + 1;
        }
    });

    const auto driveBlocks = [&] {
        for (int b = 0; b < numBlocks; ++b)
        {
            while (rendered.load() < b)
                std::this_thread::yield();

            setValuesFor (b);

            if (setter == Setter::messageLoop)
            {
                EXPECT_TRUE (quorvex_test::pumpUntil ([&] { return ! h.processor.isUpdatePending(); }));
            }

            allowed = b + 1;
        }
    };

    const auto keepMessageThread = [&] {
        if (messageThread == MessageThread::idle)
            return;

        while (rendered.load() < numBlocks)
        {
            juce::MessageManager::callAsync ([] {});
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    };

    switch (setter)
    {
        case Setter::messageLoop:
        case Setter::messageThread:
            driveBlocks();
            break;

        case Setter::automationThread:
        {
            std::thread automationThread (driveBlocks);
            keepMessageThread();
            automationThread.join();
            break;
        }

        case Setter::audioThread:
            keepMessageThread();
            break;
    }

    audioThread.join();
    return audio;
}

bool blocksIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int block)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c, block * automationBlockSize), b.getReadPointer (c, block * automationBlockSize),
                         sizeof (float) * automationBlockSize)
            != 0)
            return false;

    return true;
}

// The first block that differs, or -1.
int firstDifferingBlock (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numBlocks)
{
    for (int block = 0; block < numBlocks; ++block)
        if (! blocksIdentical (a, b, block))
            return block;

    return -1;
}
} // namespace

// A value set on any thread with no message loop running between two blocks reaches the
// second block, and the render is exactly the one of the same value brought in through the
// message loop: the same ramp from the same block on. Each value changes the very block it is
// set for (the comparison is not between renders that the change leaves alone).
TEST (SmoothingConcurrency, AValueSetBeforeABlockOnAnyThreadReachesThatBlock)
{
    constexpr int changeBlock = 3;
    constexpr int numBlocks = 16; // the 2400-sample ramp ends inside the render

    const std::pair<const char*, float> changes[] = {
        { "in_level", 0.5f }, { "out_level", 0.3f }, { "bypass", 1.0f }, { "drive", 0.9f },
        { "blend", 0.3f },    { "bass", 0.9f },      { "middle", 0.1f }, { "treble", 0.9f },
        { "presence", 0.7f }, { "overdrive", 0.1f }, { "level", 0.9f },
    };

    const auto unchanged = renderAutomated ({}, numBlocks, Setter::messageLoop);

    for (const auto& [id, normalised] : changes)
    {
        const Automation automation { { changeBlock, id, normalised } };
        const auto throughTheLoop = renderAutomated (automation, numBlocks, Setter::messageLoop);
        ASSERT_EQ (firstDifferingBlock (unchanged, throughTheLoop, numBlocks), changeBlock) << id;

        for (auto setter : { Setter::messageThread, Setter::automationThread, Setter::audioThread })
        {
            const auto rendered = renderAutomated (automation, numBlocks, setter);
            EXPECT_EQ (firstDifferingBlock (throughTheLoop, rendered, numBlocks), -1)
                << id << " set on the " << nameOf (setter) << " (first block of the change: " << changeBlock
                << ", first block that changed: " << firstDifferingBlock (unchanged, rendered, numBlocks) << ")";
        }
    }
}

// An automated render (every parameter moved at fixed blocks, some again while their ramps
// still run, several in one block) is the same run after run whichever thread sets the values
// and whatever the message thread does meanwhile, and it is the render of the same values
// brought in through the message loop.
TEST (SmoothingConcurrency, AnAutomatedRenderIsTheSameWhateverTheMessageThreadDoes)
{
    constexpr int numBlocks = 60;
    const Automation automation {
        { 2, "out_level", 0.4f },  { 2, "drive", 0.85f },   { 3, "out_level", 0.9f }, { 5, "in_level", 0.95f },
        { 7, "treble", 0.2f },     { 7, "bass", 0.8f },     { 7, "middle", 0.35f },   { 9, "presence", 0.6f },
        { 12, "overdrive", 0.9f }, { 12, "blend", 0.4f },   { 15, "level", 0.3f },    { 16, "level", 0.7f },
        { 20, "bypass", 1.0f },    { 23, "bypass", 0.0f },  { 24, "drive", 0.1f },    { 30, "in_level", 0.3f },
        { 31, "out_level", 0.2f }, { 40, "treble", 0.95f }, { 41, "blend", 1.0f },    { 50, "overdrive", 0.0f },
    };

    const auto throughTheLoop = renderAutomated (automation, numBlocks, Setter::messageLoop);
    ASSERT_NE (firstDifferingBlock (throughTheLoop, renderAutomated ({}, numBlocks, Setter::messageLoop), numBlocks), -1);

    for (int run = 0; run < 3; ++run)
    {
        for (auto setter : { Setter::automationThread, Setter::audioThread })
        {
            for (auto messageThread : { MessageThread::idle, MessageThread::busy })
            {
                const auto rendered = renderAutomated (automation, numBlocks, setter, messageThread);
                EXPECT_EQ (firstDifferingBlock (throughTheLoop, rendered, numBlocks), -1)
                    << "run " << run << ", set on the " << nameOf (setter) << ", message thread "
                    << (messageThread == MessageThread::idle ? "idle" : "busy");
            }
        }
    }
}
