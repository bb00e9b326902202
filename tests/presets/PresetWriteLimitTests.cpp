#include "PresetTestSupport.h"
#include "ForkedChild.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace presets_test;
using namespace quorvex_test;
using Manager = cmn::PluginPresetManager;

// Writes that the file system cuts short: a child process whose files may not grow past a
// small size, with SIGXFSZ ignored, so write(2) stores part of the data and reports that part
// as written. Every save there must fail as a whole and leave the files it replaces untouched.
namespace
{
constexpr rlim_t truncatingFileSizeLimit = 100;
constexpr rlim_t roomyFileSizeLimit = 1 << 20;

// Runs `step` in a forked child under a file-size limit and returns the text it reports.
ChildOutcome runUnderFileSizeLimit (rlim_t limitBytes, const std::function<juce::String()>& step)
{
    ForkedChild child ([&]
    {
        std::signal (SIGXFSZ, SIG_IGN);

        rlimit limit {};
        ::getrlimit (RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limitBytes;

        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            ::_exit (2);

        return step();
    });

    return child.wait();
}

juce::String yesNo (bool value) { return value ? "yes" : "no"; }

struct CallbackResults : juce::ModalComponentManager::Callback
{
    explicit CallbackResults (juce::Array<int>& r) : results (r) {}
    void modalStateFinished (int result) override { results.add (result); }
    juce::Array<int>& results;
};

// A user preset "Mine", loaded and then changed: the edits not yet saved.
class PresetShortWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writePresetFile (mine, uidFor (1), "Mine", allParameters());
        writePresetFile (dropped, uidFor (2), "Dropped", allParameters ({ { "drive", 0.3 } }));
        manager = std::make_unique<Manager> (processor, presetsPath, nullptr);
        ASSERT_TRUE (manager->loadPresetState (2));
        parameter (processor, "treble")->setValueNotifyingHost (0.2f);
        ASSERT_TRUE (current().hasChanges);

        ASSERT_TRUE (mine.loadFileAsData (mineBefore));
        ASSERT_GT (mineBefore.getSize(), (size_t) truncatingFileSizeLimit) << "the limit must cut the document short";
    }

    Manager::PresetInfo current() const
    {
        Manager::PresetInfo info;
        manager->findPresetInfo (processor.presetGuid, info);
        return info;
    }

    // What the user sees after a save: the current preset, its "*" and the messages shown.
    juce::String userView() const
    {
        const auto info = current();
        return "current: " + info.name + ", changes kept: " + yesNo (info.hasChanges) + ", errors: ["
               + alerts.errors.joinIntoString ("; ") + "]";
    }

    // Every file under the preset folder but "Mine" itself: leftovers of a failed write.
    juce::StringArray filesBesideMine() const
    {
        juce::StringArray names;

        for (const auto& file : home.presetsFolder().findChildFiles (juce::File::findFiles, true))
            if (file != mine)
                names.add (file.getRelativePathFrom (home.presetsFolder()));

        return names;
    }

    void expectMineIntact()
    {
        juce::MemoryBlock now;
        ASSERT_TRUE (mine.loadFileAsData (now));
        EXPECT_TRUE (now == mineBefore) << "Mine holds " << now.getSize() << " bytes, had " << mineBefore.getSize();

        // A fresh scan still lists it, under its uid.
        Manager rescanned (processor, presetsPath, nullptr);
        Manager::PresetInfo info;
        ASSERT_TRUE (rescanned.findPresetInfo (uidFor (1), info));
        EXPECT_EQ (info.file, mine);
    }

    TemporaryHome home;
    RecordingAlerts alerts;
    QuorvexProcessor processor;
    std::unique_ptr<Manager> manager;
    const juce::File mine { home.presetsFolder().getChildFile ("User/Mine.qvrx_preset") };
    const juce::File dropped { home.home.getChildFile ("Downloads/dropped.qvrx_preset") };
    juce::MemoryBlock mineBefore;
};
} // namespace

TEST_F (PresetShortWriteTest, SaveCutShortKeepsThePresetFileAndTheEditsAndSaysSo)
{
    const auto outcome = runUnderFileSizeLimit (truncatingFileSizeLimit, [this]
                                                {
                                                    const bool saved = manager->saveCurrentPreset();
                                                    return "saved: " + yesNo (saved) + ", " + userView();
                                                });

    EXPECT_TRUE (outcome.exitedNormally);
    EXPECT_EQ (outcome.report, "saved: no, current: Mine, changes kept: yes, "
                               "errors: [Write error!|Unable to write file 'Mine.qvrx_preset']");
    expectMineIntact();
    EXPECT_EQ (filesBesideMine(), juce::StringArray()) << "no temporary file is left behind";

    // The same save with room to write succeeds: the limit, nothing else, made it fail.
    const auto roomy = runUnderFileSizeLimit (roomyFileSizeLimit, [this]
                                              {
                                                  const bool saved = manager->saveCurrentPreset();
                                                  return "saved: " + yesNo (saved) + ", " + userView();
                                              });
    EXPECT_EQ (roomy.report, "saved: yes, current: Mine, changes kept: no, errors: []");
    EXPECT_DOUBLE_EQ (juce::XmlDocument::parse (mine)->getDoubleAttribute ("treble"), 0.2f);
}

