/*
 * Tests the preset manager against real folders in a temporary home. Each test writes preset files
 * (and sometimes links, a pipe or malformed files), builds a manager over the processor, and
 * checks the tree it built, its item ids and its lookups by item id, uid and file. describeTree
 * shows a preset as its name and item id joined by '#' and a folder as a bracketed group, with the
 * built-in default always item 1. Item ids follow the file system's listing order, so tests that
 * depend on it create entries until the wanted order appears and check both orders. Later tests
 * cover loading, change tracking, navigation, state round trips, change messages and parameter
 * listening from another thread.
 */
#include "PresetTestSupport.h"

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;

namespace
{
// Fixture giving each test a fresh temporary home and processor. Constructing the manager creates
// and scans the presets folder, so preset files must be written before makeManager is called.
class PresetManagerTest : public ::testing::Test
{
protected:
    // Each call builds a new manager that scans the folder as it stands at that moment; every test
    // here passes nullptr as the third argument.
    std::unique_ptr<Manager> makeManager() { return std::make_unique<Manager> (processor, presetsPath, nullptr); }

    juce::File folder() const { return home.presetsFolder(); }

    // Declared before processor, so the home is constructed first and destroyed last.
    TemporaryHome home;
    QuorvexProcessor processor;
};

// Creates `fileName` beside `folderName` inside `parent`, trying numbered variants of the
// file name until the file system lists the file before (or after) the folder.
juce::File createFileListedRelativeTo (const juce::File& parent, const juce::String& folderName, bool fileFirst)
{
    // At most 64 names are tried (A0 to A63). A file listed on the wrong side is deleted before
    // the next try, so on success only the returned file remains; an empty File means no attempt
    // worked.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const auto file = parent.getChildFile ("A" + juce::String (attempt) + ".qvrx_preset");
        file.create();
        const auto order = listingOrder (parent);
        // listingOrder gives names in the order the directory lists them, so comparing the two
        // positions tells which side of the folder the new file landed on.
        const bool listedFirst = order.indexOf (file.getFileName()) < order.indexOf (folderName);

        if (listedFirst == fileFirst)
            return file;

        file.deleteFile();
    }

    return {};
}
} // namespace

// Over a folder that does not exist yet, construction creates it under the home's documents folder
// and builds a tree holding only the built-in default as item 1.
TEST_F (PresetManagerTest, MissingFolderIsCreatedAndHoldsOnlyTheDefaultPreset)
{
    ASSERT_FALSE (folder().exists());
    auto manager = makeManager();

    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (manager->presetsFolder, home.documents().getChildFile ("Vantrel/Plugin_Presets/Quorvex"));
    EXPECT_EQ (describeTree (manager->presetTree), "default#1");
    EXPECT_EQ (manager->lastItemId, 1);
    EXPECT_EQ (manager->presetTree.getTagName(), "Vantrel_Quorvex");

    Manager::PresetInfo info;
    ASSERT_TRUE (manager->findPresetInfo (1, info));
    EXPECT_EQ (info.guid, cmn::builtInDefaultPresetGuid);
    EXPECT_EQ (info.name, "default");
    // The built-in default is backed by no file, so its file is the empty File.
    EXPECT_EQ (info.file, juce::File());
    EXPECT_FALSE (info.isUser);
    EXPECT_FALSE (info.hasChanges);
    // With a single item there is no neighbour in either direction.
    EXPECT_FALSE (manager->canGotoNextPreset());
    EXPECT_FALSE (manager->canGotoPrevPreset());
    // These tests pass 0 to isUserPreset to ask about the current preset, which here is the
    // default.
    EXPECT_FALSE (manager->isUserPreset (0));
}

// A uid is 38 characters: braces around 32 hex digits in groups of 8-4-4-4-12. Counting the
// opening brace as position 0, the hyphens fall at 9, 14, 19 and 24.
TEST_F (PresetManagerTest, DefaultUidHasTheUidForm)
{
    const juce::String uid = Manager::defaultPresetGuid;
    EXPECT_EQ (uid, cmn::builtInDefaultPresetGuid);
    EXPECT_EQ (processor.presetGuid, uid);
    EXPECT_EQ (uid.length(), 38);
    EXPECT_TRUE (uid.startsWith ("{") && uid.endsWith ("}"));
    for (const int hyphen : { 9, 14, 19, 24 })
        EXPECT_EQ (uid[hyphen], '-') << hyphen;
    // Once braces and hyphens are removed, only uppercase hex digits may remain.
    EXPECT_TRUE (uid.removeCharacters ("{}-").containsOnly ("0123456789ABCDEF"));
}

