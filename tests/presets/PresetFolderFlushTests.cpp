// A save is on the disk when it reports success: the preset's bytes are flushed before the
// rename, and the folder, which holds the rename itself, after it. Without the second flush a
// power loss can undo a save that was reported done.
//
// This executable defines fsync(2) itself: the writer's calls reach the definition below, which
// notes what each call flushes (and what the preset's file held at that moment) and then asks
// the kernel. Only the tests here turn the noting on.
#include "PresetTestSupport.h"

#include <climits>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;

namespace
{
struct FlushLog
{
    bool recording = false;
    bool folderFlushFails = false;
    std::function<juce::String()> probe; // what the preset's file holds now
    juce::StringArray flushes;
};

FlushLog flushLog;

juce::String pathOfDescriptor (int descriptor)
{
    char path[PATH_MAX] {};
    const auto length = ::readlink (("/proc/self/fd/" + std::to_string (descriptor)).c_str(), path, sizeof (path) - 1);
    return length > 0 ? juce::String::fromUTF8 (path, (int) length) : juce::String();
}
} // namespace

extern "C" int fsync (int descriptor)
{
    if (flushLog.recording)
    {
        struct stat info {};
        const bool isFolder = ::fstat (descriptor, &info) == 0 && S_ISDIR (info.st_mode);
        const juce::File flushed (pathOfDescriptor (descriptor));
        flushLog.flushes.add ((isFolder ? "folder " + flushed.getFileName() : juce::String ("a file"))
                              + " while the preset's file holds " + (flushLog.probe ? flushLog.probe() : juce::String()));

        if (isFolder && flushLog.folderFlushFails)
        {
            errno = EIO;
            return -1;
        }
    }

    return (int) ::syscall (SYS_fsync, descriptor);
}

namespace
{
struct Recording
{
    explicit Recording (std::function<juce::String()> probe, bool folderFlushFails = false)
    {
        flushLog = {};
        flushLog.probe = std::move (probe);
        flushLog.folderFlushFails = folderFlushFails;
        flushLog.recording = true;
    }

    ~Recording() { flushLog.recording = false; }
};

// "drive d" for a preset file's drive value, "nothing" when the file is not there.
juce::String driveIn (const juce::File& file)
{
    const auto stored = juce::XmlDocument::parse (file);
    return stored == nullptr ? juce::String ("nothing") : "drive " + juce::String (stored->getDoubleAttribute ("drive"), 2);
}

struct TellsResult : juce::ModalComponentManager::Callback
{
    explicit TellsResult (int& r) : result (r) {}
    void modalStateFinished (int r) override { result = r; }
    int& result;
};

// A user preset "Mine" (drive 0.25), loaded, and a preset file to drop (drive 0.5).
class PresetFolderFlushTest : public ManagerFixture
{
protected:
    void SetUp() override
    {
        writePresetFile (mine, uidFor (1), "Mine", allParameters ({ { "drive", 0.25 } }));
        writePresetFile (dropped, uidFor (2), "Dropped", allParameters ({ { "drive", 0.5 } }));
        manager = makeManager();
        ASSERT_TRUE (manager->loadPresetState (2));
    }

    juce::File user (const juce::String& name) const { return home.presetsFolder().getChildFile ("User/" + name + ".qvrx_preset"); }

    std::unique_ptr<Manager> manager;
    const juce::File mine { user ("Mine") };
    const juce::File dropped { home.home.getChildFile ("Downloads/Dropped.qvrx_preset") };
};
} // namespace

// Each write flushes its temporary file while the preset's file is as it was, and then, after the
// rename put the new file in place, the folder that holds it.
TEST_F (PresetFolderFlushTest, EveryWriteFlushesTheFolderAfterTheRename)
{
    const struct
    {
        const char* what;
        juce::File written;
        std::function<void()> write;
        juce::String before, after;
    } writes[] = {
        { "save", mine,
          [&] { parameter (processor, "drive")->setValueNotifyingHost (0.75f); manager->saveCurrentPreset(); },
          "drive 0.25", "drive 0.75" },
        { "save as", user ("Fresh"),
          [&] { parameter (processor, "drive")->setValueNotifyingHost (0.3f); manager->saveCurrentPresetAs ("Fresh", nullptr); },
          "nothing", "drive 0.30" },
        { "import", user ("Dropped"), [&] { manager->filesDropped ({ dropped.getFullPathName() }); }, "nothing", "drive 0.50" },
    };

    for (const auto& w : writes)
    {
        SCOPED_TRACE (w.what);
        {
            const Recording recording ([&] { return driveIn (w.written); });
            w.write();
        }

        const juce::String expected[] = { "a file while the preset's file holds " + w.before,
                                          "folder User while the preset's file holds " + w.after };
        EXPECT_EQ (flushLog.flushes, juce::StringArray (expected, 2));
        EXPECT_EQ (driveIn (w.written), w.after);
    }

    EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("; ");
}

// A folder that cannot be flushed (an I/O error) means a write may not survive a power loss: it
// is reported as failed, and the folder holds what the user is told. A new preset (save as,
// import) is removed again, so that a retry takes the same name; a save over the current file
// has its bytes in place, and the edits keep their "*" so that a later save writes them again.
TEST_F (PresetFolderFlushTest, AFolderThatCannotBeFlushedFailsTheWriteAndTheFolderSaysSo)
{
    const auto presetsFolder = home.presetsFolder();
    parameter (processor, "drive")->setValueNotifyingHost (0.75f);
    int told = -1;

    const struct
    {
        const char* what;
        std::function<void()> write;
        juce::String file;
    } writes[] = {
        { "save", [&] { EXPECT_FALSE (manager->saveCurrentPreset()); }, "Mine.qvrx_preset" },
        { "save as", [&] { manager->saveCurrentPresetAs ("Fresh", new TellsResult (told)); }, "Fresh.qvrx_preset" },
        { "import", [&] { manager->filesDropped ({ dropped.getFullPathName() }); }, "Dropped.qvrx_preset" },
    };

    const auto listingBefore = everythingUnder (presetsFolder, false);

    for (const auto& w : writes)
    {
        SCOPED_TRACE (w.what);
        alerts.errors.clear();
        {
            const Recording recording ([] { return juce::String(); }, true);
            w.write();
        }

        EXPECT_EQ (alerts.errors, juce::StringArray ("Write error!|Unable to write file '" + w.file + "'"));
        EXPECT_EQ (everythingUnder (presetsFolder, false), listingBefore);
        Manager::PresetInfo current;
        ASSERT_TRUE (manager->findCurrentPresetInfo (current));
        EXPECT_EQ (current.file, mine);
        EXPECT_TRUE (current.hasChanges);
    }

    EXPECT_EQ (told, 0);
    EXPECT_EQ (driveIn (mine), "drive 0.75") << "the save's bytes are in place";

    // Once the folder can be flushed again, the same writes take the same names.
    alerts.errors.clear();
    manager->saveCurrentPresetAs ("Fresh", new TellsResult (told));
    manager->filesDropped ({ dropped.getFullPathName() });
    auto expected = listingBefore;
    expected.addArray ({ "User/Dropped.qvrx_preset", "User/Fresh.qvrx_preset" });
    expected.sort (false);
    EXPECT_EQ (everythingUnder (presetsFolder, false), expected);
    EXPECT_EQ (told, 1);
    EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("; ");
}
