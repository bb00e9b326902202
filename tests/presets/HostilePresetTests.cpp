// Hostile preset files: what a crafted or damaged file in the preset folder, or dropped on the
// editor, may hold. Each row is refused as a file that does not parse (skipped by the scan,
// imported as the empty "dropped_preset", read as having no uid by the replace question) or
// read with every parameter value made finite and put inside 0..1. The readers run on a thread
// with a small stack, so that a bound in the reader, not a large main stack, keeps them safe.

#include "PresetTestSupport.h"
#include "HostileInputSupport.h"
#include "XmlMutator.h"

#include <fstream>
#include <string>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;

using quorvex_test::repeated;

namespace
{
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

const juce::String hostileUid { "{00000000-0000-0000-0000-00000000BAD0}" };

// The start of a preset file's root element holding every parameter (at its default unless
// `values` gives its text) and then the `extra` attributes; the caller closes the tag.
juce::String presetText (const std::map<juce::String, juce::String>& values = {}, const juce::String& extra = {})
{
    juce::String text = "<Quorvex uid=\"" + hostileUid + "\" preset_name=\"Hostile\"";

    for (const auto& [id, value] : allParameters())
        text << " " << id << "=\"" << (values.count (id) > 0 ? values.at (id) : juce::String (value)) << "\"";

    return text + extra;
}

juce::String deepPreset()
{
    return presetText() + ">" + repeated ("<a>", 4000) + repeated ("</a>", 4000) + "</Quorvex>";
}

struct HostilePresetCase
{
    const char* name;
    std::function<juce::MemoryBlock()> file;
    bool readable;
    std::map<juce::String, float> normalised; // when readable: values after loading it
};

void PrintTo (const HostilePresetCase& c, std::ostream* os) { *os << c.name; }

const HostilePresetCase hostilePresetCases[] = {
    { "DeepNesting", [] { return bytesOf (deepPreset()); }, false, {} },
    { "CommentFullOfClosingTagsAheadOfDeepNesting",
      [] { return bytesOf ("<!--" + repeated ("</", 4000) + "-->" + deepPreset()); }, false, {} },
    { "RecursiveDoctypeEntity",
      [] { return bytesOf ("<!DOCTYPE q [ <!ENTITY a \"xx&a;\"> ]>" + presetText ({}, " note=\"&a;\"") + "/>"); },
      false, {} },
    { "TruncatedUtf8AtTheEnd",
      [] { auto b = bytesOf (presetText ({}, " note=\"")); b.append ("\xe5", 1); return b; }, false, {} },
    { "FortyThousandNumericCharacterReferences",
      [] { return bytesOf (presetText ({ { "drive", "0.25" } }, " note=\"" + repeated ("&#23383;", 40000) + "\"") + "/>"); },
      true, { { "drive", 0.25f } } },
    { "HugeExponents",
      [] { return bytesOf (presetText ({ { "drive", "1e9999999999" }, { "bass", "-1e9999999999" }, { "treble", "1e-9999999999" } })
                           + "/>"); },
      true, { { "drive", 0.5f }, { "bass", 0.5f }, { "treble", 0.0f } } }, // beyond double: the default; below: 0
    { "DuplicateAttribute", [] { return bytesOf (presetText ({ { "drive", "0.2" } }, " drive=\"0.9\"") + "/>"); }, false, {} },
    { "OverTheSizeCap",
      [] { return bytesOf (presetText ({}, " note=\"" + juce::String::repeatedString ("x", 1 << 20) + "\"") + "/>"); },
      false, {} },
    { "ValuesOutOfRange",
      [] { return bytesOf (presetText ({ { "bypass", "5" }, { "drive", "1e39" }, { "treble", "-4" }, { "out_level", "33.0" } })
                           + "/>"); },
      true, { { "bypass", 1.0f }, { "drive", 1.0f }, { "treble", 0.0f }, { "out_level", 1.0f } } },
};

void expectParametersInRange (QuorvexProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        const auto v = p->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (32) << " at " << v;
    }
}

std::map<juce::String, float> normalisedValues (QuorvexProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            values[withId->paramID] = p->getValue();

    return values;
}

