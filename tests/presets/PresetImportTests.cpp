#include "PresetTestSupport.h"
#include "HostileInputSupport.h"

using namespace presets_test;
using Manager = cmn::PluginPresetManager;

namespace
{
class PresetImportTest : public ManagerFixture
{
protected:
    juce::File dropFolder() const { return home.home.getChildFile ("Downloads"); }
};
} // namespace

TEST_F (PresetImportTest, OnlyDragsHoldingAPresetFileAreWelcome)
{
    auto manager = makeManager();
    EXPECT_TRUE (manager->isInterestedInFileDrag ({ "/x/a.txt", "/x/B.QVRX_PRESET" }));
    EXPECT_TRUE (manager->isInterestedInFileDrag ({ "/nowhere/missing.qvrx_preset" }));
    EXPECT_FALSE (manager->isInterestedInFileDrag ({ "/x/a.txt", "/x/qvrx_preset", "/x/a.qvrx_preset.bak" }));
    EXPECT_FALSE (manager->isInterestedInFileDrag ({}));
}

TEST_F (PresetImportTest, DroppedPresetsAreCopiedIntoUserAndTheLastBecomesCurrent)
{
    const auto a = dropFolder().getChildFile ("a.qvrx_preset");
    const auto b = dropFolder().getChildFile ("b.qvrx_preset");
    writePresetFile (a, uidFor (1), "Alpha", allParameters ({ { "drive", 0.1 } }));
    writePresetFile (b, uidFor (2), "Beta", allParameters ({ { "drive", 0.2 } }));
    dropFolder().getChildFile ("notes.txt").replaceWithText ("skip me");
    auto manager = makeManager();

    manager->filesDropped ({ a.getFullPathName(), dropFolder().getChildFile ("notes.txt").getFullPathName(),
                             b.getFullPathName() });

    const auto userFolder = describeTree (manager->presetTree).fromFirstOccurrenceOf ("[User ", false, false);
    EXPECT_TRUE (userFolder.contains ("Alpha#") && userFolder.contains ("Beta#")) << userFolder;
    EXPECT_EQ (currentName (*manager), "Beta");
    EXPECT_EQ (processor.presetGuid, uidFor (2));
    EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.2f);
    EXPECT_TRUE (manager->isUserPreset (0));
    EXPECT_TRUE (a.existsAsFile() && b.existsAsFile()) << "the dropped files stay where they were";
    EXPECT_EQ (manager->presetsFolder.getChildFile ("User").getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (PresetImportTest, DroppingTheSameFileTwiceGivesASecondPresetWithAFreshUid)
{
    const auto a = dropFolder().getChildFile ("a.qvrx_preset");
    writePresetFile (a, uidFor (1), "Alpha", allParameters());
    auto manager = makeManager();

    manager->filesDropped ({ a.getFullPathName() });
    manager->filesDropped ({ a.getFullPathName() });

    EXPECT_EQ (manager->lastItemId, 3);
    EXPECT_EQ (currentName (*manager), "Alpha(1)");
    EXPECT_NE (processor.presetGuid, uidFor (1));
    Manager::PresetInfo first;
    ASSERT_TRUE (manager->findPresetInfo (uidFor (1), first));
    EXPECT_EQ (first.name, "Alpha");
}

TEST_F (PresetImportTest, CopyOfTheDefaultPresetAndUnreadableFilesGetTheirOwnUid)
{
    const auto copyOfDefault = dropFolder().getChildFile ("default.qvrx_preset");
    writePresetFile (copyOfDefault, cmn::builtInDefaultPresetGuid, "default", allParameters());
    const auto junk = dropFolder().getChildFile ("junk.qvrx_preset");
    junk.replaceWithText ("not xml");
    auto manager = makeManager();

    manager->filesDropped ({ copyOfDefault.getFullPathName(), junk.getFullPathName() });

    EXPECT_EQ (manager->lastItemId, 3);
    EXPECT_EQ (currentName (*manager), "dropped_preset");
    juce::StringArray uids;
    for (int id = 1; id <= manager->lastItemId; ++id)
    {
        Manager::PresetInfo info;
        ASSERT_TRUE (manager->findPresetInfo (id, info));
        uids.addIfNotAlreadyThere (info.guid);
        if (id == 2 || id == 3)
        {
            EXPECT_TRUE (info.name == "default(1)" || info.name == "dropped_preset") << info.name;
        }
    }
    EXPECT_EQ (uids.size(), 3) << "every preset keeps a uid of its own";
}

TEST_F (PresetImportTest, DropWithoutPresetFilesChangesNothing)
{
    writePresetFile (home.presetsFolder().getChildFile ("User/Bass.qvrx_preset"), uidFor (1), "Bass");
    auto manager = makeManager();
    writePresetFile (home.presetsFolder().getChildFile ("User/Later.qvrx_preset"), uidFor (2), "Later");

    manager->filesDropped ({ dropFolder().getChildFile ("a.txt").getFullPathName() });
    EXPECT_EQ (manager->lastItemId, 2) << "no rescan";
    EXPECT_EQ (processor.presetGuid, cmn::builtInDefaultPresetGuid);
}

// The uid that the import makes from the target path may itself be taken, here by a preset
// once saved as "Alpha" and renamed since: the import still ends, with a uid of its own.
TEST_F (PresetImportTest, UidMadeFromATakenTargetPathIsReplacedByAnUnusedOne)
{
    const auto userFolder = home.presetsFolder().getChildFile ("User");
    const auto takenUid = cmn::createGUID (userFolder.getChildFile ("Alpha.qvrx_preset").getFullPathName());
    writePresetFile (userFolder.getChildFile ("Renamed.qvrx_preset"), takenUid, "Renamed");
    const auto withoutUid = dropFolder().getChildFile ("a.qvrx_preset");
    writePresetFile (withoutUid, {}, "Alpha", allParameters());
    const auto withTakenUid = dropFolder().getChildFile ("b.QVRX_PRESET");
    writePresetFile (withTakenUid, takenUid, "Beta", allParameters());
    auto manager = makeManager();

    manager->filesDropped ({ withoutUid.getFullPathName() });
    EXPECT_EQ (currentName (*manager), "Alpha");
    manager->filesDropped ({ withTakenUid.getFullPathName() });
    EXPECT_EQ (currentName (*manager), "Beta");

    ASSERT_EQ (manager->lastItemId, 4);
    juce::StringArray uids;
    for (int id = 1; id <= manager->lastItemId; ++id)
    {
        Manager::PresetInfo info;
        ASSERT_TRUE (manager->findPresetInfo (id, info));
        EXPECT_EQ (info.guid.length(), 38) << info.name;
        uids.addIfNotAlreadyThere (info.guid);
    }
    EXPECT_EQ (uids.size(), 4) << uids.joinIntoString (" ");

    Manager::PresetInfo renamed;
    ASSERT_TRUE (manager->findPresetInfo (takenUid, renamed));
    EXPECT_EQ (renamed.name, "Renamed");
}

// Every file of a drop gets a uid that no other preset has, the other files of the same drop
// included: the first keeps the uid it came with, the next ones get fresh ones.
TEST_F (PresetImportTest, FilesOfOneDropWithTheSameUidGetUidsOfTheirOwn)
{
    const auto a = dropFolder().getChildFile ("a.qvrx_preset");
    const auto b = dropFolder().getChildFile ("b.qvrx_preset");
    const auto c = dropFolder().getChildFile ("c.qvrx_preset");
    writePresetFile (a, uidFor (7), "Alpha", allParameters ({ { "drive", 0.1 } }));
    writePresetFile (b, uidFor (7), "Beta", allParameters ({ { "drive", 0.2 } }));
    writePresetFile (c, uidFor (7), "Gamma", allParameters ({ { "drive", 0.3 } }));
    auto manager = makeManager();

    manager->filesDropped ({ a.getFullPathName(), b.getFullPathName(), c.getFullPathName() });
    ASSERT_EQ (manager->lastItemId, 4);

    const auto userFolder = manager->presetsFolder.getChildFile ("User");
    juce::StringArray uids;

    for (const auto* name : { "Alpha", "Beta", "Gamma" })
    {
        Manager::PresetInfo info;
        ASSERT_TRUE (manager->findPresetInfo (userFolder.getChildFile (juce::String (name) + ".qvrx_preset"), info)) << name;
        EXPECT_EQ (info.name, name);
        EXPECT_EQ (info.guid.length(), 38);
        uids.add (info.guid);
    }

    EXPECT_EQ (uids[0], uidFor (7));
    uids.removeDuplicates (false);
    EXPECT_EQ (uids.size(), 3) << uids.joinIntoString (" ");
    EXPECT_EQ (currentName (*manager), "Gamma");
    EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.3f);
}

