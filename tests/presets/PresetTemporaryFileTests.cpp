// Preset writes on the real file system: each writer its own temporary file, created where no
// other writer can be using it, under a name that no scan lists, and never left behind.
#include "PresetTestSupport.h"
#include "ForkedChild.h"

#include <sys/inotify.h>

using namespace presets_test;
using namespace quorvex_test;
using Manager = cmn::PluginPresetManager;

namespace
{
// Two user presets, "A" and "B", side by side in "User".
class PresetTemporaryFileTest : public ManagerFixture
{
protected:
    juce::File folder() const { return home.presetsFolder(); }
    juce::File userFile (const juce::String& name) const { return folder().getChildFile ("User/" + name + ".qvrx_preset"); }

    void SetUp() override
    {
        writePresetFile (userFile ("A"), uidFor (1), "A", allParameters ({ { "drive", 0.1 } }));
        writePresetFile (userFile ("B"), uidFor (2), "B", allParameters ({ { "drive", 0.2 } }));
    }

    // Every entry under the preset folder, hidden ones included, relative to it.
    juce::StringArray everythingInTheFolder() const
    {
        return everythingUnder (folder(), false);
    }
};

// What a save, stepping through its own preset's values, found in its file right after it
// reported success.
struct SaverCounts
{
    int saves = 0, failed = 0, foreign = 0;

    juce::String describe() const
    {
        return juce::String (saves) + " saves, " + juce::String (failed) + " failed, " + juce::String (foreign)
               + " left another preset in the file";
    }
};

SaverCounts saveRepeatedly (Manager& manager, cmn::PluginProcessor& processor, int saves)
{
    Manager::PresetInfo mine;

    if (! manager.findCurrentPresetInfo (mine))
        return { 0, saves, 0 };

    SaverCounts counts;

    for (int i = 0; i < saves; ++i)
    {
        auto* driveParameter = parameter (processor, "drive");
        driveParameter->setValueNotifyingHost ((float) (i % 97) / 97.0f);
        const auto drive = driveParameter->getValue();
        ++counts.saves;

        if (! manager.saveCurrentPreset())
        {
            ++counts.failed;
            continue;
        }

        const auto stored = juce::XmlDocument::parse (mine.file);

        if (stored == nullptr || stored->getStringAttribute ("uid") != mine.guid
            || stored->getStringAttribute ("preset_name") != mine.name
            || std::abs (stored->getDoubleAttribute ("drive") - drive) > 1.0e-6)
            ++counts.foreign;
    }

    return counts;
}

// The names that appear in watched folders: every file created (a new file or a hard link) or
// renamed into them, or only those of the kinds asked for.
class FolderWatch
{
public:
    explicit FolderWatch (const juce::Array<juce::File>& folders, uint32_t appearances = IN_CREATE | IN_MOVED_TO)
        : descriptor (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const auto& folder : folders)
            watched[::inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), appearances)] = folder;
    }

    ~FolderWatch() { ::close (descriptor); }

    bool isWatching() const { return descriptor >= 0 && watched.count (-1) == 0; }

    // The files named since the last call, in the order they appeared.
    juce::Array<juce::File> takeNamesSeen()
    {
        juce::Array<juce::File> seen;
        alignas (inotify_event) char buffer[16384];

        for (ssize_t got; (got = ::read (descriptor, buffer, sizeof (buffer))) > 0;)
        {
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);

                if (event->len > 0)
                    seen.addIfNotAlreadyThere (watched[event->wd].getChildFile (juce::String::fromUTF8 (event->name)));

                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        }

        return seen;
    }

private:
    int descriptor;
    std::map<int, juce::File> watched;
};
} // namespace