TEST_F (PresetManagerTest, PresetBesideTheUserFolderInBothListingOrders)
{
    // Ids follow the order in which the scan meets entries. With A listed first, A takes 2 and B
    // (inside User) takes 3. With User first, B takes 2 and A takes 3. lastItemId is 3 either way.
    for (const bool fileFirst : { true, false })
    {
        SCOPED_TRACE (fileFirst ? "A listed first" : "User listed first");
        // Each pass starts from an empty folder, so files from the first pass cannot affect the
        // second.
        folder().deleteRecursively();
        folder().createDirectory();
        writePresetFile (folder().getChildFile ("User/B.qvrx_preset"), uidFor (2), "B");
        const auto fileA = createFileListedRelativeTo (folder(), "User", fileFirst);

        // An empty File means the file system never listed a file on the wanted side. The pass is
        // reported as failed and skipped rather than asserting on an unknown order.
        if (fileA == juce::File())
        {
            ADD_FAILURE() << "the file system never listed a file on that side of the folder";
            continue;
        }

        writePresetFile (fileA, uidFor (1), "A");
        auto manager = makeManager();

        EXPECT_EQ (describeTree (manager->presetTree), fileFirst ? "default#1 A#2 [User B#3]" : "default#1 [User B#2] A#3");
        EXPECT_EQ (manager->lastItemId, 3);

        Manager::PresetInfo a, b;
        ASSERT_TRUE (manager->findPresetInfo (uidFor (1), a));
        ASSERT_TRUE (manager->findPresetInfo (uidFor (2), b));
        EXPECT_FALSE (a.isUser);
        EXPECT_TRUE (b.isUser);
        EXPECT_EQ (a.file, fileA);
        EXPECT_EQ (b.file, folder().getChildFile ("User/B.qvrx_preset"));
        // Only B, which sits directly in User, is a user preset; A at the top level and the
        // default item 1 are not.
        EXPECT_TRUE (manager->isUserPreset (b.itemId));
        EXPECT_FALSE (manager->isUserPreset (a.itemId));
        EXPECT_FALSE (manager->isUserPreset (1));
    }
}

TEST_F (PresetManagerTest, UserFlagIsNotInheritedByDeeperFolders)
{
    // The user flag covers only presets directly in User. Deep, one folder lower in User/Bass,
    // gets item 2 but is not a user preset.
    writePresetFile (folder().getChildFile ("User/Bass/Deep.qvrx_preset"), uidFor (1), "Deep");
    auto manager = makeManager();

    EXPECT_EQ (describeTree (manager->presetTree), "default#1 [User [Bass Deep#2]]");
    EXPECT_FALSE (manager->isUserPreset (2));
}

TEST_F (PresetManagerTest, ScanTakesOnlyPresetFilesWithAUid)
{
    // Only two of these entries are taken besides the default. The extension matches in any letter
    // case (Upper), and a leading dot does not hide a file (Hidden). A file without a uid, with
    // another extension, holding non-XML text, or empty is left out. An empty folder still appears
    // in the tree.
    writePresetFile (folder().getChildFile ("Upper.QVRX_PRESET"), uidFor (1), "Upper");
    writePresetFile (folder().getChildFile ("NoUid.qvrx_preset"), {}, "NoUid");
    writePresetFile (folder().getChildFile ("Other.xml"), uidFor (3), "Other");
    writePresetFile (folder().getChildFile (".Hidden.qvrx_preset"), uidFor (4), "Hidden");
    folder().getChildFile ("Text.qvrx_preset").replaceWithText ("not xml at all");
    folder().getChildFile ("Empty.qvrx_preset").create();
    folder().getChildFile ("EmptyFolder").createDirectory();
    auto manager = makeManager();

    juce::StringArray names;
    // Walking every id from 1 to lastItemId checks that skipped files consume no ids: each id in
    // that range must resolve.
    for (int id = 1; id <= manager->lastItemId; ++id)
    {
        Manager::PresetInfo info;
        ASSERT_TRUE (manager->findPresetInfo (id, info)) << "item ids must be consecutive, missing " << id;
        names.add (info.name);
    }

    // sort(false) is case-sensitive, so the capitalised names come before "default".
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ("Hidden", "Upper", "default")) << names.joinIntoString (",");
    EXPECT_NE (describeTree (manager->presetTree).indexOf ("[EmptyFolder]"), -1);
}

