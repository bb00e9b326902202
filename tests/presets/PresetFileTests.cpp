/*
 * Tests how the preset manager turns the processor's parameters into preset files and back: the
 * uid made from a text, the XML layout, unique display names, file names made from them, saving
 * over existing files (links, permission bits, another file system, failed writes), the replace
 * question, and loading files written earlier. Each test gets a fixture with a temporary home, a
 * recorder of alerts and questions, and a processor. Managers list the files already on disk when
 * they are made, so tests write files before calling makeManager. A failed save is expected to
 * leave every file as it was, keep the unsaved changes and raise exactly one "Write error!" alert.
 */
#include "PresetTestSupport.h"

#include <cstdio>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;

namespace
{
// Fixture shared by the file tests; each test builds its own managers from these members.
class PresetFileTest : public ::testing::Test
{
protected:
    // Builds a manager over the fixture's processor and preset path, so a manager made later sees
    // files written after an earlier one was made.
    std::unique_ptr<Manager> makeManager() { return std::make_unique<Manager> (processor, presetsPath, nullptr); }
    juce::File folder() const { return home.presetsFolder(); }

    // Looks up the preset whose guid the processor holds; a miss fails the test through
    // EXPECT_TRUE and returns a default-constructed info.
    Manager::PresetInfo current (Manager& manager)
    {
        Manager::PresetInfo info;
        EXPECT_TRUE (manager.findPresetInfo (processor.presetGuid, info));
        return info;
    }

    // Lists only the top level of the preset folder, not subfolders, so a leftover ".tmp" inside
    // "User" is not found here.
    juce::Array<juce::File> temporaryFiles() const { return folder().findChildFiles (juce::File::findFiles, false, "*.tmp"); }

    void expectFailedSaveLeavesEverythingAsItWas (Manager& manager, const juce::File& file);

    // Declared first, so the temporary home is built before, and torn down after, the alert
    // recorder and the processor.
    TemporaryHome home;
    RecordingAlerts alerts;
    QuorvexProcessor processor;
};

// Counts how it is told the outcome and whether it was deleted.
struct ProbeCallback : juce::ModalComponentManager::Callback
{
    // Keeps references, so the caller's array and flag must outlive the callback.
    ProbeCallback (juce::Array<int>& r, bool& d) : results (r), deleted (d) {}
    // Sets the flag so a test can tell that whoever took the callback also deleted it.
    ~ProbeCallback() override { deleted = true; }
    // Each result is appended, so a callback told twice shows two entries.
    void modalStateFinished (int result) override { results.add (result); }
    juce::Array<int>& results;
    bool& deleted;
};

// Formats a double the way XmlElement writes it, so the expected text matches the writer without
// hard-coding its decimal digits.
juce::String attributeText (double value)
{
    juce::XmlElement element ("x");
    element.setAttribute ("v", value);
    return element.getStringAttribute ("v");
}
} // namespace

// The uid must be the same for the same text, and shaped as a braced GUID: 1 brace + 32 hex digits
// + 4 hyphens + 1 brace = 38 characters.
TEST (PresetUid, IsAStableMd5UidOfTheText)
{
    // An empty text, a preset path, and a text with non-ASCII characters, to cover all kinds of
    // input the manager hashes.
    const juce::String texts[] = { "", "/home/u/Documents/Vantrel/Plugin_Presets/Quorvex/User/Bass.qvrx_preset",
                                   juce::String (juce::CharPointer_UTF8 ("B\xc3\xa4ss \xe2\x99\xaf")) };

    for (const auto& text : texts)
    {
        const auto uid = cmn::createGUID (text);
        EXPECT_EQ (uid, cmn::createGUID (text));
        EXPECT_EQ (uid.length(), 38);
        EXPECT_EQ (uid[0], '{');
        EXPECT_EQ (uid[37], '}');

        // Hyphens at 9, 14, 19 and 24 split the 32 digits between the braces into groups of 8, 4,
        // 4, 4 and 12.
        for (const int hyphen : { 9, 14, 19, 24 })
            EXPECT_EQ (uid[hyphen], '-') << uid;

        // Only upper-case hex is accepted, so a lower-case digit fails here.
        EXPECT_TRUE (uid.removeCharacters ("{}-").containsOnly ("0123456789ABCDEF")) << uid;
        EXPECT_EQ (uid.removeCharacters ("{}-").length(), 32);
    }

    EXPECT_NE (cmn::createGUID ("a"), cmn::createGUID ("b"));
    // The uid depends on letter case, so two paths differing only in case get different uids.
    EXPECT_NE (cmn::createGUID ("a"), cmn::createGUID ("A"));
}

TEST_F (PresetFileTest, SavedAsFileHoldsUidNameAndTheElevenParametersInOrder)
{
    auto manager = makeManager();
    parameter (processor, "drive")->setValueNotifyingHost (0.75f);
    // The display name keeps "&" and the quotes; the file name drops the quotes, as the expected
    // path shows.
    manager->saveCurrentPresetAs ("Bass & \"Friends\"", nullptr);

    const auto file = current (*manager).file;
    ASSERT_EQ (file, folder().getChildFile ("User/Bass & Friends.qvrx_preset"));
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // The writer's header ends in two CRLFs, so one blank line stands between the declaration and
    // the element.
    const juce::String header ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n");

    ASSERT_TRUE (text.startsWith (header)) << text;
    EXPECT_TRUE (text.endsWith ("/>\r\n"));
    // Past the header's first CRLF, no blank line may stand before any tag, so the header's single
    // blank line is the only one.
    EXPECT_FALSE (text.fromFirstOccurrenceOf ("\r\n", false, false).removeCharacters ("\r").contains ("\n\n<")) << text;

    // Long attribute lists wrap onto indented continuation lines; undo that to compare.
    juce::String element = text.substring (header.length()).trimEnd();
    // Joins wrapped continuation lines into one line: first the indent after each CRLF is dropped,
    // then each CRLF becomes a space.
    while (element.contains ("\r\n "))
        element = element.replace ("\r\n ", "\r\n").replace ("\r\n", " ");
    // Collapses runs of spaces left by the indentation, so only single spaces separate attributes.
    while (element.contains ("  "))
        element = element.replace ("  ", " ");

    // The uid written is the uid of the file's full path, and the display name is escaped as XML
    // entities.
    juce::String expected = "<Quorvex uid=\"" + cmn::createGUID (file.getFullPathName())
                            + "\" preset_name=\"Bass &amp; &quot;Friends&quot;\"";

    // The eleven parameters must appear in exactly this order, each with its normalised value as
    // the writer formats it.
    for (const auto* id : { "in_level", "bypass", "out_level", "drive", "blend", "bass", "middle", "treble", "presence",
                            "overdrive", "level" })
        expected << " " << id << "=\"" << attributeText (parameter (processor, id)->getValue()) << "\"";

    expected << "/>";
    EXPECT_EQ (element, expected);
    // A stored 0.75 read as an int gives 0, showing that the file holds the 0-to-1 value rather
    // than the parameter's own range.
    EXPECT_EQ (juce::XmlDocument::parse (file)->getIntAttribute ("drive", -1), 0) << "drive is stored normalised";
    EXPECT_DOUBLE_EQ (juce::XmlDocument::parse (file)->getDoubleAttribute ("drive"), 0.75);
}