class HostilePresetFile : public ::testing::TestWithParam<HostilePresetCase>
{
protected:
    void SetUp() override
    {
        parameter (processor, "drive")->setValueNotifyingHost (0.7f);
        parameter (processor, "bypass")->setValueNotifyingHost (1.0f);
        before = normalisedValues (processor);
    }

    std::unique_ptr<Manager> makeManager() { return std::make_unique<Manager> (processor, presetsPath, nullptr); }

    // The one preset of the tree with this uid, or -1.
    int itemIdOf (Manager& manager, const juce::String& uid)
    {
        Manager::PresetInfo info;
        return manager.findPresetInfo (uid, info) ? info.itemId : -1;
    }

    TemporaryHome home;
    RecordingAlerts alerts;
    QuorvexProcessor processor;
    std::map<juce::String, float> before;
};
} // namespace

// The scan skips a refused file and lists a readable one; loading it sets values inside 0..1.
TEST_P (HostilePresetFile, ScanAndLoad)
{
    const auto& c = GetParam();
    const auto content = c.file();
    const auto file = home.presetsFolder().getChildFile ("Hostile.qvrx_preset");
    writePresetFile (home.presetsFolder().getChildFile ("Good.qvrx_preset"), uidFor (1), "Good");
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    auto manager = makeManager();

    ASSERT_TRUE (quorvex_test::runOnSmallStack ([&] { manager->scanAllPresets(); }));

    EXPECT_NE (itemIdOf (*manager, uidFor (1)), -1) << "a hostile file never costs its neighbours their place";
    EXPECT_EQ (normalisedValues (processor), before) << "a scan changes no parameter";
    EXPECT_EQ (processor.presetGuid, cmn::builtInDefaultPresetGuid);

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == content) << "the file is left as it was";

    const auto itemId = itemIdOf (*manager, hostileUid);

    if (! c.readable)
    {
        EXPECT_EQ (itemId, -1) << "skipped like a file that does not parse";
        EXPECT_EQ (manager->lastItemId, 2);
        return;
    }

    ASSERT_NE (itemId, -1);
    Manager::PresetInfo info;
    ASSERT_TRUE (manager->findPresetInfo (itemId, info));
    EXPECT_EQ (info.name, "Hostile");

    ASSERT_TRUE (quorvex_test::runOnSmallStack ([&] { manager->loadPresetState (itemId); }));
    expectParametersInRange (processor);

    for (const auto& [id, value] : c.normalised)
        EXPECT_EQ (parameter (processor, id)->getValue(), value) << id;

    ASSERT_TRUE (manager->findPresetInfo (itemId, info));
    EXPECT_FALSE (info.hasChanges) << "the loaded values compare equal to the file's";
}

// A refused dropped file is imported as the empty "dropped_preset", which changes no parameter.
TEST_P (HostilePresetFile, Drop)
{
    const auto& c = GetParam();
    const auto content = c.file();
    const auto dropped = home.home.getChildFile ("Downloads/hostile.qvrx_preset");
    dropped.getParentDirectory().createDirectory();
    ASSERT_TRUE (dropped.replaceWithData (content.getData(), content.getSize()));
    auto manager = makeManager();

    ASSERT_TRUE (quorvex_test::runOnSmallStack ([&] { manager->filesDropped ({ dropped.getFullPathName() }); }));

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (dropped.loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == content) << "the dropped file is left as it was";
    expectParametersInRange (processor);

    Manager::PresetInfo current;
    ASSERT_TRUE (manager->findPresetInfo (processor.presetGuid, current));
    EXPECT_TRUE (current.isUser);

    if (! c.readable)
    {
        EXPECT_EQ (current.name, "dropped_preset");
        EXPECT_EQ (normalisedValues (processor), before);
        return;
    }

    EXPECT_EQ (current.name, "Hostile");

    for (const auto& [id, value] : c.normalised)
        EXPECT_EQ (parameter (processor, id)->getValue(), value) << id;
}