// The import makes the file it wrote current. Another preset's file whose name differs only in
// letter case ("BASS.qvrx_preset" beside the new "Bass.qvrx_preset") is another file on Linux,
// also when the scan lists it first.
TEST_F (PresetImportTest, TheImportedFileBecomesCurrentBesideANameDifferingOnlyInCase)
{
    const auto userFolder = home.presetsFolder().getChildFile ("User");
    const auto target = userFolder.getChildFile ("Bass.qvrx_preset");

    // The target's name in other letter cases, until the file system lists one before the target
    // (a stand-in at the target's name while the order is looked at).
    writePresetFile (target, uidFor (9), "stand-in");
    juce::File other;

    for (int variant = 0; variant < 64 && other == juce::File(); ++variant)
    {
        juce::String name;
        int letter = 0;

        for (auto c : target.getFileName())
            name << (juce::CharacterFunctions::isLetter (c) && ((variant >> letter++) & 1) != 0
                         ? juce::CharacterFunctions::toUpperCase (c) : juce::CharacterFunctions::toLowerCase (c));

        if (name == target.getFileName())
            continue;

        const auto file = userFolder.getChildFile (name);
        writePresetFile (file, uidFor (1), "Other", allParameters ({ { "drive", 0.1 } }));
        const auto order = listingOrder (userFolder);

        if (order.indexOf (name) < order.indexOf (target.getFileName()))
            other = file;
        else
            ASSERT_TRUE (file.deleteFile());
    }

    ASSERT_NE (other, juce::File()) << "the file system never listed another case first";
    ASSERT_TRUE (target.deleteFile());
    const auto dropped = dropFolder().getChildFile ("dropped.qvrx_preset");
    writePresetFile (dropped, uidFor (2), "Bass", allParameters ({ { "drive", 0.6 } }));
    auto manager = makeManager();

    manager->filesDropped ({ dropped.getFullPathName() });

    ASSERT_TRUE (target.existsAsFile());
    const auto order = listingOrder (userFolder);

    if (order.indexOf (other.getFileName()) > order.indexOf (target.getFileName()))
        GTEST_SKIP() << "this file system lists the new file first: " << order.joinIntoString (" ").toStdString();

    Manager::PresetInfo info;
    ASSERT_TRUE (manager->findCurrentPresetInfo (info));
    EXPECT_EQ (info.name, juce::String ("Bass"));
    EXPECT_EQ (info.file, target);
    EXPECT_EQ (processor.presetGuid, uidFor (2));
    EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.6f);
    EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("\n");
}

