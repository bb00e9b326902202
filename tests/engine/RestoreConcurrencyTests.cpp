// A host restores its project on a thread of its own (the LV2 and VST3 wrappers on Linux run
// their own message thread) while the message thread runs what it always runs: the parameter
// tree's timer, which flushes parameter values into the tree through the undo manager, the
// asynchronous update, which clears the undo history a restore hands over, and the editor's
// and the presets' parameter changes, which publish smoothing targets. Built with ThreadSanitizer these
// tests also prove the hand-over free of data races (ctest -R Concurrency).

#include "EngineTestHelpers.h"
#include "MessageLoopSupport.h"
#include "cmn_LevelRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

using quorvex_test::EngineHarness;
using quorvex_test::startHostSavingAndRestoring;
using quorvex_test::pumpUntil;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

float raw (cmn::PluginProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

// A project saved with a few parameters away from their defaults: its state block and its
// parameter snapshot (what the preset manager compares to mark the preset changed).
struct SavedProject
{
    SavedProject (std::initializer_list<std::pair<const char*, float>> settings)
    {
        EngineHarness source;

        for (const auto& [id, value] : settings)
            source.set (id, value);

        block = stateOf (source.processor);
        source.processor.saveStateToXml (snapshot);

        for (auto* p : source.processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                values[withId->paramID] = raw (source.processor, withId->paramID);
    }

    juce::MemoryBlock block;
    juce::XmlElement snapshot { "Quorvex" };
    std::map<juce::String, float> values; // every parameter, in its own range
};

// Whether the parameter tree itself (not only the parameters) holds every value of the project.
bool treeHolds (cmn::PluginProcessor& processor, const SavedProject& project)
{
    for (const auto& [id, value] : project.values)
        if ((float) processor.valueTreeState.state.getChildWithProperty ("id", id).getProperty ("value") != value)
            return false;

    return true;
}
} // namespace

//==============================================================================
// After a restore on either thread, once the message loop has run the tree's timer (which
// writes the restored values into the tree through the undo manager) and the asynchronous
// update, the undo history is empty: the toolbar's Undo and Redo have nothing to do, Save
// has no edits to store, and an Undo changes nothing.
TEST (RestoreConcurrency, UndoHistoryStaysEmptyAfterTheTreesTimerHasRun)
{
    const SavedProject project { { "drive", 81.0f }, { "bass", 20.0f }, { "in_level", 0.3f } };

    for (const auto onHostThread : { true, false })
    {
        SCOPED_TRACE (onHostThread ? "restored on the host's thread" : "restored on the message thread");
        EngineHarness h;

        // Edits made before the project is reopened, some of them still pending for the tree.
        h.set ("treble", 70.0f);
        h.processor.valueTreeState.copyState();
        h.set ("middle", 30.0f);
        ASSERT_TRUE (h.processor.undoManager.canUndo());

        if (onHostThread)
            std::thread ([&] { restore (h.processor, project.block); }).join();
        else
            restore (h.processor, project.block);

        // Only the tree's timer or the update that the restore asked for puts the values into
        // the tree; neither is called here, the message loop runs them.
        ASSERT_TRUE (pumpUntil ([&] { return treeHolds (h.processor, project) && ! h.processor.isUpdatePending(); }));

        // The timer runs at least every 500 ms: an entry it records shows up within this window.
        EXPECT_FALSE (pumpUntil ([&] { return h.processor.undoManager.canUndo() || h.processor.undoManager.canRedo(); },
                                 1500));

        EXPECT_TRUE (h.processor.isStateEqual (project.snapshot));

        h.processor.undoManager.undo();
        quorvex_test::pumpUntil ([&] { return ! h.processor.isUpdatePending(); });
        EXPECT_TRUE (h.processor.isStateEqual (project.snapshot));

        for (const auto& [id, value] : project.values)
            EXPECT_EQ (raw (h.processor, id), value) << id;
    }
}

// A restore whose block has only the parameter element (no "otherState") clears the history
// as well, and the clearing comes after every restored value is in the tree.
TEST (RestoreConcurrency, RestoreWithoutOtherStateAlsoLeavesNoUndoHistory)
{
    const SavedProject project { { "drive", 64.0f }, { "out_level", 0.4f } };
    const auto full = juce::AudioProcessor::getXmlFromBinary (project.block.getData(), (int) project.block.getSize());
    ASSERT_NE (full, nullptr);

    juce::XmlElement paramsOnly ("state");
    paramsOnly.addChildElement (new juce::XmlElement (*full->getFirstChildElement()));
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (paramsOnly, block);

    EngineHarness h;
    h.set ("treble", 70.0f);
    h.processor.valueTreeState.copyState();
    ASSERT_TRUE (h.processor.undoManager.canUndo());

    std::thread ([&] { restore (h.processor, block); }).join();

    ASSERT_TRUE (pumpUntil ([&] { return treeHolds (h.processor, project) && ! h.processor.isUpdatePending(); }));
    EXPECT_FALSE (pumpUntil ([&] { return h.processor.undoManager.canUndo(); }, 1500));
}

//==============================================================================
// A publish reads a raw value, maps it and publishes the target; a preset load on the message
// thread publishes every present value once its values are set. A restore on the host's thread
// that writes and publishes in between must not be undone by that late publish: a published
// target is never replaced by one read before it.
namespace
{
// Pauses the message thread's publish of one parameter between the raw value's read and the
// publish of its target (the mapping runs there), until the test lets it go on.
class PausingProcessor final : public QuorvexProcessor
{
public:
    float updateParamSmoothedValue (const juce::String& paramID, float value) override
    {
        if (paramID == pausedId && juce::MessageManager::existsAndIsCurrentThread() && armed.exchange (false))
        {
            paused.signal();
            resume.wait (quorvex_test::generousDeadlineMs);
        }

        return QuorvexProcessor::updateParamSmoothedValue (paramID, value);
    }

    juce::String pausedId;
    std::atomic<bool> armed { false };
    juce::WaitableEvent paused, resume;
};
} // namespace

// The message thread loads a preset that leaves the parameters as they are (so it publishes
// their present values, read before the host's restore) while the host restores a project.
// The targets after both are the restored values, and the first block after the prepare
// starts at them.
TEST (RestoreConcurrency, PublishReadBeforeARestoreNeverOverwritesItsTargets)
{
    const SavedProject project { { "drive", 81.0f }, { "bass", 20.0f }, { "out_level", 0.3f } };

    for (const auto* pausedId : { "drive", "out_level" })
    {
        SCOPED_TRACE (juce::String ("publish paused at ") + pausedId);
        PausingProcessor processor;
        juce::XmlElement present ("Quorvex");
        processor.saveStateToXml (present);
        processor.loadStateFromXml (present); // every parameter has told its listeners once

        processor.pausedId = pausedId;
        processor.armed = true;

        std::thread host ([&] {
            if (processor.paused.wait (quorvex_test::generousDeadlineMs))
                restore (processor, project.block);

            processor.resume.signal();
        });

        processor.loadStateFromXml (present); // pauses at the id while the host restores
        host.join();
        ASSERT_FALSE (processor.armed.load()); // the publish did pause

        for (const auto& [id, value] : project.values)
            EXPECT_EQ (processor.smoothedValues.at (id).getPublishedTarget(), processor.updateParamSmoothedValue (id, value))
                << id;

        processor.prepareToPlay (44100.0, 512);
        auto block = quorvex_test::makeConstant (2, 512, 0.0f);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);

        EXPECT_EQ (processor.smoothedValues.at ("drive").value.getCurrentValue(), 81.0f);
        EXPECT_FALSE (processor.smoothedValues.at ("drive").value.isSmoothing());
        EXPECT_EQ (processor.smoothedValues.at ("out_level").value.getCurrentValue(), cmn::levelPositionToGain (0.3f));
    }
}

