// Preset writes on the real file system: each writer its own temporary file, created where no
// other writer can be using it, under a name that no scan lists, and never left behind.
#include "PresetTestSupport.h"
#include "ForkedChild.h"

#include <sys/inotify.h>

using namespace presets_test;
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

// The names that appear in watched folders: every file created or renamed into them.
class FolderWatch
{
public:
    explicit FolderWatch (const juce::Array<juce::File>& folders) : descriptor (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const auto& folder : folders)
            watched[::inotify_add_watch (descriptor, folder.getFullPathName().toRawUTF8(), IN_CREATE | IN_MOVED_TO)] = folder;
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