// Names that JUCE would take as a path, that are too long for a file name, or whose bracketed
// number cannot be continued are imported all the same, under the name they came with (made unique).
TEST_F (PresetImportTest, DroppedPresetsWithAwkwardNamesAreImported)
{
    juce::String cjk;
    for (int i = 0; i < 100; ++i)
        cjk << juce::String (juce::CharPointer_UTF8 ("\xe5\xad\x97"));

    writePresetFile (home.presetsFolder().getChildFile ("User/Max.qvrx_preset"), uidFor (1), "x(9223372036854775807)");

    const std::pair<juce::String, juce::String> cases[] = {
        { "~", "~" },
        { "~/Bass", "~/Bass" },
        { cjk, cjk },
        { "x(9223372036854775807)", "x(9223372036854775807)(1)" },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name.substring (0, 12));
        const auto file = dropFolder().getChildFile ("dropped.qvrx_preset");
        writePresetFile (file, {}, name, allParameters ({ { "drive", 0.4 } }));
        auto manager = makeManager();
        const auto before = manager->lastItemId;

        manager->filesDropped ({ file.getFullPathName() });

        EXPECT_EQ (manager->lastItemId, before + 1);
        EXPECT_EQ (currentName (*manager), expected);
        EXPECT_TRUE (manager->isUserPreset (0));
        EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.4f);
    }
}

