// What the product takes in from outside (preset files, dropped files, typed names, state
// blocks) it can always write back in a form that it reads again: a preset file and a state
// block that the guarded reader accepts, with the same uid and name.

#include "PresetTestSupport.h"
#include "HostileInputSupport.h"
#include "cmn_XmlReader.h"

#include <cstring>
#include <string>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;

using quorvex_test::repeated;

namespace
{
const juce::String cjk { juce::CharPointer_UTF8 ("\xe5\xad\x97") };
const juce::String replacementCharacter = juce::String::charToString ((juce::juce_wchar) 0xfffd);
const juce::String widest = juce::String::charToString ((juce::juce_wchar) 0x10ffff); // written as "&#1114111;"

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A preset file's text as a hand (or another program) may write it: raw UTF-8, on one line.
juce::String presetFileText (const juce::String& uid, const juce::String& name)
{
    juce::String text = "<Quorvex uid=\"" + uid + "\" preset_name=\"" + name + "\"";

    for (const auto& [id, value] : allParameters())
        text << " " << id << "=\"" << value << "\"";

    return text + "/>";
}

// Room the reader's size cap leaves for one attribute value of a preset file's text.
int roomForOneValue (const juce::String& otherValue)
{
    return (int) cmn::XmlReader::maximumTextBytes - (int) presetFileText (otherValue, {}).getNumBytesAsUTF8() - 16;
}

class PresetCapsTest : public ManagerFixture
{
};
} // namespace

// Every preset that a scan lists can be selected, saved into a state block that a fresh
// processor restores, and saved over into a file that the next scan lists again, under the
// same name. A uid longer than any uid the product makes is read as a missing uid (the scan
// skips the file), and a name is read up to its cap.
TEST_F (PresetCapsTest, EveryListedPresetSavesToAStateBlockAndAFileThatReadBack)
{
    struct Case
    {
        const char* what;
        juce::String uid, name;
        bool listed;
        int nameLength; // as listed
    };

    const auto readCap = Manager::maximumPresetNameLength + Manager::roomForUniqueNumber;

    const Case cases[] = {
        { "ordinary", uidFor (1), "Ordinary", true, 8 },
        { "uid near the size cap", "{" + repeated ("A", roomForOneValue ({}) - 2) + "}", "Long uid", false, 0 },
        { "uid one character over its cap", repeated ("u", Manager::maximumUidLength + 1), "Long uid", false, 0 },
        { "uid at its cap", repeated ("u", Manager::maximumUidLength), "Uid at the cap", true, 14 },
        { "name of CJK characters near the size cap", uidFor (2), repeated (cjk, roomForOneValue (uidFor (2)) / 3), true,
          readCap },
        { "name of ASCII near the size cap", uidFor (3), repeated ("n", roomForOneValue (uidFor (3))), true, readCap },
        { "name of CJK characters at the cap", uidFor (4), repeated (cjk, readCap), true, readCap },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = home.presetsFolder().getChildFile ("Case.qvrx_preset");
        home.presetsFolder().createDirectory();
        ASSERT_TRUE (file.replaceWithText (presetFileText (c.uid, c.name), false, false, nullptr));
        ASSERT_LE (file.getSize(), (juce::int64) cmn::XmlReader::maximumTextBytes);
        auto manager = makeManager();

        Manager::PresetInfo info;
        const auto listed = manager->findPresetInfo (file, info);
        EXPECT_EQ (listed, c.listed);

        if (! listed)
        {
            EXPECT_EQ (manager->lastItemId, 1);
            continue;
        }

        EXPECT_EQ (info.guid, c.uid);
        EXPECT_EQ (info.name, c.name.substring (0, c.nameLength));
        EXPECT_TRUE (manager->loadPresetState (info.itemId));
        parameter (processor, "drive")->setValueNotifyingHost (0.73f);

        // The state block restores in a fresh processor, uid and all.
        const auto block = stateOf (processor);
        EXPECT_LE (block.getSize(), cmn::XmlReader::maximumTextBytes);
        QuorvexProcessor restored;
        restored.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (parameter (restored, "drive")->getValue(), 0.73f);
        EXPECT_EQ (restored.presetGuid, info.guid);

        // Saved over, the file is listed again under the same uid and name.
        EXPECT_TRUE (manager->saveCurrentPreset());
        EXPECT_LE (file.getSize(), (juce::int64) cmn::XmlReader::maximumTextBytes);
        manager->scanAllPresets();
        Manager::PresetInfo again;
        EXPECT_TRUE (manager->findPresetInfo (file, again));
        EXPECT_EQ (again.guid, info.guid);
        EXPECT_EQ (again.name, info.name);
    }
}