// The same race left to the scheduler: restores of two projects in turn on the host's thread
// while the message thread loads a preset that keeps the present values as fast as it can. The
// message thread's mapping of a raw value takes a few microseconds (as a heavier product's
// might), so that the host's writes often land between a read and its publish. Once both are
// quiet, every published target is the one of the parameter's present value.
namespace
{
class SlowMappingProcessor final : public QuorvexProcessor
{
public:
    float updateParamSmoothedValue (const juce::String& paramID, float value) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            const auto until = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (mappingSeconds);

            while (juce::Time::getHighResolutionTicks() < until)
                std::this_thread::yield();
        }

        return QuorvexProcessor::updateParamSmoothedValue (paramID, value);
    }

    static constexpr double mappingSeconds = 5.0e-6;
};
} // namespace

TEST (RestoreConcurrency, RestoresBesidePublishesOnTheMessageThreadLeaveThePresentValuesTargets)
{
    const SavedProject projects[] = { { { "drive", 81.0f }, { "bass", 20.0f }, { "out_level", 0.3f }, { "level", 12.0f } },
                                      { { "drive", 7.0f }, { "treble", 90.0f }, { "in_level", 0.9f }, { "blend", 33.0f } } };
    constexpr int rounds = 2000;

    SlowMappingProcessor processor;
    const juce::XmlElement keepPresentValues ("Quorvex"); // no attribute: each parameter keeps its value
    std::atomic<int> restoresStarted { 0 }, restoresDone { 0 };
    std::atomic<bool> checked { true };
    int staleRounds = 0;

    std::thread host ([&] {
        for (int round = 0; round < rounds; ++round)
        {
            while (! checked.exchange (false))
                std::this_thread::yield();

            restoresStarted = round + 1;
            restore (processor, projects[round % 2].block);
            restoresDone = round + 1;
        }
    });

    for (int round = 0; round < rounds; ++round)
    {
        while (restoresStarted.load() <= round)
            std::this_thread::yield();

        while (restoresDone.load() <= round)
            processor.loadStateFromXml (keepPresentValues);

        bool stale = false;

        for (auto& [id, smoothed] : processor.smoothedValues)
            stale = stale || smoothed.getPublishedTarget() != processor.updateParamSmoothedValue (id, raw (processor, id));

        staleRounds += stale ? 1 : 0;
        checked = true;
    }

    host.join();
    EXPECT_EQ (staleRounds, 0) << "of " << rounds << " rounds";
}