//==============================================================================
namespace
{
const juce::String cjkCharacter { juce::CharPointer_UTF8 ("\xe5\xad\x97") };

// The text the preset writer writes for an element (the framework's default text form).
size_t writtenBytes (const juce::XmlElement& element)
{
    return element.toString().getNumBytesAsUTF8();
}

// A preset root with every parameter, a uid and a name, and a "note" of `count` CJK characters
// written raw (three bytes each, where the preset writer spends eight on a reference).
juce::XmlElement notedPreset (int count)
{
    juce::XmlElement root ("Quorvex");
    root.setAttribute ("uid", uidFor (1));
    root.setAttribute ("preset_name", "Noted");

    for (const auto& [id, value] : allParameters())
        root.setAttribute (id, value);

    root.setAttribute ("note", quorvex_test::repeated (cjkCharacter, count));
    return root;
}

// The element as the framework writes it, but with its CJK characters as raw UTF-8.
void writeRaw (const juce::File& file, const juce::XmlElement& element)
{
    const auto reference = ("&#" + juce::String ((int) cjkCharacter[0]) + ";").toStdString();
    const auto written = element.toString().toStdString();
    std::string text;

    for (size_t i = 0; i < written.size();)
    {
        if (written.compare (i, reference.size(), reference) == 0)
        {
            text += cjkCharacter.toRawUTF8();
            i += reference.size();
        }
        else
        {
            text += written[i++];
        }
    }

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
}

juce::XmlElement presetWithAttributes (int extraAttributes)
{
    juce::XmlElement root ("Quorvex");
    root.setAttribute ("preset_name", "Many");

    for (int i = 0; i < extraAttributes; ++i)
        root.setAttribute ("a" + juce::String (i), i);

    return root;
}
} // namespace

// A dropped file that reads may still be one whose element, written by the preset writer
// with "preset_name" and "uid" added and non-ASCII text as references, the reader would
// refuse: it is imported as a file that does not read (the empty "dropped_preset"), never as
// a file that no scan lists. The largest element that reads back is imported as it is.
TEST_F (PresetImportTest, DroppedFilesAreImportedAsTheyReadBackOrAsTheEmptyPreset)
{
    const auto notedAtTheCap = [] (int extra)
    {
        const auto perCharacter = writtenBytes (notedPreset (1)) - writtenBytes (notedPreset (0));
        const auto count = (int) ((cmn::XmlReader::maximumTextBytes - writtenBytes (notedPreset (0))) / perCharacter);
        return notedPreset (count + extra);
    };

    const auto attributesAtTheCap = cmn::XmlReader::maximumAttributesPerElement - 1; // "uid" comes on top

    struct Case
    {
        const char* what;
        juce::XmlElement dropped;
        juce::String name;     // as imported
        int attributes;        // of the imported element, as the scan reads it
        int noteLength;
    };

    const Case cases[] = {
        { "raw CJK note written at the size cap", notedAtTheCap (0), "Noted", 14, notedAtTheCap (0).getStringAttribute ("note").length() },
        { "raw CJK note written one character over the size cap", notedAtTheCap (1), "dropped_preset", 2, 0 },
        { "attributes up to the cap with the uid", presetWithAttributes (attributesAtTheCap - 1), "Many", attributesAtTheCap + 1, 0 },
        { "attributes one over the cap with the uid", presetWithAttributes (attributesAtTheCap), "dropped_preset", 2, 0 },
        { "raw CJK name of half a mebibyte", [] { auto e = notedPreset (0); e.setAttribute ("preset_name", quorvex_test::repeated (cjkCharacter, 170000)); return e; }(),
          quorvex_test::repeated (cjkCharacter, Manager::maximumPresetNameLength), 14, 0 },
    };

    const auto importAndCheck = [&] (const Case& c)
    {
        const auto dropped = dropFolder().getChildFile ("dropped.qvrx_preset");
        writeRaw (dropped, c.dropped);
        ASSERT_LE (dropped.getSize(), (juce::int64) cmn::XmlReader::maximumTextBytes) << "the dropped file itself reads";
        auto manager = makeManager();

        manager->filesDropped ({ dropped.getFullPathName() });

        EXPECT_EQ (currentName (*manager), c.name);
        EXPECT_EQ (manager->lastItemId, 2);

        const auto userFiles = manager->presetsFolder.getChildFile ("User").findChildFiles (juce::File::findFiles, false);
        ASSERT_EQ (userFiles.size(), 1);
        EXPECT_LE (userFiles[0].getSize(), (juce::int64) cmn::XmlReader::maximumTextBytes);

        Manager::PresetInfo imported;
        EXPECT_TRUE (manager->findPresetInfo (userFiles[0], imported)) << "every imported file is listed";
        const auto read = cmn::XmlReader::parseFile (userFiles[0]);
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->getNumAttributes(), c.attributes);
        EXPECT_EQ (read->getStringAttribute ("note").length(), c.noteLength);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        importAndCheck (c);
        home.presetsFolder().deleteRecursively();
    }
}