// Replacing an existing file keeps its uid; a refused file has none to keep.
TEST_P (HostilePresetFile, ReplaceQuestion)
{
    const auto& c = GetParam();
    const auto content = c.file();
    const auto existing = home.presetsFolder().getChildFile ("User/Existing.qvrx_preset");
    existing.getParentDirectory().createDirectory();
    ASSERT_TRUE (existing.replaceWithData (content.getData(), content.getSize()));
    auto manager = makeManager();
    alerts.replace = true;

    auto element = manager->createCurrentPresetXml (uidFor (7), "Replacement");
    bool written = false;
    juce::String writtenUid;

    ASSERT_TRUE (quorvex_test::runOnSmallStack ([&]
    {
        manager->writeXmlElementToFile (element, existing, false, [&] (bool ok, const juce::XmlElement& e)
        {
            written = ok;
            writtenUid = e.getStringAttribute ("uid");
        });
    }));

    EXPECT_EQ (alerts.questions.size(), 1);
    EXPECT_TRUE (written);
    EXPECT_EQ (writtenUid, c.readable ? hostileUid : juce::String());
}

INSTANTIATE_TEST_SUITE_P (Rows, HostilePresetFile, ::testing::ValuesIn (hostilePresetCases),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
// The framework's file writing syncs every file to the disk, and some file systems flush a
// file that is truncated while it holds unwritten data: either would make the run slow. The
// file is removed and written anew instead.
bool writeWithoutSync (const juce::File& file, const std::string& content)
{
    file.deleteFile();
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (content.data(), (std::streamsize) content.size());
    return out.good();
}
} // namespace

// Thousands of mutated valid preset files (a fixed seed, so every run is the same) go through
// the scan and the load, and every fifth through the import (whose writer syncs each file to
// the disk): none may crash or leave a parameter out of range, and a dropped file is always
// imported (when unreadable, as the empty "dropped_preset").
TEST (PresetFileMutations, ScanLoadAndDropNeverCrashAndKeepEveryValueInRange)
{
    TemporaryHome home;
    RecordingAlerts alerts;
    QuorvexProcessor processor;

    std::vector<std::string> texts;

    for (const auto& file : juce::File (QUORVEX_TEST_DATA_DIR "/presets").findChildFiles (juce::File::findFiles, false))
        texts.push_back (file.loadFileAsString().toStdString());

    ASSERT_EQ (texts.size(), 3u);
    texts.push_back ("<?xml version=\"1.0\"?>\n<!-- note --><Quorvex uid=\"{00000000-0000-0000-0000-000000000001}\""
                     " preset_name=\"Gr&#252;&#223;e &amp; &#23383;\" drive=\"0.25\" bypass=\"1.0\" level=\"0.5\">"
                     "<note>text<![CDATA[<b>]]></note></Quorvex>");

    quorvex_test::XmlMutator mutator (0xfeed, texts);
    auto manager = std::make_unique<Manager> (processor, presetsPath, nullptr);
    const auto scanned = home.presetsFolder().getChildFile ("Mutated.qvrx_preset");
    const auto dropped = home.home.getChildFile ("Downloads/Dropped.qvrx_preset");
    dropped.getParentDirectory().createDirectory();
    int listed = 0;

    for (int i = 0; i < 1500; ++i)
    {
        const auto text = mutator.next();
        SCOPED_TRACE ("mutation " + std::to_string (i) + ": " + quorvex_test::XmlMutator::describe (text));
        ASSERT_TRUE (writeWithoutSync (scanned, text));
        manager->scanAllPresets();

        Manager::PresetInfo info;

        if (manager->findPresetInfo (scanned, info))
        {
            ++listed;
            ASSERT_TRUE (manager->loadPresetState (info.itemId));
            expectParametersInRange (processor);
        }

        if (i % 5 == 0)
        {
            ASSERT_TRUE (writeWithoutSync (dropped, text));
            manager->filesDropped ({ dropped.getFullPathName() });
            expectParametersInRange (processor);

            const auto imported = manager->presetsFolder.getChildFile ("User").findChildFiles (juce::File::findFiles, false);
            EXPECT_EQ (imported.size(), 1) << "every dropped file is imported";

            for (const auto& file : imported)
                file.deleteFile();
        }

        if (::testing::Test::HasFailure())
            break;
    }

    EXPECT_GT (listed, 100) << "the run is only worth its time if a fair share of the mutations still reads";
}