TEST_F (PresetShortWriteTest, SaveAsCutShortWritesNoPresetAndSaysSo)
{
    const auto outcome = runUnderFileSizeLimit (truncatingFileSizeLimit, [this]
                                                {
                                                    juce::Array<int> results;
                                                    manager->saveCurrentPresetAs ("Fresh", new CallbackResults (results));
                                                    return "callback told: " + juce::String (results[0]) + " of "
                                                           + juce::String (results.size()) + ", " + userView();
                                                });

    EXPECT_TRUE (outcome.exitedNormally);
    EXPECT_EQ (outcome.report, "callback told: 0 of 1, current: Mine, changes kept: yes, "
                               "errors: [Write error!|Unable to write file 'Fresh.qvrx_preset']");
    expectMineIntact();
    EXPECT_EQ (filesBesideMine(), juce::StringArray()) << "no partial Fresh preset";
}

// A failed import says so as a failed save does; the dropped file is simply not imported.
TEST_F (PresetShortWriteTest, ImportCutShortLeavesNoCopyAndKeepsTheCurrentPreset)
{
    juce::MemoryBlock droppedBefore;
    ASSERT_TRUE (dropped.loadFileAsData (droppedBefore));

    const auto outcome = runUnderFileSizeLimit (truncatingFileSizeLimit, [this]
                                                {
                                                    manager->filesDropped ({ dropped.getFullPathName() });
                                                    return "presets: " + juce::String (manager->lastItemId) + ", " + userView();
                                                });

    EXPECT_TRUE (outcome.exitedNormally);
    EXPECT_EQ (outcome.report, "presets: 2, current: Mine, changes kept: yes, "
                               "errors: [Write error!|Unable to write file 'Dropped.qvrx_preset']");
    expectMineIntact();
    EXPECT_EQ (filesBesideMine(), juce::StringArray()) << "no partial copy";

    juce::MemoryBlock droppedAfter;
    ASSERT_TRUE (dropped.loadFileAsData (droppedAfter));
    EXPECT_TRUE (droppedAfter == droppedBefore);
}

// The preset folder on a file system mounted read-only, for the child process alone: a save, a
// save as and an import each fail, say so, keep the current preset with its edits and leave
// nothing. A read-only mount stops root too, whom no permission bit stops; without the right to
// mount, a user other than root is stopped by the folders' permission bits instead.
TEST_F (PresetShortWriteTest, WritesIntoAReadOnlyFolderFailSayingSoAndLeaveNothing)
{
    const struct
    {
        const char* what;
        std::function<juce::String()> write;
        juce::String report;
    } writes[] = {
        { "save",
          [this]
          {
              const bool saved = manager->saveCurrentPreset();
              return "saved: " + yesNo (saved) + ", " + userView();
          },
          "saved: no, current: Mine, changes kept: yes, errors: [Write error!|Unable to write file 'Mine.qvrx_preset']" },
        { "save as",
          [this]
          {
              juce::Array<int> results;
              manager->saveCurrentPresetAs ("Fresh", new CallbackResults (results));
              juce::StringArray told;

              for (const int result : results)
                  told.add (juce::String (result));

              return "callback told: " + told.joinIntoString (" ") + ", " + userView();
          },
          "callback told: 0, current: Mine, changes kept: yes, errors: [Write error!|Unable to write file 'Fresh.qvrx_preset']" },
        { "import",
          [this]
          {
              manager->filesDropped ({ dropped.getFullPathName() });
              return "presets: " + juce::String (manager->lastItemId) + ", " + userView();
          },
          "presets: 2, current: Mine, changes kept: yes, errors: [Write error!|Unable to write file 'Dropped.qvrx_preset']" },
    };

    const juce::Array<juce::File> folders { home.presetsFolder(), home.presetsFolder().getChildFile ("User") };

    for (const auto& w : writes)
    {
        SCOPED_TRACE (w.what);
        ForkedChild child ([&]
        {
            if (mountReadOnlyInThisProcess (home.presetsFolder()))
                return "read-only mount: " + w.write();

            if (::geteuid() == 0)
                return juce::String ("no way to make the folder read-only for root");

            for (const auto& folder : folders)
                ::chmod (folder.getFullPathName().toRawUTF8(), 0555);

            const auto report = "read-only folders: " + w.write();

            for (const auto& folder : folders)
                ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

            return report;
        });

        const auto outcome = child.wait();

        if (outcome.report.startsWith ("no way"))
            GTEST_SKIP() << outcome.report;

        EXPECT_TRUE (outcome.exitedNormally);
        EXPECT_EQ (outcome.report.fromFirstOccurrenceOf (": ", false, false), w.report) << outcome.report;
        expectMineIntact();
        EXPECT_EQ (filesBesideMine(), juce::StringArray()) << "nothing left behind";
    }
}