// Two instances in separate processes (two hosts, a host and the stand-alone app) save their
// own presets at the same moments: every save that reports success has put its own preset,
// with the values just saved, into its own file, and none fails for the other's sake.
TEST_F (PresetTemporaryFileTest, TwoProcessesSavingAtOnceEachFindTheirOwnPresetInTheirFile)
{
    constexpr int savesPerProcess = 1500;
    QuorvexProcessor processorB;
    auto managerA = makeManager();
    Manager managerB (processorB, presetsPath, nullptr);
    ASSERT_TRUE (managerA->loadPresetState (managerA->lastItemId - 1) && managerB.loadPresetState (managerB.lastItemId));
    ASSERT_NE (processor.presetGuid, processorB.presetGuid);

    StartGate gate;
    const auto saver = [&gate] (Manager& manager, cmn::PluginProcessor& p)
    {
        return [&gate, &manager, &p]
        {
            gate.waitInChild();
            return saveRepeatedly (manager, p, savesPerProcess).describe();
        };
    };

    ForkedChild first (saver (*managerA, processor), { gate.childDescriptor() });
    ForkedChild second (saver (managerB, processorB), { gate.childDescriptor() });
    gate.open();
    const auto outcomes = std::make_pair (first.wait(), second.wait());

    const auto expected = juce::String (savesPerProcess) + " saves, 0 failed, 0 left another preset in the file";

    for (const auto& outcome : { outcomes.first, outcomes.second })
    {
        EXPECT_TRUE (outcome.exitedNormally);
        EXPECT_EQ (outcome.report, expected);
    }

    EXPECT_EQ (everythingInTheFolder(), juce::StringArray ({ "User", "User/A.qvrx_preset", "User/B.qvrx_preset" }))
        << "nothing left beside the presets";
    EXPECT_TRUE (alerts.errors.isEmpty());
}

// Every name a save, a save as and an import create on the way, as the file system reports
// them: any that is not the preset written is gone afterwards, and a file left under it (a
// crash, a kill, a power loss between the write and the rename) is never listed as a preset.
TEST_F (PresetTemporaryFileTest, NoNameAWriteCreatesOnTheWayIsListed)
{
    const auto dropped = home.home.getChildFile ("Downloads/Dropped.qvrx_preset");
    writePresetFile (dropped, uidFor (3), "Dropped", allParameters ({ { "drive", 0.3 } }));
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPresetState (manager->lastItemId));
    Manager::PresetInfo current;
    ASSERT_TRUE (manager->findCurrentPresetInfo (current));

    FolderWatch watch ({ folder(), folder().getChildFile ("User") });
    ASSERT_TRUE (watch.isWatching());

    const struct
    {
        const char* what;
        std::function<bool()> write;
        juce::File written;
    } writes[] = {
        { "save", [&] { parameter (processor, "drive")->setValueNotifyingHost (0.7f); return manager->saveCurrentPreset(); },
          current.file },
        { "save as", [&] { manager->saveCurrentPresetAs ("Fresh", nullptr); return userFile ("Fresh").existsAsFile(); },
          userFile ("Fresh") },
        { "import", [&] { manager->filesDropped ({ dropped.getFullPathName() }); return userFile ("Dropped").existsAsFile(); },
          userFile ("Dropped") },
    };

    juce::Array<juce::File> onTheWay;

    for (const auto& w : writes)
    {
        SCOPED_TRACE (w.what);
        watch.takeNamesSeen();
        ASSERT_TRUE (w.write());
        auto seen = watch.takeNamesSeen();

        EXPECT_TRUE (seen.contains (w.written));
        seen.removeAllInstancesOf (w.written);
        EXPECT_FALSE (seen.isEmpty()) << "the file system reported no name but the preset's";

        for (const auto& name : seen)
        {
            EXPECT_FALSE (name.exists()) << name.getFileName() << " is left behind";
            onTheWay.add (name);
        }
    }

    EXPECT_TRUE (alerts.errors.isEmpty());

    // Each of them left behind, holding a whole preset document: the scan lists none.
    const auto listedBefore = manager->lastItemId;

    for (const auto& name : onTheWay)
        writePresetFile (name, uidFor (9), "Leftover", allParameters());

    manager->scanAllPresets();
    EXPECT_EQ (manager->lastItemId, listedBefore);
    Manager::PresetInfo leftover;
    EXPECT_FALSE (manager->findPresetInfo (uidFor (9), leftover))
        << "listed: " << leftover.file.getFileName();
}