TEST_F (PresetFileTest, SaveAsTwiceGivesBassAndBass1AndMakesEachCurrent)
{
    auto manager = makeManager();
    // Opening a transaction makes the parameter change undoable, so the check after the save shows
    // that save-as clears the undo history.
    processor.undoManager.beginNewTransaction();
    parameter (processor, "bass")->setValueNotifyingHost (0.9f);

    manager->saveCurrentPresetAs ("Bass", nullptr);
    const auto first = current (*manager);
    EXPECT_EQ (first.name, "Bass");
    EXPECT_EQ (first.file, folder().getChildFile ("User/Bass.qvrx_preset"));
    EXPECT_TRUE (first.isUser);
    // Right after save-as the new preset is current and unchanged, so no "*" is shown.
    EXPECT_FALSE (first.hasChanges);
    EXPECT_FALSE (processor.undoManager.canUndo());

    manager->saveCurrentPresetAs ("Bass", nullptr);
    const auto second = current (*manager);
    // The second save of the same name gets "(1)" in both its display name and its file name.
    EXPECT_EQ (second.name, "Bass(1)");
    EXPECT_EQ (second.file, folder().getChildFile ("User/Bass(1).qvrx_preset"));
    EXPECT_NE (second.guid, first.guid);
    EXPECT_EQ (second.guid, cmn::createGUID (second.file.getFullPathName()));
    // Item 1 is the built-in default, "Bass" took 2 and "Bass(1)" took 3, so the last item id is
    // 3.
    EXPECT_EQ (manager->lastItemId, 3);
    EXPECT_TRUE (alerts.questions.isEmpty());
    EXPECT_TRUE (alerts.errors.isEmpty());
}

TEST_F (PresetFileTest, UniqueNamesContinueBracketedNumbersAndIgnoreCase)
{
    // Files go under "Factory" with made-up file names, so only their preset_name attributes
    // decide which names are taken.
    for (const auto* name : { "Bass", "Bass (1)", "(5)", "Bass(x)", "Lead(2)", "Lead(3)", "My Preset", "Solo)",
                              "x(9223372036854775807)", "y(9223372036854775806)", "y(9223372036854775807)",
                              "z(123456789012345678901234567890)" })
        writePresetFile (folder().getChildFile ("Factory").getNonexistentChildFile ("p", ".qvrx_preset"),
                         cmn::createGUID (name), name);
    auto manager = makeManager();

    // Names compare without case but keep what was typed: "bass" meets "Bass" and becomes
    // "bass(1)". "Lead(2)" skips the taken "Lead(3)" to reach "Lead(4)". An empty entry falls back
    // to "My Preset", which is taken. "Default" meets the built-in default.
    const std::pair<const char*, const char*> cases[] = {
        { "Fresh", "Fresh" },          { "bass", "bass(1)" },         { "Bass (1)", "Bass (2)" },
        { "(5)", "(5)(1)" },           { "Bass(x)", "Bass(x)(1)" },   { "Lead(2)", "Lead(4)" },
        { "", "My Preset(1)" },        { "Default", "Default(1)" },   { "DEFAULT", "DEFAULT(1)" },
        { "Solo)", "Solo)(1)" },       { "Bass()", "Bass()" },
        // Numbers that cannot be continued number the whole name instead.
        { "x(9223372036854775807)", "x(9223372036854775807)(1)" },
        { "y(9223372036854775806)", "y(9223372036854775806)(1)" },
        { "z(123456789012345678901234567890)", "z(123456789012345678901234567890)(1)" },
    };

    // Each case is traced by what was entered, so a failure names the input.
    for (const auto& [entered, expected] : cases)
        EXPECT_EQ (manager->getUniquePresetName (entered), expected) << "entered: " << entered;

    // The built-in default counts as a preset of that name in any case, but a mere prefix such as
    // "Bas" does not match "Bass".
    EXPECT_TRUE (manager->hasPresetWithName ("dEfAuLt"));
    EXPECT_FALSE (manager->hasPresetWithName ("Bas"));
}

TEST_F (PresetFileTest, IllegalFileNameCharactersLeaveTheDisplayNameAlone)
{
    auto manager = makeManager();

    // "///" has no legal file-name character at all, yet a non-empty file name must still come out
    // of it.
    for (const juce::String name : { "Low/High", "A:B", "///" })
    {
        manager->saveCurrentPresetAs (name, nullptr);
        const auto info = current (*manager);
        EXPECT_EQ (info.name, name);
        EXPECT_TRUE (info.file.existsAsFile()) << info.file.getFullPathName();
        // A "/" in the name never makes a subfolder: the file always lands directly in "User".
        EXPECT_EQ (info.file.getParentDirectory(), folder().getChildFile ("User"));
        EXPECT_FALSE (info.file.getFileName().containsAnyOf ("/:"));
        EXPECT_TRUE (info.file.getFileName().endsWith (".qvrx_preset"));
        EXPECT_GT (info.file.getFileNameWithoutExtension().length(), 0);
    }
}