// A named pipe with the preset extension has no end to read to: the scan must not wait on it
// (the editor would hang while it opens). A helper stands by to unblock a reader if one waits.
TEST_F (PresetManagerTest, ScanNeverWaitsOnAPipeNamedLikeAPreset)
{
    const auto pipe = folder().getChildFile ("Pipe.qvrx_preset");
    folder().createDirectory();
    // mkfifo returns 0 on success. The pipe carries the preset extension, so the scan treats it as
    // a candidate.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    writePresetFile (folder().getChildFile ("Real.qvrx_preset"), uidFor (1), "Real");

    // scanned tells the helper the scan is over. readerWasWaiting records that someone had the
    // pipe open for reading while the helper tried the write end.
    std::atomic<bool> scanned { false }, readerWasWaiting { false };
    std::thread standBy ([&]
    {
        // The helper stops polling after three seconds at most, even if scanned is never set.
        const auto giveUp = juce::Time::getMillisecondCounter() + 3000;

        while (! scanned && juce::Time::getMillisecondCounter() < giveUp)
        {
            // Opening the writing end without blocking succeeds only while someone reads.
            if (const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
            {
                // A successful open of the write end also releases a reader blocked in open. A
                // scan that did open the pipe therefore finishes, and the test reports the failure
                // instead of hanging.
                readerWasWaiting = true;
                ::close (fd);
            }

            // Polls every 10 ms.
            juce::Thread::sleep (10);
        }
    });

    auto manager = makeManager();
    // Set only after the constructor returns, which ends the helper's loop. The join comes before
    // the checks so readerWasWaiting holds its final value.
    scanned = true;
    standBy.join();

    EXPECT_FALSE (readerWasWaiting.load()) << "the scan opened the pipe and waited for a writer";
    // The pipe is left out, and the ordinary preset beside it still gets item 2.
    EXPECT_EQ (describeTree (manager->presetTree), "default#1 Real#2");
}

// The XML reader recurses once per nested element: a corrupt or crafted preset file nested
// hundreds of thousands deep would overflow the stack and take the host down with the editor.
TEST_F (PresetManagerTest, ScanSkipsAFileNestedTooDeepToReadAndKeepsShallowChildren)
{
    juce::MemoryOutputStream deep;
    deep << "<Quorvex uid=\"" << uidFor (1) << "\" preset_name=\"Deep\">";
    // 400000 opening tags with no closing ones make the file deep enough for a per-element
    // recursion to overflow; the scan is expected to skip it.
    for (int i = 0; i < 400000; ++i)
        deep << "<a>";
    folder().createDirectory();
    ASSERT_TRUE (folder().getChildFile ("Deep.qvrx_preset").replaceWithData (deep.getData(), deep.getDataSize()));

    // This valid file holds text that only looks like nesting or an element's end: "/>" inside the
    // name attribute, plus tags inside a comment and inside CDATA. A depth check that counted
    // these would reject it. The name keeps its "/>" as written.
    folder().getChildFile ("Shallow.qvrx_preset")
        .replaceWithText ("<Quorvex uid=\"" + uidFor (2) + "\" preset_name=\"Sh/>allow\"><!-- <x><y> --><note><a/><b>"
                          "<![CDATA[<c><d>]]></b></note></Quorvex>");
    auto manager = makeManager();

    // Only the default and the shallow preset are listed; the deep file takes no item id.
    EXPECT_EQ (describeTree (manager->presetTree), "default#1 Sh/>allow#2");
    // Child element 1 of the tree is the shallow preset, and its first child is note, so the
    // preset's own content is kept in the tree.
    EXPECT_EQ (manager->presetTree.getChildElement (1)->getChildElement (0)->getTagName(), "note");
}

TEST_F (PresetManagerTest, UnnamedPresetKeepsItsEmptyName)
{
    // The empty name attribute is kept as is; the name does not fall back to the file name.
    writePresetFile (folder().getChildFile ("Unnamed.qvrx_preset"), uidFor (1), "");
    auto manager = makeManager();

    Manager::PresetInfo info;
    ASSERT_TRUE (manager->findPresetInfo (2, info));
    EXPECT_TRUE (info.name.isEmpty());
}

TEST_F (PresetManagerTest, TwoFilesWithTheSameUidAreBothListedAndTheUidFindsTheFirst)
{
    // Both files with the same uid take item ids (2 and 3, in listing order). A lookup by that uid
    // returns item 2, the first in the tree, whichever file that is.
    writePresetFile (folder().getChildFile ("One.qvrx_preset"), uidFor (7), "One");
    writePresetFile (folder().getChildFile ("Two.qvrx_preset"), uidFor (7), "Two");
    auto manager = makeManager();
    ASSERT_EQ (manager->lastItemId, 3);

    Manager::PresetInfo second, byUid;
    ASSERT_TRUE (manager->findPresetInfo (2, second));
    ASSERT_TRUE (manager->findPresetInfo (uidFor (7), byUid));
    EXPECT_EQ (byUid.itemId, 2);
    EXPECT_EQ (byUid.name, second.name);
}

// A link that leads into the preset tree never stands in for the folder it leads to: in either
// listing order "User" keeps its name and its presets their user flag, every preset is listed
// once under its real folder, links that form cycles end the walk, and a folder outside the
// tree reached by two links is listed once.
TEST_F (PresetManagerTest, LinksNeverTakeTheRealFoldersPlaceAndCyclesEnd)
{
    // Elsewhere lies outside the presets folder, so presets there can be reached only through
    // links.
    const auto outside = home.home.getChildFile ("Elsewhere");

    for (const bool linkFirst : { true, false })
    {
        SCOPED_TRACE (linkFirst ? "link to User listed before User" : "link to User listed after User");
        folder().deleteRecursively();
        outside.deleteRecursively();
        const auto mine = folder().getChildFile ("User/Mine.qvrx_preset");
        const auto lead = folder().getChildFile ("Factory/Deep/Lead.qvrx_preset");
        writePresetFile (mine, uidFor (1), "Mine");
        writePresetFile (lead, uidFor (2), "Lead");
        writePresetFile (outside.getChildFile ("Far.qvrx_preset"), uidFor (3), "Far");
        writePresetFile (outside.getChildFile ("Sub/Near.qvrx_preset"), uidFor (4), "Near");

        const auto user = folder().getChildFile ("User");
        // Puts a link to User, named from Also_user, on the chosen side of User in the listing.
        // The lambda makes the path it is given a link to User.
        const auto link = makeEntryListedRelativeTo (folder(), "User", linkFirst, "Also_user",
                                                     [&] (const juce::File& f) { return user.createSymbolicLink (f, true); });
        ASSERT_NE (link, juce::File()) << "the file system never listed a link on that side of User";
        // back_to_top in User leads to the presets folder, and up in Factory/Deep leads to
        // Factory; both form cycles. Ext and Factory/Ext_again both lead to Elsewhere. Sub_only
        // leads to Elsewhere/Sub, which Ext also reaches. self in Elsewhere leads to itself, and
        // into_user in Elsewhere leads back into User.
        ASSERT_TRUE (folder().createSymbolicLink (user.getChildFile ("back_to_top"), true));
        ASSERT_TRUE (folder().getChildFile ("Factory").createSymbolicLink (lead.getSiblingFile ("up"), true));
        ASSERT_TRUE (outside.createSymbolicLink (folder().getChildFile ("Ext"), true));
        ASSERT_TRUE (outside.createSymbolicLink (folder().getChildFile ("Factory/Ext_again"), true));
        ASSERT_TRUE (outside.getChildFile ("Sub").createSymbolicLink (folder().getChildFile ("Sub_only"), true));
        ASSERT_TRUE (outside.createSymbolicLink (outside.getChildFile ("self"), true));
        ASSERT_TRUE (user.createSymbolicLink (outside.getChildFile ("into_user"), true));

        auto manager = makeManager();
        const auto tree = describeTree (manager->presetTree);
        // Five items: the default plus Mine, Lead, Far and Near, one each. Any preset reached a
        // second time through a link would raise the count.
        EXPECT_EQ (manager->lastItemId, 5) << tree;

        // Equal first and last positions mean the name occurs at most once in the description.
        for (const auto* name : { "Mine#", "Lead#", "Far#", "Near#" })
            EXPECT_EQ (tree.indexOf (name), tree.lastIndexOf (name)) << tree;

        // No link shows up as a folder under its own name.
        for (const auto& linkName : { link.getFileName(), juce::String ("back_to_top"), juce::String ("up"),
                                       juce::String ("self"), juce::String ("into_user") })
            EXPECT_FALSE (tree.contains ("[" + linkName)) << tree;

        // Mine stays under the real User folder and Lead under Deep, the folders that actually
        // hold them, even when the link to User is listed first.
        EXPECT_TRUE (tree.contains ("[User Mine#")) << tree;
        EXPECT_TRUE (tree.contains ("[Deep Lead#")) << tree;

        Manager::PresetInfo info;
        ASSERT_TRUE (manager->findPresetInfo (uidFor (1), info));
        EXPECT_EQ (info.name, "Mine");
        EXPECT_EQ (info.file, mine);
        EXPECT_TRUE (info.isUser);
        EXPECT_TRUE (manager->isUserPreset (info.itemId));

        ASSERT_TRUE (manager->findPresetInfo (uidFor (2), info));
        EXPECT_EQ (info.file, lead);
        EXPECT_FALSE (info.isUser);

        // Far is reached only through links. It is listed, but it is not a user preset.
        ASSERT_TRUE (manager->findPresetInfo (uidFor (3), info));
        EXPECT_EQ (info.name, "Far");
        EXPECT_FALSE (info.isUser);
    }
}

// Each real preset file is listed once, in its real place: a link to a preset file that the
// tree holds anyway is skipped, whichever of the two the walk reaches first, so the user's own
// preset keeps its uid, its user flag and with them Save and Delete. A preset file outside the
// tree is listed where a link first leads to it, once however many links (to it or to its
// folder) lead there.
TEST_F (PresetManagerTest, LinksToPresetFilesNeverListAPresetTwice)
{
    const auto outside = home.home.getChildFile ("Elsewhere");

    for (const bool linksFirst : { true, false })
    {
        SCOPED_TRACE (linksFirst ? "folder of the links listed before User" : "folder of the links listed after User");
        folder().deleteRecursively();
        outside.deleteRecursively();
        const auto user = folder().getChildFile ("User");
        const auto mine = user.getChildFile ("A.qvrx_preset");
        writePresetFile (mine, uidFor (1), "A");
        writePresetFile (folder().getChildFile ("Bass/B.qvrx_preset"), uidFor (2), "B");
        const auto far = outside.getChildFile ("Far.qvrx_preset");
        writePresetFile (far, uidFor (3), "Far");

        // Here Factory is a real folder, created on the chosen side of User, that holds links to
        // preset files.
        const auto links = makeEntryListedRelativeTo (folder(), "User", linksFirst, "Factory",
                                                      [] (const juce::File& f) { return f.createDirectory().wasOk(); });
        ASSERT_NE (links, juce::File()) << "the file system never listed a folder on that side of User";
        const auto linkToA = links.getChildFile ("LinkToA.qvrx_preset");
        // LinkToA leads to User/A, and LinkToLinkToA leads there through LinkToA. User/LinkToB
        // leads to Bass/B. LinkToFar and AgainFar lead to the outside Far, and Ext leads to the
        // outside folder that holds Far.
        ASSERT_TRUE (mine.createSymbolicLink (linkToA, true));
        ASSERT_TRUE (linkToA.createSymbolicLink (links.getChildFile ("LinkToLinkToA.qvrx_preset"), true));
        ASSERT_TRUE (folder().getChildFile ("Bass/B.qvrx_preset").createSymbolicLink (user.getChildFile ("LinkToB.qvrx_preset"), true));
        const auto linkToFar = links.getChildFile ("LinkToFar.qvrx_preset");
        ASSERT_TRUE (far.createSymbolicLink (linkToFar, true));
        ASSERT_TRUE (far.createSymbolicLink (links.getChildFile ("AgainFar.qvrx_preset"), true));
        const auto linkToOutside = folder().getChildFile ("Ext");
        ASSERT_TRUE (outside.createSymbolicLink (linkToOutside, true));

        auto manager = makeManager();
        const auto tree = describeTree (manager->presetTree);
        // Four items: the default, A, B and Far. Neither a link to a preset already in the tree
        // nor a second path to Far takes an id.
        EXPECT_EQ (manager->lastItemId, 4) << tree;

        for (const auto* name : { "A#", "B#", "Far#" })
            EXPECT_EQ (tree.indexOf (name), tree.lastIndexOf (name)) << name << " in " << tree;

        Manager::PresetInfo info;
        ASSERT_TRUE (manager->findPresetInfo (uidFor (1), info));
        EXPECT_EQ (info.file, mine);
        EXPECT_TRUE (info.isUser);
        EXPECT_TRUE (manager->isUserPreset (info.itemId));

        ASSERT_TRUE (manager->findPresetInfo (uidFor (2), info));
        EXPECT_EQ (info.file, folder().getChildFile ("Bass/B.qvrx_preset"));
        EXPECT_FALSE (info.isUser) << "a link in User makes no user preset of another folder's file";

        ASSERT_TRUE (manager->findPresetInfo (uidFor (3), info));
        // Far may be listed under Factory or under Ext, whichever the walk reaches first, so both
        // parents are accepted.
        EXPECT_TRUE (info.file.getParentDirectory() == links || info.file.getParentDirectory() == linkToOutside)
            << "the outside preset is listed where a link leads to it: " << info.file.getFullPathName();
    }
}

TEST_F (PresetManagerTest, LookupsRejectIdsOutsideTheScanAndMatchFilesAsTheFileSystemNamesThem)
{
    const auto file = folder().getChildFile ("User/Bass.qvrx_preset");
    writePresetFile (file, uidFor (1), "Bass");
    auto manager = makeManager();

    Manager::PresetInfo info;
    // Ids outside 1 to lastItemId (here 0 and 3), an empty or unknown uid, and a file the scan did
    // not list all fail; the listed file resolves to item 2.
    EXPECT_FALSE (manager->findPresetInfo (0, info));
    EXPECT_FALSE (manager->findPresetInfo (3, info));
    EXPECT_FALSE (manager->findPresetInfo (juce::String(), info));
    EXPECT_FALSE (manager->findPresetInfo (uidFor (9), info));
    EXPECT_FALSE (manager->findPresetInfo (folder().getChildFile ("User/Gone.qvrx_preset"), info));

    ASSERT_TRUE (manager->findPresetInfo (file, info));
    EXPECT_EQ (info.itemId, 2);

    // Linux compares names exactly: a listed path in other letter case is another file.
    juce::XmlElement& element = *manager->presetTree.getChildByName ("User")->getChildElement (0);
    // Lookup by file compares against the element's preset_file attribute. Changing only the
    // letter case of that attribute makes the same file no longer match.
    element.setAttribute ("preset_file", file.getFullPathName().toUpperCase());
    EXPECT_FALSE (manager->findPresetInfo (file, info));
}

TEST_F (PresetManagerTest, LoadingMakesThePresetCurrentAndClearsTheUndoHistory)
{
    // The file stores values for drive, bypass and level, and the load must apply them.
    writePresetFile (folder().getChildFile ("User/Bass.qvrx_preset"), uidFor (1), "Bass",
                     { { "drive", 0.8 }, { "bypass", 1.0 }, { "level", 0.25 } });
    auto manager = makeManager();

    // Two parameter changes split by a new transaction leave undo history behind, which loading
    // must clear.
    parameter (processor, "blend")->setValueNotifyingHost (0.3f);
    processor.undoManager.beginNewTransaction();
    parameter (processor, "middle")->setValueNotifyingHost (0.3f);
    ASSERT_TRUE (manager->loadPresetState (2));

    EXPECT_EQ (processor.presetGuid, uidFor (1));
    EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.8f);
    EXPECT_FLOAT_EQ (parameter (processor, "bypass")->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (parameter (processor, "level")->getValue(), 0.25f);
    EXPECT_FALSE (processor.undoManager.canUndo());
    // After item 2 loads, the current preset is the user's Bass, so isUserPreset with 0 reports
    // true.
    EXPECT_TRUE (manager->isUserPreset (0));

    // The tree's copy of the default preset plays no role: item 1 loads the defaults.
    manager->presetTree.getChildElement (0)->setAttribute ("drive", 0.1);
    ASSERT_TRUE (manager->loadPresetState (1));
    EXPECT_EQ (processor.presetGuid, cmn::builtInDefaultPresetGuid);
    // Item 1 restores defaults even for parameters the Bass file never set: blend, moved to 0.3
    // earlier, returns to 1.0.
    EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (parameter (processor, "bypass")->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (parameter (processor, "blend")->getValue(), 1.0f);

    // 0 and ids past lastItemId (here 3) are refused.
    EXPECT_FALSE (manager->loadPresetState (3));
    EXPECT_FALSE (manager->loadPresetState (0));
}

TEST_F (PresetManagerTest, CurrentPresetHasChangesOnlyWhileParametersDifferFromIt)
{
    writePresetFile (folder().getChildFile ("User/Bass.qvrx_preset"), uidFor (1), "Bass", { { "drive", 0.8 } });
    auto manager = makeManager();
    // Starts with the built-in default as the current preset.
    ASSERT_TRUE (manager->loadPresetState (1));

    Manager::PresetInfo info;
    // Looks up whichever preset is current by its uid and returns that preset's change flag.
    auto currentHasChanges = [&]
    {
        EXPECT_TRUE (manager->findPresetInfo (processor.presetGuid, info));
        return info.hasChanges;
    };

    EXPECT_FALSE (currentHasChanges());
    // Moving treble 0.01 away from the default's 0.5 counts as a change. Setting it back to 0.5
    // clears the flag, so the flag follows the values rather than the history of edits.
    parameter (processor, "treble")->setValueNotifyingHost (0.51f);
    EXPECT_TRUE (currentHasChanges());
    parameter (processor, "treble")->setValueNotifyingHost (0.5f);
    EXPECT_FALSE (currentHasChanges());

    // Only the current preset can have changes.
    parameter (processor, "treble")->setValueNotifyingHost (0.9f);
    // Bass is not current, so it shows no changes even though treble now differs.
    ASSERT_TRUE (manager->findPresetInfo (2, info));
    EXPECT_FALSE (info.hasChanges);

    // The file lacks most parameters: nothing to compare them with, so it shows changes
    // right after loading; loading it again while current copies every parameter into it.
    ASSERT_TRUE (manager->loadPresetState (2));
    EXPECT_TRUE (currentHasChanges());
    ASSERT_TRUE (manager->loadPresetState (2));
    // Reloading keeps the live values (treble stays at 0.9), and the preset stops showing changes.
    EXPECT_FALSE (currentHasChanges());
    EXPECT_FLOAT_EQ (parameter (processor, "treble")->getValue(), 0.9f);
}

TEST_F (PresetManagerTest, NavigationStepsByItemIdWithoutASelector)
{
    writePresetFile (folder().getChildFile ("User/Bass.qvrx_preset"), uidFor (1), "Bass");
    auto manager = makeManager();

    // With two items, the default and Bass, the default has only a next neighbour.
    EXPECT_FALSE (manager->canGotoPrevPreset());
    EXPECT_TRUE (manager->canGotoNextPreset());
    manager->gotoNextPreset();
    EXPECT_EQ (processor.presetGuid, uidFor (1));
    EXPECT_TRUE (manager->canGotoPrevPreset());
    EXPECT_FALSE (manager->canGotoNextPreset());
    // At the last item gotoNextPreset does nothing; it does not wrap around to the first item.
    manager->gotoNextPreset();
    EXPECT_EQ (processor.presetGuid, uidFor (1));
    manager->gotoPrevPreset();
    EXPECT_EQ (processor.presetGuid, cmn::builtInDefaultPresetGuid);

    // 0 and lastItemId + 1 (here 3) lie outside the scan and leave the current preset unchanged.
    manager->gotoPreset (0);
    manager->gotoPreset (manager->lastItemId + 1);
    EXPECT_EQ (processor.presetGuid, cmn::builtInDefaultPresetGuid);

    // A current uid that no preset has: no neighbours, not a user preset.
    processor.presetGuid = uidFor (99);
    EXPECT_FALSE (manager->canGotoNextPreset());
    EXPECT_FALSE (manager->canGotoPrevPreset());
    EXPECT_FALSE (manager->isUserPreset (0));
}

TEST_F (PresetManagerTest, CurrentPresetSurvivesTheProcessorStateAndANewManager)
{
    // This file is written with allParameters, with drive set to 0.8, and after loading it shows
    // no changes.
    writePresetFile (folder().getChildFile ("User/Bass.qvrx_preset"), uidFor (1), "Bass", allParameters ({ { "drive", 0.8 } }));
    auto manager = makeManager();
    ASSERT_TRUE (manager->loadPresetState (2));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The first manager is destroyed before the second is built, so only the saved processor state
    // carries the current uid across.
    manager.reset();

    QuorvexProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.presetGuid, uidFor (1));

    // The second manager's own scan finds the restored uid as Bass, a user preset with no changes.
    Manager second (restored, presetsPath, nullptr);
    Manager::PresetInfo info;
    ASSERT_TRUE (second.findPresetInfo (restored.presetGuid, info));
    EXPECT_EQ (info.name, "Bass");
    EXPECT_FALSE (info.hasChanges);
    EXPECT_TRUE (second.isUserPreset (0));
}

TEST_F (PresetManagerTest, ChangeMessageIsSentWhenAUidBecomesCurrent)
{
    // Counts the change callbacks delivered through the message loop.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;

    auto manager = makeManager();
    manager->addChangeListener (&counter);
    // The same uid is set twice, and the count only needs to reach one, because the two calls may
    // yield a single callback once messages are pumped.
    manager->setProceesorPresetGuid (uidFor (3));
    manager->setProceesorPresetGuid (uidFor (3));
    pumpMessages();
    EXPECT_GE (counter.count, 1);
    EXPECT_EQ (processor.presetGuid, uidFor (3));
    manager->removeChangeListener (&counter);
}

TEST_F (PresetManagerTest, ListensToEveryParameterUntilDestroyed)
{
    auto manager = makeManager();
    // Clears the flag and any update left pending by construction, so the change below is the only
    // one observed.
    manager->paramChanged = false;
    manager->handleUpdateNowIfNeeded();

    // A parameter change raises paramChanged and leaves an update pending; handling that update at
    // once clears the flag.
    parameter (processor, "presence")->setValueNotifyingHost (0.7f);
    EXPECT_TRUE (manager->paramChanged.load());
    EXPECT_TRUE (manager->isUpdatePending());
    manager->handleUpdateNowIfNeeded();
    EXPECT_FALSE (manager->paramChanged.load());

    manager.reset();
    parameter (processor, "presence")->setValueNotifyingHost (0.2f); // must not reach a deleted manager
}

TEST (PresetChangeTrackingConcurrency, ParameterChangesFromAnotherThreadOnlyRaiseTheFlag)
{
    // Runs without the fixture, so the home, processor and manager all belong to this test alone.
    TemporaryHome home;
    QuorvexProcessor processor;
    writePresetFile (home.presetsFolder().getChildFile ("User/Bass.qvrx_preset"), uidFor (1), "Bass");
    Manager manager (processor, presetsPath, nullptr);
    ASSERT_TRUE (manager.loadPresetState (2));
    // Handles any update left by the load, so the flag starts clear.
    manager.handleUpdateNowIfNeeded();

    std::atomic<bool> done { false };
    // Drive changes 2001 times on this thread, ending at 0.33, while the main thread keeps pumping
    // messages. Updates are therefore handled during the burst, not only after it.
    std::thread automation ([&]
    {
        auto* drive = parameter (processor, "drive");
        for (int i = 0; i < 2000; ++i)
            drive->setValueNotifyingHost ((float) (i % 100) / 100.0f);
        drive->setValueNotifyingHost (0.33f);
        done = true;
    });

    while (! done)
        pumpMessages (5);

    automation.join();
    // After the join, one last pump handles the final change, so paramChanged must be clear.
    pumpMessages();

    EXPECT_FALSE (manager.paramChanged.load());
    Manager::PresetInfo info;
    ASSERT_TRUE (manager.findPresetInfo (processor.presetGuid, info));
    // After the burst, the current Bass preset shows changes.
    EXPECT_TRUE (info.hasChanges);
}
