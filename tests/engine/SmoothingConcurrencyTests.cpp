// The message thread's parameter changes and asynchronous updates run against
// processBlock on a rendering thread. Built with ThreadSanitizer these tests also prove
// the hand-over free of data races (scripts/test.sh: build-tsan, ctest -R Concurrency).

#include "EngineTestHelpers.h"
#include "cmn_LevelRange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using quorvex_test::EngineHarness;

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

    std::thread host ([&] {
        juce::MemoryBlock block;

        for (int i = 0; i < 400; ++i)
        {
            h.processor.getStateInformation (block);

            if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
                if (auto* other = xml->getChildByName ("otherState"))
                    if (! uids.contains (other->getStringAttribute ("preset_uid")))
                        ++foreignUids;

            if (i % 3 == 0)
                h.processor.setStateInformation (block.getData(), (int) block.getSize());
        }

        hostDone = true;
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