// "~" begins an ordinary file name on Linux: a preset named "~Bass" is saved as
// "~Bass.qvrx_preset" in "User", never in the home folder or another user's ("~root"), and is
// found there by the next scan.
TEST_F (PresetFileTest, ANameBeginningWithATildeNamesAFileInUser)
{
    // File-name collisions start numbering at (2): "~/Bass" loses "/" to become "~Bass", which is
    // taken, so its file is "~Bass(2)".
    const std::pair<const char*, const char*> cases[] = {
        { "~Bass", "~Bass.qvrx_preset" },
        { "~", "~.qvrx_preset" },
        { "~/Bass", "~Bass(2).qvrx_preset" }, // the legal name loses "/", and "~Bass" is taken
        { "~root", "~root.qvrx_preset" },
    };
    auto manager = makeManager();

    for (const auto& [name, expectedFileName] : cases)
    {
        SCOPED_TRACE (name);
        manager->saveCurrentPresetAs (name, nullptr);
        const auto info = current (*manager);
        EXPECT_EQ (info.name, name);
        EXPECT_EQ (info.file.getFullPathName(), folder().getFullPathName() + "/User/" + expectedFileName);
        EXPECT_TRUE (info.file.existsAsFile());

        Manager::PresetInfo rescanned;
        // A fresh manager, listing files from disk, must find the preset by its guid at the same
        // path.
        ASSERT_TRUE (makeManager()->findPresetInfo (info.guid, rescanned));
        EXPECT_EQ (rescanned.file, info.file);
    }

    juce::StringArray presetFiles;

    // Searches the whole home recursively, so a file written in the home folder or anywhere else
    // would show up here.
    for (const auto& file : home.home.findChildFiles (juce::File::findFiles, true, "*.qvrx_preset"))
        presetFiles.add (file.getRelativePathFrom (folder()));

    // Case-sensitive ascending sort, to match the fixed expected order.
    presetFiles.sort (false);
    EXPECT_EQ (presetFiles, juce::StringArray ({ "User/~.qvrx_preset", "User/~Bass(2).qvrx_preset",
                                                 "User/~Bass.qvrx_preset", "User/~root.qvrx_preset" }));
    EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("\n");
}

// A file of the name outside the tree (no uid) is never overwritten: the new file takes the
// next bracketed number, also when the number in the name is the largest an int holds.
TEST_F (PresetFileTest, FileOfTheSameNameOutsideTheTreeIsNeverOverwritten)
{
    // A file number goes on from 2147483647 to 2147483648, past the int range; 9223372036854775807
    // cannot be raised in 64 bits, so "(2)" is appended to the whole name.
    const std::pair<const char*, const char*> cases[] = {
        { "Bass", "Bass(2).qvrx_preset" },
        { "y(2147483647)", "y(2147483648).qvrx_preset" },
        { "z(9223372036854775807)", "z(9223372036854775807)(2).qvrx_preset" },
    };

    for (const auto& [name, expectedFileName] : cases)
    {
        SCOPED_TRACE (name);
        // Without a uid the file is not listed as a preset, so the display name counts as free
        // while the file name stays taken.
        const juce::String stray = "<Quorvex preset_name=\"not a preset: no uid\"/>";
        const auto strayFile = folder().getChildFile ("User").getChildFile (juce::String (name) + ".qvrx_preset");
        strayFile.getParentDirectory().createDirectory();
        strayFile.replaceWithText (stray);
        auto manager = makeManager();

        manager->saveCurrentPresetAs (name, nullptr);
        const auto info = current (*manager);

        EXPECT_EQ (info.name, name);
        EXPECT_EQ (info.file, strayFile.getSiblingFile (expectedFileName));
        EXPECT_TRUE (info.file.existsAsFile());
        // The stray file's bytes are unchanged, so the save wrote beside it, not over it.
        EXPECT_EQ (strayFile.loadFileAsString(), stray);
    }

    EXPECT_TRUE (alerts.questions.isEmpty());
    EXPECT_TRUE (alerts.errors.isEmpty());
}

// What the user types is the preset's name; the file name is made from it, always legal and
// short enough for the file system with room left for what a file manager adds to a copy's
// name, and never cut inside a character.
TEST_F (PresetFileTest, EveryNameCanBeSavedAndSavedOver)
{
    // Builds a name by repeating one UTF-8 sequence, to reach byte lengths above the file-name
    // limit.
    const auto repeat = [] (const char* utf8, int times)
    {
        juce::String text;
        for (int i = 0; i < times; ++i)
            text << juce::String (juce::CharPointer_UTF8 (utf8));
        return text;
    };

    const juce::String names[] = {
        "~", "~Bass", "~/x", "~~", "a~b",
        repeat ("\xe5\xad\x97", 100),               // 100 CJK characters, 300 bytes
        "a" + repeat ("\xc3\xa9", 127),              // the byte limit falls inside a two-byte character
        repeat ("\xf0\x9f\x8e\xb8", 64),           // four-byte characters
        repeat ("b", 300),
    };

    for (const auto& name : names)
    {
        // The trace shows the name's start and its byte count, because the byte count decides
        // where the file name is cut.
        SCOPED_TRACE (name.substring (0, 12) + " (" + juce::String (name.getNumBytesAsUTF8()) + " bytes)");
        auto manager = makeManager();

        // The first save takes the name as typed; the second finds it listed and gets "(1)".
        for (const auto* expectedSuffix : { "", "(1)" })
        {
            parameter (processor, "drive")->setValueNotifyingHost (0.25f);
            manager->saveCurrentPresetAs (name, nullptr);
            const auto info = current (*manager);
            EXPECT_EQ (info.name, name + expectedSuffix);
            EXPECT_TRUE (info.file.existsAsFile()) << info.file.getFullPathName();
            EXPECT_EQ (info.file.getParentDirectory(), folder().getChildFile ("User"));
            EXPECT_TRUE (info.file.getFileName().endsWith (".qvrx_preset"));
            // 255 bytes is the usual file-name limit; room for " copy" is kept so a file manager's
            // copy of the file still fits.
            EXPECT_LE (info.file.getFileName().getNumBytesAsUTF8() + juce::String (" copy").length(), 255u)
                << info.file.getFileName();

            // Saving over it works as well.
            parameter (processor, "drive")->setValueNotifyingHost (0.5f);
            // Saving over the file just written must work even when its name was shortened.
            EXPECT_TRUE (manager->saveCurrentPreset());
            EXPECT_FALSE (current (*manager).hasChanges);
            auto saved = juce::XmlDocument::parse (info.file);
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getStringAttribute ("preset_name"), name + expectedSuffix);
            EXPECT_DOUBLE_EQ (saved->getDoubleAttribute ("drive"), 0.5);
        }

        // The names the file system holds are whole UTF-8.
        for (const auto& entry : std::filesystem::directory_iterator (folder().getChildFile ("User").getFullPathName().toStdString()))
        {
            // Reads the raw bytes the file system holds, so a cut inside a multi-byte character
            // would show as invalid UTF-8.
            const auto raw = entry.path().filename().string();
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (raw.c_str(), (int) raw.size())) << raw;
        }

        // Clears the preset folder so the next name starts with no files taken.
        folder().deleteRecursively();
    }

    EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("\n");
}