// A host saving and restoring its project on a thread of its own while the preset manager
// switches the current preset on the message thread: the uid and the file of the current
// preset stay one pair, in the processor and in every block, never the uid of one preset with
// the file of another (a later Save would write into the wrong file).
TEST (RestoreConcurrency, CurrentPresetUidAndFileStayOnePair)
{
    EngineHarness h;
    using Pair = std::pair<juce::String, juce::String>;
    const std::vector<Pair> pairs { { "{11111111-1111-1111-1111-111111111111}", "User/Grind.qvrx_preset" },
                                    { "{22222222-2222-2222-2222-222222222222}", "User/Grind copy.qvrx_preset" },
                                    { cmn::builtInDefaultPresetGuid, {} } };
    const auto isSetPair = [&pairs] (const Pair& p) { return std::find (pairs.begin(), pairs.end(), p) != pairs.end(); };

    std::atomic<bool> hostDone { false };
    std::atomic<int> mixedBlocks { 0 }, blocksRead { 0 };

    auto host = startHostSavingAndRestoring (h.processor, hostDone, [&] (const juce::XmlElement& other) {
        ++blocksRead;

        if (! isSetPair ({ other.getStringAttribute ("preset_uid"), other.getStringAttribute ("preset_file") }))
            ++mixedBlocks;
    });

    int mixedReads = 0;

    for (int i = 0; ! hostDone; ++i)
    {
        const auto& [uid, file] = pairs[(size_t) i % pairs.size()];
        h.processor.setCurrentPreset (uid, file);
        const auto current = h.processor.getCurrentPreset();

        if (! isSetPair ({ current.guid, current.file }))
            ++mixedReads;
    }

    host.join();
    EXPECT_EQ (blocksRead.load(), 400);
    EXPECT_EQ (mixedBlocks.load(), 0);
    EXPECT_EQ (mixedReads, 0);
}