//==============================================================================
namespace
{
constexpr int raceSteps = 60;
const juce::String placedMark { "placed " };

// What one process placed in a step of the race: the file its new preset went to and the drive
// value it saved there.
struct Placed
{
    juce::String path;
    double drive;
};

// The new preset the manager made current after a save as or an import, with the drive value
// saved or dropped: "placed path|drive", or "failed" with what the user was shown.
juce::String describePlacement (Manager& manager, const RecordingAlerts& alerts, const juce::String& expectedName,
                                bool reportedWritten, double drive)
{
    Manager::PresetInfo info;

    // The name, or the name made unique ("Race 1(1)").
    if (! reportedWritten || ! manager.findCurrentPresetInfo (info)
        || (info.name != expectedName && ! info.name.startsWith (expectedName + "(")))
        return "failed (" + (alerts.errors.isEmpty() ? juce::String() : alerts.errors.strings.getLast()) + ")";

    return placedMark + info.file.getFullPathName() + "|" + juce::String (drive, 8);
}

struct TellsResult : juce::ModalComponentManager::Callback
{
    explicit TellsResult (int& r) : result (r) {}
    void modalStateFinished (int r) override { result = r; }
    int& result;
};
} // namespace

// Two instances in separate processes save as (or import) presets of the same names at the same
// moments, each name in step, as two hosts whose users do the same would: a new preset never
// replaces another, so every preset either of them reported placed is on the disk with the
// values it saved, and both report success every time. Where the file system refuses
// renameat2 (a kernel, a network or FUSE file system without it), a hard link places the file
// as safely, and where it refuses hard links too, an exclusive claim of the name: the kernel is
// made to refuse them in the children for real.
TEST_F (PresetTemporaryFileTest, TwoProcessesPlacingPresetsOfTheSameNamesInStepReplaceNone)
{
    enum class How { saveAs, import };
    enum class Refused { none, renameat2, renameat2AndLink };

    const struct
    {
        const char* what;
        How how;
        Refused refused;
    } cases[] = {
        { "save as", How::saveAs, Refused::none },
        { "import", How::import, Refused::none },
        { "save as where renameat2 is refused", How::saveAs, Refused::renameat2 },
        { "import where renameat2 is refused", How::import, Refused::renameat2 },
        { "save as where renameat2 and link are refused", How::saveAs, Refused::renameat2AndLink },
        { "import where renameat2 and link are refused", How::import, Refused::renameat2AndLink },
    };

    const auto userFolder = folder().getChildFile ("User");
    const auto drops = home.home.getChildFile ("Downloads");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        userFolder.deleteRecursively();
        userFolder.createDirectory();

        // Each process its own dropped files: "Race n" with a drive value of its own.
        const auto driveFor = [] (int process, int step) { return (float) (process * raceSteps + step + 1) / 256.0f; };
        const auto droppedFile = [&] (int process, int step)
        { return drops.getChildFile ("p" + juce::String (process) + "_" + juce::String (step) + ".qvrx_preset"); };

        for (int process = 0; process < 2; ++process)
            for (int step = 0; step < raceSteps; ++step)
                writePresetFile (droppedFile (process, step), uidFor (1000 * (process + 1) + step), "Race " + juce::String (step),
                                 allParameters ({ { "drive", driveFor (process, step) } }));

        QuorvexProcessor processorB;
        auto managerA = makeManager();
        Manager managerB (processorB, presetsPath, nullptr);

        StartGate gate;
        StepBarrier inStep (2);
        ASSERT_TRUE (inStep.isReady());
        // A link or a claim creates the name; a rename moves it in.
        FolderWatch watch ({ userFolder }, c.refused == Refused::none ? IN_MOVED_TO : IN_CREATE);
        ASSERT_TRUE (watch.isWatching());

        const auto racer = [&] (int process, Manager& manager, cmn::PluginProcessor& p)
        {
            return [&, process]
            {
                gate.waitInChild();

                if (c.refused != Refused::none && ! refusePlacingCallsInThisProcess (c.refused == Refused::renameat2AndLink))
                    return juce::String ("the placing calls could not be refused\n");

                juce::String report;

                for (int step = 0; step < raceSteps; ++step)
                {
                    const auto name = "Race " + juce::String (step);

                    if (! inStep.arriveAndWait())
                        return report + "lost step\n";

                    if (c.how == How::saveAs)
                    {
                        parameter (p, "drive")->setValueNotifyingHost (driveFor (process, step));
                        int told = -1;
                        manager.saveCurrentPresetAs (name, new TellsResult (told));
                        report << describePlacement (manager, alerts, name, told == 1, parameter (p, "drive")->getValue())
                               << "\n";
                    }
                    else
                    {
                        manager.filesDropped ({ droppedFile (process, step).getFullPathName() });
                        report << describePlacement (manager, alerts, name, true, driveFor (process, step)) << "\n";
                    }
                }

                return report;
            };
        };

        ForkedChild first (racer (0, *managerA, processor), { gate.childDescriptor() });
        ForkedChild second (racer (1, managerB, processorB), { gate.childDescriptor() });
        gate.open();
        const ChildOutcome outcomes[] = { first.wait(), second.wait() };

        // Every placement either process reported, checked against the disk.
        int reportedPlaced = 0, failed = 0, replaced = 0;
        juce::StringArray paths;

        for (const auto& outcome : outcomes)
        {
            EXPECT_TRUE (outcome.exitedNormally);

            for (const auto& line : juce::StringArray::fromLines (outcome.report.trimEnd()))
            {
                // Only a success counts as placed: a failure's line holds the alert's "title|message".
                if (! line.startsWith (placedMark))
                {
                    ++failed;
                    ADD_FAILURE() << line;
                    continue;
                }

                ++reportedPlaced;
                const auto placement = line.substring (placedMark.length());
                const juce::File file (placement.upToFirstOccurrenceOf ("|", false, false));
                const auto drive = placement.fromFirstOccurrenceOf ("|", false, false).getDoubleValue();
                paths.addIfNotAlreadyThere (file.getFullPathName());
                const auto stored = juce::XmlDocument::parse (file);

                if (stored == nullptr || std::abs (stored->getDoubleAttribute ("drive") - drive) > 1.0e-5)
                    ++replaced;
            }
        }

        const auto summary = [] (int placed, int distinct, int lost, int notPlaced)
        {
            return juce::String (placed) + " reported placed in " + juce::String (distinct) + " files, "
                   + juce::String (lost) + " replaced by the other process's, " + juce::String (notPlaced) + " failed";
        };

        EXPECT_EQ (summary (reportedPlaced, paths.size(), replaced, failed), summary (2 * raceSteps, 2 * raceSteps, 0, 0));

        auto onDisk = userFolder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        EXPECT_EQ (onDisk.size(), 2 * raceSteps) << "nothing beside the presets";

        // The way the files were placed: renamed into place, or linked where renameat2 is refused.
        int presetNamesAppeared = 0;

        for (const auto& name : watch.takeNamesSeen())
            if (name.hasFileExtension (".qvrx_preset"))
                ++presetNamesAppeared;

        const char* const placedBy[] = { "renamed into place", "linked into place", "claimed, then renamed into place" };
        EXPECT_EQ (presetNamesAppeared, 2 * raceSteps) << placedBy[(int) c.refused];
    }
}