TEST_F (PresetFileTest, SavingOverACurrentPresetKeepsItsIdentityAndClearsItsChanges)
{
    const auto file = folder().getChildFile ("User/Bass.qvrx_preset");
    writePresetFile (file, uidFor (1), "Bass", allParameters());
    auto manager = makeManager();
    // Item 2 is the only file preset, right after the built-in default.
    ASSERT_TRUE (manager->loadPresetState (2));

    parameter (processor, "treble")->setValueNotifyingHost (0.2f);
    ASSERT_TRUE (current (*manager).hasChanges);
    EXPECT_TRUE (manager->saveCurrentPreset());

    auto saved = juce::XmlDocument::parse (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "Quorvex");
    EXPECT_EQ (saved->getStringAttribute ("uid"), uidFor (1));
    EXPECT_EQ (saved->getStringAttribute ("preset_name"), "Bass");
    EXPECT_DOUBLE_EQ (saved->getDoubleAttribute ("treble"), 0.2f);
    // The manager's own bookkeeping (item id, path, user flag) is never written to the file.
    EXPECT_FALSE (saved->hasAttribute ("itemId") || saved->hasAttribute ("preset_file") || saved->hasAttribute ("is_user"));
    EXPECT_FALSE (current (*manager).hasChanges);
    // The save must leave no temporary file behind in the preset folder.
    EXPECT_TRUE (temporaryFiles().isEmpty());
    EXPECT_TRUE (alerts.questions.isEmpty() && alerts.errors.isEmpty());
}

TEST_F (PresetFileTest, SavingOverAPresetWhoseFileOrFolderWasDeletedWritesItAgain)
{
    const auto file = folder().getChildFile ("User/Deep/Bass.qvrx_preset");
    writePresetFile (file, uidFor (1), "Bass", allParameters());
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPresetState (2));

    // First only the file is removed, then its folder "Deep"; the save must recreate whatever is
    // missing.
    for (const auto& gone : { file, file.getParentDirectory() })
    {
        gone.deleteRecursively();
        parameter (processor, "middle")->setValueNotifyingHost (gone == file ? 0.1f : 0.3f);
        manager->saveCurrentPreset();

        auto saved = juce::XmlDocument::parse (file);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("uid"), uidFor (1));
        EXPECT_DOUBLE_EQ (saved->getDoubleAttribute ("middle"), gone == file ? 0.1f : 0.3f);
    }
}

TEST_F (PresetFileTest, SavingOverTheDefaultPresetWritesNothing)
{
    auto manager = makeManager();
    parameter (processor, "drive")->setValueNotifyingHost (0.9f);
    // The built-in default has no file, so saving over it returns false and writes nothing.
    EXPECT_FALSE (manager->saveCurrentPreset());

    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, true).size(), 0);
    EXPECT_TRUE (current (*manager).hasChanges);
    EXPECT_TRUE (alerts.errors.isEmpty()) << "no save is offered for it, so no error either";
}

// A save whose file cannot be replaced, for real: the writer's rename fails. Whatever stands
// at the preset's path stays as it was, nothing the save created is left in any folder, and
// the edits keep their "*".
namespace
{
// Snapshots everything under the home and the file's bytes, edits a parameter, then expects the
// save to fail with nothing added, removed or changed.
void PresetFileTest::expectFailedSaveLeavesEverythingAsItWas (Manager& manager, const juce::File& file)
{
    const auto before = everythingUnder (home.home, true);
    const auto contentBefore = file.existsAsFile() ? file.loadFileAsString() : juce::String();
    parameter (processor, "treble")->setValueNotifyingHost (0.2f);

    EXPECT_FALSE (manager.saveCurrentPreset());

    EXPECT_EQ (everythingUnder (home.home, true), before) << "the save left what it created";
    EXPECT_EQ (file.existsAsFile() ? file.loadFileAsString() : juce::String(), contentBefore);
    EXPECT_TRUE (current (manager).hasChanges);
    // The alert recorder joins title and message with "|"; exactly one alert is expected.
    EXPECT_EQ (alerts.errors, juce::StringArray ("Write error!|Unable to write file 'Bass.qvrx_preset'"));
}
} // namespace

TEST_F (PresetFileTest, SaveOverAFolderAtThePresetPathLeavesEverythingAsItWas)
{
    const auto file = folder().getChildFile ("User/Bass.qvrx_preset");
    writePresetFile (file, uidFor (1), "Bass", allParameters());
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPresetState (2));

    // Something else now stands at the preset's path: a folder no rename can replace.
    file.deleteFile();
    // Creating a file inside the path makes a non-empty folder stand where the preset file was.
    file.getChildFile ("keep.txt").create();

    expectFailedSaveLeavesEverythingAsItWas (*manager, file);
    // The folder's contents survive the failed save.
    EXPECT_TRUE (file.getChildFile ("keep.txt").existsAsFile());
}