// A host may hand over any block the reader accepts. Whatever uid it holds, the block saved
// after it restores again: a uid longer than the cap is read as a missing one.
TEST_F (PresetCapsTest, StateBlockWithAnOverlongUidSavesABlockThatRestores)
{
    const struct
    {
        const char* what;
        juce::String uid, restoredUid;
    } cases[] = {
        { "raw CJK near the size cap", repeated (cjk, 340000), {} },
        { "ASCII one over the cap", repeated ("u", Manager::maximumUidLength + 1), {} },
        { "the longest uid kept, of the widest characters", repeated (widest, Manager::maximumUidLength),
          repeated (widest, Manager::maximumUidLength) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Written raw, as a host or another program might: the reader takes it.
        const auto text = "<state><params><PARAM id=\"drive\" value=\"33\"/></params><otherState preset_uid=\"" + c.uid
                          + "\"/></state>";
        juce::MemoryBlock hostBlock ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
        hostBlock.append (&length, 4);
        hostBlock.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        ASSERT_LE (text.getNumBytesAsUTF8(), cmn::XmlReader::maximumTextBytes);

        QuorvexProcessor first;
        first.setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
        EXPECT_FLOAT_EQ (parameter (first, "drive")->getValue(), 0.33f) << "the host's block is read";

        const auto saved = stateOf (first);
        QuorvexProcessor second;
        second.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_FLOAT_EQ (parameter (second, "drive")->getValue(), 0.33f) << "the block saved after it is read as well";
        EXPECT_EQ (second.presetGuid, c.restoredUid);
    }
}

// The framework's lenient decoding lets text into a name that holds no character (the bytes of
// a lone surrogate, a value above U+10FFFF, a stray continuation byte): the name is taken in
// with U+FFFD in its place, so that the file written for it is listed by every later scan.
// Names longer than the cap are cut to it.
TEST_F (PresetCapsTest, TypedNamesAreTakenInAsTheWriterCanWriteAndTheReaderRead)
{
    // Bytes kept as they are, as the framework keeps them when it is given their length.
    const auto rawUtf8 = [] (const char* bytes) { return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes)); };

    const struct
    {
        const char* what;
        juce::String typed, expected;
    } cases[] = {
        { "lone surrogate as a code point", "Bass " + juce::String::charToString ((juce::juce_wchar) 0xd800),
          "Bass " + replacementCharacter },
        { "lone surrogate as bytes", rawUtf8 ("Bass \xed\xa0\x80 x"), "Bass " + replacementCharacter + " x" },
        { "above U+10FFFF", "Bass " + juce::String::charToString ((juce::juce_wchar) 0x110000), "Bass " + replacementCharacter },
        { "stray continuation byte", rawUtf8 ("Bass \x80 x"), "Bass " + replacementCharacter + " x" },
        { "longer than the cap", repeated ("b", Manager::maximumPresetNameLength + 50),
          repeated ("b", Manager::maximumPresetNameLength) },
        { "the cap in the widest encoding", repeated (widest, Manager::maximumPresetNameLength + 1),
          repeated (widest, Manager::maximumPresetNameLength) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto manager = makeManager();

        for (const auto* suffix : { "", "(1)" })
        {
            manager->saveCurrentPresetAs (c.typed, nullptr);
            EXPECT_EQ (currentName (*manager), c.expected + suffix) << "listed by the scan after the save";

            // Saved over, it is listed again under the same name.
            parameter (processor, "drive")->setValueNotifyingHost (0.2f);
            EXPECT_TRUE (manager->saveCurrentPreset());
            manager->scanAllPresets();
            EXPECT_EQ (currentName (*manager), c.expected + suffix);
        }

        home.presetsFolder().deleteRecursively();
    }

    EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("\n");
}