// The preset's file made immutable (as root can; chattr +i): no write or rename reaches it, even
// for root.
TEST_F (PresetFileTest, SaveOverAnImmutablePresetFileLeavesEverythingAsItWas)
{
    const auto file = folder().getChildFile ("User/Bass.qvrx_preset");
    writePresetFile (file, uidFor (1), "Bass", allParameters());
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPresetState (2));

    // The guard from the test support tries to make the file immutable; set tells whether that
    // worked here.
    const ScopedImmutable immutable (file);

    if (! immutable.set)
        GTEST_SKIP() << "this file system or user cannot make a file immutable";

    expectFailedSaveLeavesEverythingAsItWas (*manager, file);
}

// A "User" folder linked to another file system, where rename(2) cannot reach: saving over a
// preset there must still never leave the preset's path empty. The fault: only one more file
// can be opened during the save, so any copy that needs two handles fails half-way.
TEST_F (PresetFileTest, SavingOverAPresetOnAnotherFileSystemNeverLosesItsFile)
{
    // A separate mount is needed, so the test compares st_dev with the home's and skips when both
    // lie on the same device.
    const juce::File otherFileSystem ("/dev/shm");
    struct stat homeInfo {}, otherInfo {};

    if (! otherFileSystem.isDirectory() || ::stat (home.home.getFullPathName().toRawUTF8(), &homeInfo) != 0
        || ::stat (otherFileSystem.getFullPathName().toRawUTF8(), &otherInfo) != 0 || homeInfo.st_dev == otherInfo.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";

    // A fresh uuid in the folder name keeps runs that happen at the same time from sharing it.
    const auto linkedUser = otherFileSystem.getChildFile ("quorvex_linked_user_" + juce::Uuid().toDashedString());
    const auto file = linkedUser.getChildFile ("Bass.qvrx_preset");
    // The local type's destructor removes the folder even when an ASSERT ends the test early.
    const struct RemoveAtEnd { juce::File folder; ~RemoveAtEnd() { folder.deleteRecursively(); } } removeAtEnd { linkedUser };
    writePresetFile (file, uidFor (1), "Bass", allParameters());
    folder().createDirectory();
    // The File called on is the target: this makes "User" a link to the folder on the other file
    // system.
    ASSERT_TRUE (linkedUser.createSymbolicLink (folder().getChildFile ("User"), false));

    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPresetState (2));
    ASSERT_TRUE (current (*manager).isUser);

    // One round with normal limits, one where the save may open just one more file.
    for (const bool fewHandles : { false, true })
    {
        SCOPED_TRACE (fewHandles ? "one free file handle" : "all file handles");
        const float treble = fewHandles ? 0.6f : 0.2f;
        parameter (processor, "treble")->setValueNotifyingHost (treble);

        rlimit before {};
        ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &before), 0);

        if (fewHandles)
        {
            // dup returns the lowest free descriptor; with 0 to 9 open it returns 10, so a limit
            // of 11 leaves exactly descriptor 10 usable.
            const int lowestFree = ::dup (0);
            ASSERT_GE (lowestFree, 0);
            ::close (lowestFree);
            rlimit limited = before;
            limited.rlim_cur = (rlim_t) lowestFree + 1;
            ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &limited), 0);
        }

        manager->saveCurrentPreset();
        // The limit is restored before any ASSERT, so a failure cannot starve later tests of
        // descriptors.
        ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &before), 0);

        auto saved = juce::XmlDocument::parse (file);
        ASSERT_NE (saved, nullptr) << "the preset's file is gone";
        EXPECT_EQ (saved->getStringAttribute ("uid"), uidFor (1));
        EXPECT_NEAR (saved->getDoubleAttribute ("treble"), treble, 1.0e-6);
        EXPECT_FALSE (current (*manager).hasChanges);
        EXPECT_TRUE (temporaryFiles().isEmpty());
        // Exactly one file may remain in the linked folder: the preset itself, with no partial
        // copy beside it.
        EXPECT_EQ (linkedUser.getNumberOfChildFiles (juce::File::findFiles), 1) << "no writer's leftovers beside it";
    }

    EXPECT_TRUE (alerts.errors.isEmpty());
}

TEST_F (PresetFileTest, UnwritablePresetFolderLeavesThePresetFileUntouchedAndSaysSo)
{
    const auto file = folder().getChildFile ("User/Bass.qvrx_preset");
    writePresetFile (file, uidFor (1), "Bass", allParameters());
    const auto before = file.loadFileAsString();
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPresetState (2));

    // A plain file stands where the preset folder was: nothing can be written there.
    const auto movedAway = folder().getSiblingFile ("moved_away");
    // Moves the real folder aside and puts a plain file at its path, so every write below it
    // fails.
    ASSERT_TRUE (folder().moveFileTo (movedAway));
    ASSERT_TRUE (folder().replaceWithText ("blocking"));

    parameter (processor, "treble")->setValueNotifyingHost (0.2f);
    EXPECT_FALSE (manager->saveCurrentPreset());
    EXPECT_TRUE (current (*manager).hasChanges);
    EXPECT_EQ (alerts.errors, juce::StringArray ("Write error!|Unable to write file 'Bass.qvrx_preset'"));

    // Puts the real folder back, so its untouched preset file and the absence of ".tmp" files can
    // be checked.
    ASSERT_TRUE (folder().deleteFile());
    ASSERT_TRUE (movedAway.moveFileTo (folder()));
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_TRUE (temporaryFiles().isEmpty());
}

// The callback hears 0: the caller must not go on as if the changes were kept.
TEST_F (PresetFileTest, SaveAsThatCannotWriteShowsTheErrorAndTellsTheCallbackItFailed)
{
    auto manager = makeManager();
    // A file where "User" should be makes the save-as write fail.
    ASSERT_TRUE (folder().getChildFile ("User").replaceWithText ("a file where the folder should be"));
    parameter (processor, "drive")->setValueNotifyingHost (0.9f);

    juce::Array<int> results;
    bool deleted = false;
    // The manager takes ownership of the callback; the flag shows that it deleted it.
    manager->saveCurrentPresetAs ("Bass", new ProbeCallback (results, deleted));

    EXPECT_EQ (alerts.errors, juce::StringArray ("Write error!|Unable to write file 'Bass.qvrx_preset'"));
    // The callback hears 0 exactly once.
    EXPECT_EQ (results, juce::Array<int> (0));
    EXPECT_TRUE (deleted);
    // On failure the processor stays on the built-in default and no item is added, so the last
    // item id stays 1.
    EXPECT_EQ (processor.presetGuid, cmn::builtInDefaultPresetGuid);
    EXPECT_EQ (manager->lastItemId, 1);
    EXPECT_TRUE (current (*manager).hasChanges);
}

TEST_F (PresetFileTest, ReplacingAnExistingFileIsAskedAndKeepsTheReplacedUid)
{
    const auto file = folder().getChildFile ("User/Bass.qvrx_preset");
    writePresetFile (file, uidFor (5), "Old");
    const auto before = file.loadFileAsString();
    auto manager = makeManager();
    // The element carries uid 6 and name "New"; the file already holds uid 5 and "Old".
    auto element = manager->createCurrentPresetXml (uidFor (6), "New");

    int doneCalls = 0;
    bool lastResult = true;
    auto whenDone = [&] (bool written, const juce::XmlElement&) { ++doneCalls; lastResult = written; };

    // With the third argument true nothing is asked, and whenDone is still called once.
    EXPECT_FALSE (manager->writeXmlElementToFile (element, file, true, whenDone));
    EXPECT_TRUE (alerts.questions.isEmpty()) << "a silent write asks nothing";
    EXPECT_EQ (doneCalls, 1);

    // The recorder is told to refuse, so the replace question is answered no.
    alerts.replace = false;
    EXPECT_FALSE (manager->writeXmlElementToFile (element, file, false, whenDone));
    ASSERT_EQ (alerts.questions.size(), 1);
    // The question names the file and is recorded as title and message joined by "|".
    EXPECT_EQ (alerts.questions[0], "'Bass.qvrx_preset'already exists. Do you want to replace it?|A file or folder with "
                                    "the same name already exists. Replacing it will overwrite its current contents.");
    EXPECT_EQ (doneCalls, 2);
    EXPECT_FALSE (lastResult);
    EXPECT_EQ (file.loadFileAsString(), before);

    // Now the replace is agreed to, so the file is written and whenDone hears true.
    alerts.replace = true;
    manager->writeXmlElementToFile (element, file, false, whenDone);
    EXPECT_EQ (doneCalls, 3);
    EXPECT_TRUE (lastResult);
    auto written = juce::XmlDocument::parse (file);
    // The replaced file's uid 5 is kept over the element's uid 6, while the new name is written.
    EXPECT_EQ (written->getStringAttribute ("uid"), uidFor (5));
    EXPECT_EQ (written->getStringAttribute ("preset_name"), "New");
    EXPECT_TRUE (alerts.errors.isEmpty());
}

TEST_F (PresetFileTest, AnswerArrivingAfterTheManagerIsGoneStillWritesSafely)
{
    const auto file = folder().getChildFile ("User/Bass.qvrx_preset");
    file.getParentDirectory().createDirectory();
    // The file standing at the path has no uid, so there is none to keep.
    file.replaceWithText ("<Quorvex preset_name=\"no uid\"/>");
    auto manager = makeManager();
    auto element = manager->createCurrentPresetXml (uidFor (6), "New");

    // The recorder keeps the answer function instead of calling it, to answer after the manager is
    // gone.
    alerts.answerLater = true;
    bool done = false;
    manager->writeXmlElementToFile (element, file, false, [&] (bool written, const juce::XmlElement& e)
                                    {
                                        done = written;
                                        EXPECT_EQ (e.getStringAttribute ("uid"), "") << "the replaced file had no uid";
                                    });
    // Destroys the manager while the question is still open.
    manager.reset();
    ASSERT_TRUE (alerts.pendingAnswer != nullptr);
    // Answering yes now must still write the file and call the lambda.
    alerts.pendingAnswer (true);

    EXPECT_TRUE (done);
    EXPECT_EQ (juce::XmlDocument::parse (file)->getStringAttribute ("preset_name"), "New");
}

TEST_F (PresetFileTest, PresetsWrittenByEarlierBuildsStillLoad)
{
    const juce::File data (QUORVEX_TEST_DATA_DIR "/presets");
    // Copies files written by an earlier build into "User" before a manager is made, so it lists
    // them.
    ASSERT_TRUE (data.copyDirectoryTo (folder().getChildFile ("User")));
    auto manager = makeManager();

    struct Expected
    {
        const char* name;
        std::map<juce::String, float> values; // in the parameters' own ranges
    };

    const Expected expected[] = {
        { "Warm Fingers", { { "drive", 30.0f }, { "blend", 80.0f }, { "bass", 65.0f }, { "presence", 10.0f } } },
        { "Grind", { { "drive", 90.0f }, { "overdrive", 75.0f }, { "middle", 70.0f }, { "level", 40.0f } } },
        { "Bypassed Clean", { { "bypass", 1.0f }, { "drive", 0.0f }, { "treble", 55.0f } } },
    };

    // The built-in default plus the three copied files gives 4 items.
    ASSERT_EQ (manager->lastItemId, 4);

    for (const auto& preset : expected)
    {
        SCOPED_TRACE (preset.name);
        int itemId = 0;

        // Ids are searched by display name, because the order the files are listed in is not fixed
        // here.
        for (int id = 2; id <= manager->lastItemId; ++id)
        {
            Manager::PresetInfo info;
            if (manager->findPresetInfo (id, info) && info.name == preset.name)
                itemId = id;
        }

        ASSERT_GT (itemId, 0);
        ASSERT_TRUE (manager->loadPresetState (itemId));
        EXPECT_FALSE (current (*manager).hasChanges);
        EXPECT_TRUE (current (*manager).isUser);

        for (const auto& [id, value] : preset.values)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter (processor, id));
            ASSERT_NE (p, nullptr);
            // Compares in each parameter's own range, since the expected values are given there.
            EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), value, 1.0e-3f) << id;
        }
    }
}

// Writes the files of tests/data/presets with today's build. Run it by hand with
// --gtest_also_run_disabled_tests --gtest_filter='*WriteTestDataPresets' when the format changes on purpose.
TEST_F (PresetFileTest, DISABLED_WriteTestDataPresets)
{
    auto manager = makeManager();
    const std::pair<const char*, std::map<juce::String, float>> presets[] = {
        { "Warm Fingers", { { "drive", 30.0f }, { "blend", 80.0f }, { "bass", 65.0f }, { "presence", 10.0f } } },
        { "Grind", { { "drive", 90.0f }, { "overdrive", 75.0f }, { "middle", 70.0f }, { "level", 40.0f } } },
        { "Bypassed Clean", { { "bypass", 1.0f }, { "drive", 0.0f }, { "treble", 55.0f } } },
    };

    for (const auto& [name, values] : presets)
    {
        // Resets to the built-in default before each preset, so values set for one preset do not
        // leak into the next.
        manager->loadPresetState (1);
        for (const auto& [id, value] : values)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter (processor, id));
            // Values are given in each parameter's own range and set as 0-to-1 values.
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
        manager->saveCurrentPresetAs (name, nullptr);
    }

    const juce::File data (QUORVEX_TEST_DATA_DIR "/presets");
    data.createDirectory();
    // Copies every file written into "User" into the test data folder under the same name.
    for (const auto& file : folder().getChildFile ("User").findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (file.copyFileTo (data.getChildFile (file.getFileName())));
}

//==============================================================================
namespace
{
juce::String octal (mode_t mode)
{
    char text[8];
    // Four octal digits with a leading zero, e.g. mode 0644 gives "0644"; the buffer leaves room
    // for up to seven.
    std::snprintf (text, sizeof (text), "%04o", (unsigned int) mode);
    return text;
}

juce::String permissionBitsOf (const juce::File& file)
{
    struct stat info {};
    // Masking with 07777 drops the file-type bits and keeps permission, setuid, setgid and sticky
    // bits; "none" means stat failed, e.g. the file is gone.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? octal (info.st_mode & 07777) : juce::String ("none");
}

// Sets a umask for a scope and restores the previous one when destroyed.
struct ScopedUmask
{
    explicit ScopedUmask (mode_t mask) : previous (::umask (mask)) {}
    ~ScopedUmask() { ::umask (previous); }
    mode_t previous;
};
} // namespace

// A save replaces a preset file's bytes and nothing around them: the file keeps the permission
// bits it had, also bits that the user's umask would not give a new file (0664) or that keep
// others out (0600). A file with no write permission at all is one the user made read-only: it
// is not replaced, and the save fails as other failed saves do. The same for a replace the user
// agreed to. Bits are checked, not access(2): root, whom no bit stops, is held to them too.
TEST_F (PresetFileTest, ASaveKeepsThePermissionBitsAndNeverReplacesAFileWithoutWritePermission)
{
    // With umask 022 a new file would get 0644, so 0600, 0664 and 0666 show bits a rewrite would
    // lose if it made a new file.
    const ScopedUmask usualMask (022);
    const auto file = folder().getChildFile ("User/Bass.qvrx_preset");

    const struct
    {
        mode_t mode;
        bool replaced;
    } cases[] = { { 0600, true }, { 0640, true }, { 0644, true }, { 0664, true }, { 0666, true },
                  { 0444, false }, { 0400, false }, { 0550, false } };

    for (const bool agreedReplace : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE ((agreedReplace ? "replace agreed to, mode " : "save, mode ") + octal (c.mode));
            // Each case starts from an empty folder, so nothing left by the last case is counted.
            file.getParentDirectory().deleteRecursively();
            writePresetFile (file, uidFor (1), "Bass", allParameters ({ { "treble", 0.5 } }));
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);

            // Root saving another user's preset (a host run as root) gives the file back to its owner.
            const bool asRoot = ::geteuid() == 0;
            // Any uid other than root's, so the test can see whether the owner survives the save.
            constexpr uid_t otherUser = 65534;

            if (asRoot)
                ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), otherUser, otherUser), 0);

            juce::MemoryBlock before;
            ASSERT_TRUE (file.loadFileAsData (before));

            auto manager = makeManager();
            ASSERT_TRUE (manager->loadPresetState (2));
            parameter (processor, "treble")->setValueNotifyingHost (0.2f);
            // Errors from earlier cases are cleared, and any replace question is answered yes.
            alerts.errors.clear();
            alerts.replace = true;
            bool written = false;

            if (agreedReplace)
            {
                auto element = manager->createCurrentPresetXml (uidFor (7), "Replacing");
                manager->writeXmlElementToFile (element, file, false, [&] (bool w, const juce::XmlElement&) { written = w; });
            }
            else
            {
                written = manager->saveCurrentPreset();
            }

            juce::MemoryBlock after;
            file.loadFileAsData (after);
            // Byte comparison decides whether the file was replaced at all.
            const auto holds = after == before ? "the old bytes" : "new bytes";
            // One summary string holds the result, mode, contents and errors, so a failed case
            // shows every part at once.
            const auto describe = [] (bool w, const juce::String& bits, const char* contents, const juce::StringArray& errors)
            {
                return juce::String ("written: ") + (w ? "yes" : "no") + ", mode " + bits + ", file holds " + contents
                       + ", errors: [" + errors.joinIntoString ("; ") + "]";
            };

            EXPECT_EQ (describe (written, permissionBitsOf (file), holds, alerts.errors),
                       describe (c.replaced, octal (c.mode), c.replaced ? "new bytes" : "the old bytes",
                                 c.replaced ? juce::StringArray()
                                            : juce::StringArray ("Write error!|Unable to write file 'Bass.qvrx_preset'")));

            if (c.replaced)
                EXPECT_DOUBLE_EQ (juce::XmlDocument::parse (after.toString())->getDoubleAttribute ("treble"), 0.2f);

            // Run as root, the file must keep the other user's owner and group.
            if (struct stat info {}; asRoot && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
                EXPECT_TRUE (info.st_uid == otherUser && info.st_gid == otherUser) << "owner " << info.st_uid << ":" << info.st_gid;

            // For a plain save, the "*" goes exactly when the file was written.
            if (! agreedReplace)
                EXPECT_EQ (current (*manager).hasChanges, ! c.replaced) << "the \"*\" stays exactly when nothing was saved";

            // Only the preset file may remain in its folder: no temporary or backup file.
            EXPECT_EQ (everythingUnder (file.getParentDirectory(), false), juce::StringArray ("Bass.qvrx_preset")) << "nothing left beside it";
        }
    }
}

// A preset file that is a symbolic link (to a file in a synced folder, say): a save writes the
// file the link leads to, through any chain of links, relative or absolute, and leaves every
// link in place. The temporary file goes beside the linked file, so the rename stays on its
// file system, and the linked file keeps its permission bits.
TEST_F (PresetFileTest, SaveOverALinkedPresetWritesTheLinkedFileAndKeepsTheLink)
{
    namespace fs = std::filesystem;
    const auto link = folder().getChildFile ("User/Bass.qvrx_preset");
    const auto synced = home.home.getChildFile ("Synced/Bass.qvrx_preset");
    const auto middle = home.home.getChildFile ("Links/Middle.qvrx_preset");
    // Converts a JUCE file to a std::filesystem path so the links can be made and read.
    const auto pathOf = [] (const juce::File& f) { return fs::path (f.getFullPathName().toStdString()); };

    const struct
    {
        const char* what;
        std::function<void()> makeLinks;
    } cases[] = {
        { "absolute link", [&] { fs::create_symlink (pathOf (synced), pathOf (link)); } },
        { "relative link", [&] { fs::create_symlink (fs::relative (pathOf (synced), pathOf (link).parent_path()), pathOf (link)); } },
        { "link to a relative link",
          [&] {
              // The middle link lives in another folder and points relatively to the synced file;
              // the preset link then points absolutely to the middle link.
              fs::create_directories (pathOf (middle).parent_path());
              fs::create_symlink (fs::relative (pathOf (synced), pathOf (middle).parent_path()), pathOf (middle));
              fs::create_symlink (pathOf (middle), pathOf (link));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes every folder the last case used, so each chain of links is built from nothing.
        folder().deleteRecursively();
        synced.getParentDirectory().deleteRecursively();
        middle.getParentDirectory().deleteRecursively();
        writePresetFile (synced, uidFor (1), "Bass", allParameters ({ { "treble", 0.5 } }));
        // 0640 differs from what umask 022 gives a new file, so losing the bits would show.
        ASSERT_EQ (::chmod (synced.getFullPathName().toRawUTF8(), 0640), 0);
        link.getParentDirectory().createDirectory();
        c.makeLinks();
        // Records the link's text, to check that the save left the link itself unchanged.
        const auto linkText = fs::read_symlink (pathOf (link)).string();
        const auto namesBefore = everythingUnder (home.home, false);

        auto manager = makeManager();
        Manager::PresetInfo listed;
        ASSERT_TRUE (manager->findPresetInfo (uidFor (1), listed));
        // The preset is listed under the link's path, not the path of the file it leads to.
        ASSERT_EQ (listed.file, link);
        ASSERT_TRUE (manager->loadPresetState (listed.itemId));
        parameter (processor, "treble")->setValueNotifyingHost (0.2f);

        EXPECT_TRUE (manager->saveCurrentPreset());

        EXPECT_TRUE (fs::is_symlink (pathOf (link))) << "the link was replaced by a file";
        EXPECT_EQ (fs::is_symlink (pathOf (link)) ? fs::read_symlink (pathOf (link)).string() : std::string(), linkText);
        const auto stored = juce::XmlDocument::parse (synced);
        ASSERT_NE (stored, nullptr);
        EXPECT_DOUBLE_EQ (stored->getDoubleAttribute ("treble"), 0.2f) << "the linked file got the save";
        EXPECT_EQ (stored->getStringAttribute ("uid"), uidFor (1));
        EXPECT_EQ (permissionBitsOf (synced), "0640");
        EXPECT_FALSE (current (*manager).hasChanges);
        // File names under the whole home are the same as before, so no temporary file is left
        // beside the linked file or the link.
        EXPECT_EQ (everythingUnder (home.home, false), namesBefore) << "no file left or added anywhere";
        EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("; ");
    }
}

// A link that leads nowhere (its file deleted or on a drive not mounted now) still holds its
// name: a save as or an import under that name takes the next free file name and leaves the
// link, and where it leads, alone.
TEST_F (PresetFileTest, ANewPresetLeavesALinkThatLeadsNowhereAlone)
{
    namespace fs = std::filesystem;
    const auto link = folder().getChildFile ("User/Bass.qvrx_preset");
    const auto gone = home.home.getChildFile ("Synced/Gone.qvrx_preset");
    const auto dropped = home.home.getChildFile ("Downloads/Bass.qvrx_preset");
    // The file to import lies outside the preset tree, with uid 3 and the name "Bass".
    writePresetFile (dropped, uidFor (3), "Bass", allParameters ({ { "drive", 0.5 } }));

    const struct
    {
        const char* what;
        std::function<void (Manager&)> write;
    } writes[] = {
        { "save as", [] (Manager& manager) { manager.saveCurrentPresetAs ("Bass", nullptr); } },
        { "import", [&] (Manager& manager) { manager.filesDropped ({ dropped.getFullPathName() }); } },
    };

    for (const auto& w : writes)
    {
        SCOPED_TRACE (w.what);
        folder().deleteRecursively();
        link.getParentDirectory().createDirectory();
        // The link points to a file that does not exist.
        fs::create_symlink (gone.getFullPathName().toStdString(), link.getFullPathName().toStdString());
        auto manager = makeManager();

        w.write (*manager);

        // The link keeps the name "Bass.qvrx_preset" taken, so the new file goes to "Bass(2)".
        EXPECT_EQ (current (*manager).file, link.getSiblingFile ("Bass(2).qvrx_preset"));
        EXPECT_TRUE (fs::is_symlink (link.getFullPathName().toStdString()));
        // Following the link would have created this file; it must still not exist.
        EXPECT_FALSE (gone.exists()) << "nothing was written where the link leads";
        // Only the link and the new file stand in "User".
        EXPECT_EQ (everythingUnder (link.getParentDirectory(), false), juce::StringArray ({ "Bass(2).qvrx_preset", "Bass.qvrx_preset" }));
        EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("; ");
    }
}
