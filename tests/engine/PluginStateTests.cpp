// The host state block (byte layout, round trip, missing, hostile and broken input, blocks
// saved by earlier builds) and the parameter snapshots (save, load, compare).

#include "EngineTestHelpers.h"
#include "HostileInputSupport.h"
#include "XmlMutator.h"
#include "cmn_LevelRange.h"
#include "cmn_XmlReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <thread>

using quorvex_test::EngineHarness;
using quorvex_test::repeated;

namespace
{
const juce::StringArray parameterIds { "in_level", "bypass", "out_level", "drive", "blend", "bass",
                                       "middle", "treble", "presence", "overdrive", "level" };

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock wrap (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// The wrapper around any text: magic, length, the text, a zero byte.
juce::MemoryBlock blockWithText (const char* text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) std::strlen (text));
    out.write (text, std::strlen (text));
    out.writeByte (0);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::uint32 lengthField (const juce::MemoryBlock& block)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
}

void setLengthField (juce::MemoryBlock& block, juce::uint32 length)
{
    const auto le = juce::ByteOrder::swapIfBigEndian (length);
    block.copyFrom (&le, 4, 4);
}

float raw (EngineHarness& h, const char* id)
{
    return h.processor.valueTreeState.getRawParameterValue (id)->load();
}

// A processor moved away from every default, with the plain values set and an undo history.
struct CustomState
{
    static constexpr const char* uid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    static constexpr const char* presetFile = "User/Bass/Grind copy.qvrx_preset";

    static void apply (EngineHarness& h)
    {
        h.set ("in_level", 0.5f);
        h.set ("bypass", 1.0f);
        h.set ("out_level", 1.0f);
        h.set ("drive", 73.0f);
        h.set ("blend", 40.0f);
        h.set ("bass", 12.0f);
        h.set ("middle", 88.0f);
        h.set ("treble", 0.0f);
        h.set ("presence", 65.0f);
        h.set ("overdrive", 100.0f);
        h.set ("level", 31.0f);
        h.processor.presetGuid = uid;
        h.processor.setEditorSize (900, 700);
        h.processor.setControlPanelPosition ({ 0.25f, 0.75f });
    }

    static void expect (EngineHarness& h)
    {
        EXPECT_FLOAT_EQ (raw (h, "in_level"), 0.5f);
        EXPECT_EQ (raw (h, "bypass"), 1.0f);
        EXPECT_FLOAT_EQ (raw (h, "out_level"), 1.0f);
        EXPECT_EQ (raw (h, "drive"), 73.0f);
        EXPECT_EQ (raw (h, "blend"), 40.0f);
        EXPECT_EQ (raw (h, "bass"), 12.0f);
        EXPECT_EQ (raw (h, "middle"), 88.0f);
        EXPECT_EQ (raw (h, "treble"), 0.0f);
        EXPECT_EQ (raw (h, "presence"), 65.0f);
        EXPECT_EQ (raw (h, "overdrive"), 100.0f);
        EXPECT_EQ (raw (h, "level"), 31.0f);
        EXPECT_EQ (h.processor.presetGuid, uid);
        EXPECT_EQ (h.processor.editorWidth(), 900);
        EXPECT_EQ (h.processor.editorHeight(), 700);
        EXPECT_EQ (h.processor.controlPanelPosition(), juce::Point<float> (0.25f, 0.75f));
    }
};

void expectDefaults (EngineHarness& h)
{
    for (auto* p : h.processor.getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
}

// Gives the processor an undo history (parameter moves reach the tree, and so the
// history, when the tree is flushed).
void makeUndoHistory (EngineHarness& h)
{
    h.set ("drive", 21.0f);
    h.processor.valueTreeState.copyState();
    ASSERT_TRUE (h.processor.undoManager.canUndo());
}

std::unique_ptr<juce::XmlElement> stateXml (const char* rootTag, bool withParams, const juce::String& otherStateAttributes)
{
    juce::String text ("<" + juce::String (rootTag) + ">");

    if (withParams)
        text << "<params><PARAM id=\"drive\" value=\"11\"/><PARAM id=\"bypass\" value=\"1\"/></params>";

    if (otherStateAttributes.isNotEmpty())
        text << "<otherState " << otherStateAttributes << "/>";

    text << "</" << rootTag << ">";
    return juce::parseXML (text);
}
} // namespace

//==============================================================================
TEST (StateBlock, FreshBlockHasTheWrapperLayoutAndOneLineOfXml)
{
    EngineHarness h;
    const auto block = stateOf (h.processor);
    const auto* bytes = static_cast<const char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (lengthField (block), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) lengthField (block));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <state>")) << text;
    EXPECT_TRUE (text.endsWith ("</state>")) << text;
}

TEST (StateBlock, FreshBlockHoldsDefaultsAndTheOtherState)
{
    EngineHarness h;
    const auto block = stateOf (h.processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getTagName(), "state");
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getNumAttributes(), 0);

    const auto* params = xml->getChildElement (0);
    ASSERT_EQ (params->getTagName(), "params");
    EXPECT_EQ (params->getNumChildElements(), 11);

    std::map<juce::String, double> values;

    for (auto* param : params->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value", -1.0);
    }

    const std::map<juce::String, double> expected {
        { "in_level", 0.740818 }, { "bypass", 0.0 },  { "out_level", 0.740818 }, { "drive", 50.0 },
        { "blend", 100.0 },       { "bass", 50.0 },   { "middle", 50.0 },       { "treble", 50.0 },
        { "presence", 0.0 },      { "overdrive", 50.0 }, { "level", 50.0 },
    };

    ASSERT_EQ (values.size(), expected.size());

    for (const auto& [id, value] : expected)
        EXPECT_NEAR (values[id], value, 1e-6) << id;

    const auto* other = xml->getChildElement (1);
    ASSERT_EQ (other->getTagName(), "otherState");
    ASSERT_EQ (other->getNumAttributes(), 5);

    const char* order[] = { "preset_uid", "wnd.x", "wnd.y", "ctrl.x", "ctrl.y" };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (other->getAttributeName (i), order[i]);

    EXPECT_EQ (other->getStringAttribute ("preset_uid"), cmn::builtInDefaultPresetGuid);
    EXPECT_EQ (other->getStringAttribute ("wnd.x"), "-1");
    EXPECT_EQ (other->getStringAttribute ("wnd.y"), "-1");
    EXPECT_EQ (other->getDoubleAttribute ("ctrl.x"), 0.5);
    EXPECT_EQ (other->getDoubleAttribute ("ctrl.y", -1.0), 0.0);
}

TEST (StateBlock, RoundTripRestoresParametersUidSizeAndPositionAndClearsUndo)
{
    EngineHarness saved;
    CustomState::apply (saved);
    const auto block = stateOf (saved.processor);

    EngineHarness restored;
    makeUndoHistory (restored);
    restore (restored.processor, block);

    CustomState::expect (restored);
    EXPECT_FALSE (restored.processor.undoManager.canUndo());

    // The restored values reach the smoothing through the usual listener path.
    restored.deliverParameterChanges();
    EXPECT_EQ (restored.smoothed ("drive").getPublishedTarget(), 73.0f);
    EXPECT_NEAR (restored.smoothed ("in_level").getPublishedTarget(), 0.40444f, 1e-5f);
}

TEST (StateBlock, ParamsOnlyRestoresParametersAndKeepsThePlainValues)
{
    EngineHarness h;
    CustomState::apply (h);
    makeUndoHistory (h);

    restore (h.processor, wrap (*stateXml ("state", true, {})));

    EXPECT_EQ (raw (h, "drive"), 11.0f);
    EXPECT_EQ (raw (h, "bypass"), 1.0f);
    EXPECT_EQ (raw (h, "bass"), 12.0f); // named by no PARAM: keeps its value
    EXPECT_EQ (h.processor.presetGuid, CustomState::uid);
    EXPECT_EQ (h.processor.editorWidth(), 900);
    EXPECT_EQ (h.processor.editorHeight(), 700);
    EXPECT_EQ (h.processor.controlPanelPosition(), juce::Point<float> (0.25f, 0.75f));
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST (StateBlock, MissingOtherStateAttributes)
{
    struct Case
    {
        const char* attributes;
        const char* uid;
        int width, height;
        float x, y;
    };

    // Before each restore: uid CustomState::uid, 900 x 700, position (0.25, 0.75).
    const Case cases[] = {
        { "wnd.x=\"800\" wnd.y=\"600\" ctrl.x=\"0.1\" ctrl.y=\"0.2\"", "", 800, 600, 0.1f, 0.2f },
        { "preset_uid=\"u\" wnd.x=\"800\" ctrl.x=\"0.1\" ctrl.y=\"0.2\"", "u", 800, -1, 0.1f, 0.2f },
        { "preset_uid=\"u\" wnd.y=\"600\" ctrl.y=\"0.2\"", "u", -1, 600, 0.25f, 0.2f },
        { "preset_uid=\"u\"", "u", -1, -1, 0.25f, 0.75f },
        { "ignored=\"1\"", "", -1, -1, 0.25f, 0.75f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        EngineHarness h;
        CustomState::apply (h);
        restore (h.processor, wrap (*stateXml ("state", true, c.attributes)));

        EXPECT_EQ (h.processor.presetGuid, c.uid);
        EXPECT_EQ (h.processor.editorWidth(), c.width);
        EXPECT_EQ (h.processor.editorHeight(), c.height);
        EXPECT_EQ (h.processor.controlPanelPosition(), juce::Point<float> (c.x, c.y));
        EXPECT_EQ (raw (h, "drive"), 11.0f);
    }
}

TEST (StateBlock, ChildrenAreTakenByPositionWhateverTheirTags)
{
    EngineHarness h;
    const auto xml = juce::parseXML ("<state><anything><PARAM id=\"level\" value=\"7\"/><PARAM id=\"nope\" value=\"3\"/>"
                                     "<PARAM value=\"9\"/></anything><other preset_uid=\"x\" wnd.x=\"5\"/>"
                                     "<third preset_uid=\"ignored\"/></state>");
    restore (h.processor, wrap (*xml));

    EXPECT_EQ (raw (h, "level"), 7.0f);
    EXPECT_EQ (raw (h, "drive"), 50.0f);
    EXPECT_EQ (h.processor.presetGuid, "x");
    EXPECT_EQ (h.processor.editorWidth(), 5);
    EXPECT_EQ (h.processor.editorHeight(), -1);
}

TEST (StateBlock, RootTagIsStateInAnyLetterCase)
{
    for (const auto* tag : { "state", "STATE", "State", "sTaTe" })
    {
        SCOPED_TRACE (tag);
        EngineHarness h;
        restore (h.processor, wrap (*stateXml (tag, true, "preset_uid=\"u\"")));
        EXPECT_EQ (raw (h, "drive"), 11.0f);
        EXPECT_EQ (h.processor.presetGuid, "u");
    }

    for (const auto* tag : { "params", "states", "otherState", "Quorvex" })
    {
        SCOPED_TRACE (tag);
        EngineHarness h;
        makeUndoHistory (h);
        restore (h.processor, wrap (*stateXml (tag, true, "preset_uid=\"u\"")));
        EXPECT_EQ (raw (h, "drive"), 21.0f);
        EXPECT_EQ (h.processor.presetGuid, cmn::builtInDefaultPresetGuid);
        EXPECT_TRUE (h.processor.undoManager.canUndo());
    }
}

TEST (StateBlock, RootWithoutChildrenOnlyClearsTheUndoHistory)
{
    EngineHarness h;
    CustomState::apply (h);
    makeUndoHistory (h);
    restore (h.processor, wrap (juce::XmlElement ("state")));

    EXPECT_EQ (raw (h, "drive"), 21.0f);
    EXPECT_EQ (h.processor.presetGuid, CustomState::uid);
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST (StateBlock, BrokenBlocksChangeNothingNotEvenTheUndoHistory)
{
    EngineHarness source;
    const auto good = stateOf (source.processor);
    const auto* goodBytes = static_cast<const char*> (good.getData());

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    auto withLength = [&] (juce::uint32 length) {
        auto b = good;
        setLengthField (b, length);
        return b;
    };

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    const Case cases[] = {
        { "empty", {} },
        { "magic and length only (8 bytes)", juce::MemoryBlock (goodBytes, 8) },
        { "length field 0", withLength (0) },
        { "length field negative", withLength (0x80000000u) },
        { "length field -1", withLength (0xffffffffu) },
        { "wrong magic", wrongMagic },
        { "truncated in the XML", juce::MemoryBlock (goodBytes, good.getSize() / 2) },
        { "not XML", blockWithText ("not xml at all") },
        { "unclosed root", blockWithText ("<state><params>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineHarness h;
        CustomState::apply (h);
        makeUndoHistory (h);

        restore (h.processor, c.block);

        EXPECT_EQ (raw (h, "drive"), 21.0f);
        EXPECT_EQ (raw (h, "bypass"), 1.0f);
        EXPECT_EQ (h.processor.presetGuid, CustomState::uid);
        EXPECT_EQ (h.processor.editorWidth(), 900);
        EXPECT_TRUE (h.processor.undoManager.canUndo());
    }

    EngineHarness h;
    makeUndoHistory (h);
    h.processor.setStateInformation (nullptr, 0);
    EXPECT_TRUE (h.processor.undoManager.canUndo());
}

TEST (StateBlock, LengthFieldLargerThanTheBlockIsCutToTheBlock)
{
    EngineHarness saved;
    CustomState::apply (saved);
    auto block = stateOf (saved.processor);
    setLengthField (block, 1000000);

    EngineHarness restored;
    restore (restored.processor, block);
    CustomState::expect (restored);
}

// Text that is not a number reads as 0; a number that is not finite leaves the default.
TEST (StateBlock, HostileValuesReadAsNumbersZeroOrTheDefault)
{
    EngineHarness h;
    CustomState::apply (h);

    const auto xml = juce::parseXML (
        "<state><params>"
        "<PARAM id=\"drive\" value=\"abc\"/><PARAM id=\"bass\" value=\"nan\"/><PARAM id=\"treble\" value=\"inf\"/>"
        "<PARAM id=\"middle\" value=\"1e39\"/><PARAM id=\"level\" value=\"-5\"/><PARAM id=\"in_level\" value=\"-inf\"/>"
        "<PARAM id=\"out_level\" value=\"NaN\"/><PARAM id=\"presence\" value=\"62.4xyz\"/><PARAM id=\"blend\"/>"
        "</params><otherState preset_uid=\"&lt;script&gt;\" wnd.x=\"abc\" wnd.y=\"12abc\" ctrl.x=\"abc\" ctrl.y=\"nan\"/></state>");
    ASSERT_NE (xml, nullptr);
    restore (h.processor, wrap (*xml));

    EXPECT_EQ (raw (h, "drive"), 0.0f);
    EXPECT_EQ (raw (h, "bass"), 50.0f);
    EXPECT_EQ (raw (h, "treble"), 50.0f);
    EXPECT_EQ (raw (h, "middle"), 100.0f);
    EXPECT_EQ (raw (h, "level"), 0.0f);
    EXPECT_EQ (raw (h, "in_level"), cmn::levelZeroDecibelPosition);
    EXPECT_EQ (raw (h, "out_level"), cmn::levelZeroDecibelPosition);
    EXPECT_EQ (raw (h, "presence"), 62.0f);
    EXPECT_EQ (raw (h, "blend"), 100.0f); // a PARAM without a value takes the default
    EXPECT_EQ (h.processor.presetGuid, "<script>");
    EXPECT_EQ (h.processor.editorWidth(), 0);
    EXPECT_EQ (h.processor.editorHeight(), 12);
    EXPECT_EQ (h.processor.controlPanelPosition(), juce::Point<float> (0.0f, 0.0f));

    for (auto* p : h.processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()));

    // The chain still renders finite output with the restored values.
    h.set ("out_level", 0.74f);
    h.prepare();
    auto buffer = quorvex_test::makeNoise (2, 2048, 0.5f, 3);
    h.process (buffer);

    for (int i = 0; i < 2048; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

//==============================================================================
// Blocks written by the 1.0.0 build (tests/data/state); projects saved with them must keep loading.
namespace
{
juce::MemoryBlock loadTestData (const char* name)
{
    juce::MemoryBlock block;
    juce::File (QUORVEX_TEST_DATA_DIR).getChildFile ("state").getChildFile (name).loadFileAsData (block);
    return block;
}
} // namespace

TEST (SavedStateBlocks, DefaultBlockOfVersion1_0_0Restores)
{
    const auto block = loadTestData ("default-1.0.0.bin");
    ASSERT_GT (block.getSize(), 9u);

    EngineHarness h;
    CustomState::apply (h);
    restore (h.processor, block);

    expectDefaults (h);
    EXPECT_EQ (h.processor.presetGuid, cmn::builtInDefaultPresetGuid);
    EXPECT_EQ (h.processor.editorWidth(), -1);
    EXPECT_EQ (h.processor.editorHeight(), -1);
    EXPECT_EQ (h.processor.controlPanelPosition(), juce::Point<float> (0.5f, 0.0f));
}

TEST (SavedStateBlocks, CustomBlockOfVersion1_0_0Restores)
{
    const auto block = loadTestData ("custom-1.0.0.bin");
    ASSERT_GT (block.getSize(), 9u);

    EngineHarness h;
    restore (h.processor, block);
    CustomState::expect (h);
}

// A block that records the current preset's file. Earlier builds read the second child's
// attributes by name ("preset_uid", "wnd.x", "wnd.y", "ctrl.x", "ctrl.y"): the file is one
// attribute more after those five, and everything else is what the 1.0.0 build wrote for the
// same state, so that those builds still restore it whole.
TEST (SavedStateBlocks, ABlockWithTheFileIsThe1_0_0BlockWithOneAttributeAdded)
{
    EngineHarness saved;
    CustomState::apply (saved);
    saved.processor.setCurrentPreset (CustomState::uid, "User/Grind copy.qvrx_preset");
    const auto block = stateOf (saved.processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);

    auto* other = xml->getChildElement (1);
    ASSERT_NE (other, nullptr);
    ASSERT_EQ (other->getNumAttributes(), 6);
    const char* order[] = { "preset_uid", "wnd.x", "wnd.y", "ctrl.x", "ctrl.y", "preset_file" };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (other->getAttributeName (i), order[i]);

    EXPECT_EQ (other->getStringAttribute ("preset_file"), "User/Grind copy.qvrx_preset");

    const auto earlier = loadTestData ("custom-1.0.0.bin");
    const auto earlierXml = juce::AudioProcessor::getXmlFromBinary (earlier.getData(), (int) earlier.getSize());
    ASSERT_NE (earlierXml, nullptr);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (other->getStringAttribute (order[i]), earlierXml->getChildElement (1)->getStringAttribute (order[i])) << order[i];

    other->removeAttribute ("preset_file");
    EXPECT_TRUE (xml->isEquivalentTo (earlierXml.get(), false)) << xml->toString() << "\n" << earlierXml->toString();
}

TEST (SavedStateBlocks, BlockWithThePresetFileRestores)
{
    const auto block = loadTestData ("custom-preset-file.bin");
    ASSERT_GT (block.getSize(), 9u);

    EngineHarness h;
    restore (h.processor, block);
    CustomState::expect (h);
    EXPECT_EQ (h.processor.getCurrentPreset().file, CustomState::presetFile);
}

// A restore takes the recorded file with its uid, as one pair: a block that names no file (every
// block written before files were recorded) forgets the file the processor knew.
TEST (StateBlock, TheRecordedFileIsRestoredWithItsUidOrForgotten)
{
    struct Case
    {
        const char* what;
        juce::String attributes;
        juce::String uid, file;
    };

    const auto tooLong = repeated ("f", cmn::PluginProcessor::maximumPresetFileLength + 1);
    const auto longest = repeated ("f", cmn::PluginProcessor::maximumPresetFileLength);
    const auto tooLongUid = repeated ("u", cmn::maximumUidLength + 1);

    const Case cases[] = {
        { "uid and file", "preset_uid=\"u\" preset_file=\"User/A b.qvrx_preset\"", "u", "User/A b.qvrx_preset" },
        { "the longest file kept", "preset_uid=\"u\" preset_file=\"" + longest + "\"", "u", longest },
        { "no file", "preset_uid=\"u\" wnd.x=\"800\"", "u", "" },
        { "an empty file", "preset_uid=\"u\" preset_file=\"\"", "u", "" },
        { "a file without a uid", "preset_file=\"User/A.qvrx_preset\"", "", "" },
        { "a file with a uid too long to keep", "preset_uid=\"" + tooLongUid + "\" preset_file=\"User/A.qvrx_preset\"", "", "" },
        { "a file too long to keep", "preset_uid=\"u\" preset_file=\"" + tooLong + "\"", "u", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineHarness h;
        h.processor.setCurrentPreset (CustomState::uid, CustomState::presetFile);
        restore (h.processor, wrap (*stateXml ("state", true, c.attributes)));

        const auto current = h.processor.getCurrentPreset();
        EXPECT_EQ (current.guid, c.uid);
        EXPECT_EQ (current.file, c.file);

        // Saved again: the attribute holds the kept file, or is left out.
        const auto again = stateOf (h.processor);
        const auto xml = cmn::XmlReader::parseStateBlock (again.getData(), (int) again.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildElement (1)->hasAttribute ("preset_file"), c.file.isNotEmpty());
        EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("preset_file"), c.file);
    }
}

// File names come from the file system and may be any bytes: whatever the preset manager
// records, the block written from it reads again with the product's reader.
TEST (StateBlock, EveryRecordedFileMakesABlockThatReadsAgain)
{
    struct Case
    {
        const char* what;
        juce::String file;
        bool kept;
    };

    const Case cases[] = {
        { "blanks and brackets", "User/Grind copy (2).qvrx_preset", true },
        { "characters the writer escapes", "User/<a> & \"b\" 'c'.qvrx_preset", true },
        { "non-ASCII", juce::String (juce::CharPointer_UTF8 ("User/Gr\xc3\xafnd \xe5\xad\x97 \xf0\x9f\x8e\xb8.qvrx_preset")), true },
        { "a control character", "User/a" + juce::String::charToString (1) + "b.qvrx_preset", true },
        { "the bytes of a lone surrogate", "User/a" + juce::String::charToString (0xd800) + ".qvrx_preset", false },
        { "a value above U+10FFFF", "User/a" + juce::String::charToString (0x110000) + ".qvrx_preset", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineHarness saved;
        saved.processor.setCurrentPreset ("u", c.file);
        EXPECT_EQ (saved.processor.getCurrentPreset().file, c.kept ? c.file : juce::String());

        const auto block = stateOf (saved.processor);
        ASSERT_NE (cmn::XmlReader::parseStateBlock (block.getData(), (int) block.getSize()), nullptr);

        EngineHarness restored;
        restore (restored.processor, block);
        EXPECT_EQ (restored.processor.getCurrentPreset().guid, "u");
        EXPECT_EQ (restored.processor.getCurrentPreset().file, c.kept ? c.file : juce::String());
    }
}

// Writes the blocks above; run once by hand with --gtest_also_run_disabled_tests when a
// new version's blocks are added (never overwrite the files of an earlier version).
TEST (SavedStateBlocks, DISABLED_WriteBlocksOfThisBuild)
{
    const auto dir = juce::File (QUORVEX_BINARY_DIR).getChildFile ("state-blocks");
    dir.createDirectory();

    EngineHarness fresh;
    auto block = stateOf (fresh.processor);
    dir.getChildFile ("default-1.0.0.bin").replaceWithData (block.getData(), block.getSize());

    EngineHarness custom;
    CustomState::apply (custom);
    block = stateOf (custom.processor);
    dir.getChildFile ("custom-1.0.0.bin").replaceWithData (block.getData(), block.getSize());

    custom.processor.setCurrentPreset (CustomState::uid, CustomState::presetFile);
    block = stateOf (custom.processor);
    dir.getChildFile ("custom-preset-file.bin").replaceWithData (block.getData(), block.getSize());
}

//==============================================================================
TEST (Snapshot, DefaultStateHoldsEveryNormalisedDefaultInParameterOrder)
{
    EngineHarness h;
    const auto& xml = h.processor.defaultState;

    EXPECT_EQ (xml.getTagName(), "Quorvex");
    ASSERT_EQ (xml.getNumAttributes(), 11);

    const double expected[] = { 0.740818202495575, 0, 0.740818202495575, 0.5, 1, 0.5, 0.5, 0.5, 0, 0.5, 0.5 };

    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ (xml.getAttributeName (i), parameterIds[i]);
        EXPECT_NEAR (xml.getDoubleAttribute (parameterIds[i]), expected[i], 1e-15) << parameterIds[i];
    }

    EXPECT_TRUE (h.processor.isStateEqual (xml));
}

TEST (Snapshot, SaveKeepsOtherAttributesAndOverwritesInPlace)
{
    EngineHarness h;
    h.set ("treble", 30.0f);

    juce::XmlElement xml ("Quorvex");
    xml.setAttribute ("uid", "{A}");
    xml.setAttribute ("drive", "stale");
    xml.setAttribute ("preset_name", "Mine");
    h.processor.saveStateToXml (xml);

    ASSERT_EQ (xml.getNumAttributes(), 13);
    EXPECT_EQ (xml.getAttributeName (0), "uid");
    EXPECT_EQ (xml.getAttributeName (1), "drive");
    EXPECT_EQ (xml.getAttributeName (2), "preset_name");

    juce::StringArray appended;

    for (int i = 3; i < 13; ++i)
        appended.add (xml.getAttributeName (i));

    auto withoutDrive = parameterIds;
    withoutDrive.removeString ("drive");
    EXPECT_EQ (appended, withoutDrive);

    EXPECT_EQ (xml.getStringAttribute ("uid"), "{A}");
    EXPECT_EQ (xml.getStringAttribute ("preset_name"), "Mine");
    EXPECT_EQ (xml.getDoubleAttribute ("drive"), 0.5);
    EXPECT_NEAR (xml.getDoubleAttribute ("treble"), 0.3, 1e-7);
}

namespace
{
struct NotificationCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int index, float) override { ++counts[index]; }
    void parameterGestureChanged (int, bool) override {}

    std::map<int, int> counts;
};
} // namespace

TEST (Snapshot, LoadSetsAndNotifiesEveryParameterEvenUnchangedOrMissing)
{
    EngineHarness h;
    h.set ("bypass", 1.0f);

    NotificationCounter counter;

    for (auto* p : h.processor.getParameters())
        p->addListener (&counter);

    juce::XmlElement xml ("Quorvex");
    xml.setAttribute ("drive", 0.2);
    xml.setAttribute ("level", 0.5);       // unchanged
    xml.setAttribute ("treble", "abc");    // not a number: 0
    xml.setAttribute ("bass", "nan");      // a number that is not finite: the default
    xml.setAttribute ("presence", 1.7);    // the parameter limits it
    h.processor.loadStateFromXml (xml);

    for (auto* p : h.processor.getParameters())
        p->removeListener (&counter);

    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (counter.counts[i], 1) << parameterIds[i];

    EXPECT_EQ (raw (h, "drive"), 20.0f);
    EXPECT_EQ (raw (h, "level"), 50.0f);
    EXPECT_EQ (raw (h, "treble"), 0.0f);
    EXPECT_EQ (raw (h, "bass"), 50.0f);
    EXPECT_EQ (raw (h, "presence"), 100.0f);
    EXPECT_EQ (raw (h, "bypass"), 1.0f); // missing: keeps its value
    EXPECT_EQ (raw (h, "blend"), 100.0f);

    h.deliverParameterChanges();
    EXPECT_EQ (h.smoothed ("drive").getPublishedTarget(), 20.0f);
}

TEST (Snapshot, IsStateEqualComparesEveryParameterWithinFloatTolerance)
{
    EngineHarness h;
    auto& defaults = h.processor.defaultState;

    EXPECT_TRUE (h.processor.isStateEqual (defaults));

    h.set ("drive", 51.0f);
    EXPECT_FALSE (h.processor.isStateEqual (defaults));
    h.set ("drive", 50.0f);
    EXPECT_TRUE (h.processor.isStateEqual (defaults));

    h.set ("bypass", 1.0f);
    EXPECT_FALSE (h.processor.isStateEqual (defaults));
    h.set ("bypass", 0.0f);

    juce::XmlElement nameOnly ("Quorvex");
    nameOnly.setAttribute ("uid", "{A}");
    nameOnly.setAttribute ("preset_name", "x");
    EXPECT_FALSE (h.processor.isStateEqual (nameOnly));
    EXPECT_FALSE (h.processor.isStateEqual (juce::XmlElement ("Quorvex")));

    struct Case
    {
        const char* id;
        const char* stored;
        bool equal;
    };

    // "drive" is at 0.5 and "presence" at 0 (normalised).
    const Case cases[] = {
        { "drive", "0.50000006", true },   // the next float above 0.5
        { "drive", "0.5000002", false },
        { "drive", "0.49999997", true },   // the next float below 0.5
        { "presence", "1e-39", true },     // below the smallest normal float
        { "presence", "1e-30", false },
        { "presence", "abc", true },       // not a number reads as 0
        { "drive", "abc", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " stored as " + c.stored);
        auto xml = defaults;
        xml.setAttribute (c.id, c.stored);
        xml.setAttribute ("unrelated", "1");
        EXPECT_EQ (h.processor.isStateEqual (xml), c.equal);
    }

    auto missingOne = defaults;
    missingOne.removeAttribute ("overdrive");
    EXPECT_FALSE (h.processor.isStateEqual (missingOne));
}

//==============================================================================
// A restored state reaches the next rendered block, also when the host renders before the
// message thread has run the asynchronous update: an offline export right after a project
// opens, or a plug-in format that makes a new instance for every prepare.
namespace
{
// Every parameter away from its default; bypass off, so the chain runs.
void applyRestoredSettings (EngineHarness& h)
{
    h.set ("in_level", 0.6f);
    h.set ("out_level", 0.9f);
    h.set ("drive", 81.0f);
    h.set ("blend", 70.0f);
    h.set ("bass", 20.0f);
    h.set ("middle", 75.0f);
    h.set ("treble", 64.0f);
    h.set ("presence", 35.0f);
    h.set ("overdrive", 90.0f);
    h.set ("level", 38.0f);
}

juce::AudioBuffer<float> renderBlock (EngineHarness& h)
{
    auto block = quorvex_test::makeNoise (2, 512, 0.5f, 21);
    h.processor.noiseRandom.seed (3);
    h.process (block);
    return block;
}

struct RestoredState
{
    RestoredState()
    {
        EngineHarness source;
        applyRestoredSettings (source);
        block = stateOf (source.processor);
        source.processor.saveStateToXml (snapshot);
    }

    void restoreInto (EngineHarness& h, bool asSnapshot) const
    {
        if (asSnapshot)
            h.processor.loadStateFromXml (snapshot);
        else
            restore (h.processor, block);
    }

    juce::MemoryBlock block;
    juce::XmlElement snapshot { "Quorvex" };
};
} // namespace

// Restored before or after the prepare, by state block or snapshot (a preset load): the first
// block, rendered without the message loop, is bit for bit that of a processor whose values
// were in place before it was prepared. An empty block (the VST3 wrapper passes them) renders
// nothing, so the first block with samples still starts at the restored values.
TEST (RestoreReachesTheNextBlock, FirstBlockAfterPrepareRendersTheRestoredValues)
{
    const RestoredState state;

    EngineHarness reference;
    state.restoreInto (reference, false);
    reference.deliverParameterChanges();
    reference.prepare();
    const auto expected = renderBlock (reference);

    EngineHarness defaults;
    defaults.prepare();
    ASSERT_FALSE (quorvex_test::bitIdentical (expected, renderBlock (defaults))); // the state matters

    const struct
    {
        const char* name;
        bool restoreBeforePrepare;
        int emptyBlocksBeforeRestore, emptyBlocksAfterRestore;
    } orders[] = {
        { "restore, prepare", true, 0, 0 },
        { "prepare, restore", false, 0, 0 },
        { "prepare, empty block, restore", false, 1, 0 },
        { "prepare, two empty blocks, restore, empty block", false, 2, 1 },
    };

    for (bool asSnapshot : { false, true })
    {
        for (const auto& order : orders)
        {
            SCOPED_TRACE (juce::String (asSnapshot ? "snapshot: " : "state block: ") + order.name);
            EngineHarness h; // the previous values (the defaults) are in place
            juce::AudioBuffer<float> empty (2, 0);

            if (order.restoreBeforePrepare)
                state.restoreInto (h, asSnapshot);

            h.prepare();

            for (int i = 0; i < order.emptyBlocksBeforeRestore; ++i)
                h.process (empty);

            if (! order.restoreBeforePrepare)
                state.restoreInto (h, asSnapshot);

            for (int i = 0; i < order.emptyBlocksAfterRestore; ++i)
                h.process (empty);

            EXPECT_TRUE (quorvex_test::bitIdentical (expected, renderBlock (h)));
        }
    }
}

// While the audio runs, a restore is no jump: the next block starts the 50 ms ramps to the
// restored values, without waiting for the message loop.
TEST (RestoreReachesTheNextBlock, WhileAudioRunsTheNextBlockStartsTheRamps)
{
    const RestoredState state;
    const auto restoredGain = cmn::levelPositionToGain (0.9f);

    for (bool asSnapshot : { false, true })
    {
        SCOPED_TRACE (asSnapshot ? "snapshot" : "state block");
        EngineHarness h;
        h.prepare (44100.0, 512);
        renderBlock (h);

        state.restoreInto (h, asSnapshot);
        renderBlock (h);

        auto& out = h.smoothed ("out_level").value;
        EXPECT_NEAR (out.getTargetValue(), restoredGain, 1e-6f);
        ASSERT_TRUE (out.isSmoothing());
        EXPECT_NEAR (out.getCurrentValue(), 1.0f + 512.0f * (restoredGain - 1.0f) / 2205.0f, 1e-4f);
        EXPECT_NEAR (h.smoothed ("drive").value.getCurrentValue(), 50.0f + 512.0f * 31.0f / 2205.0f, 1e-3f);
    }
}

//==============================================================================
// A host may save on a thread of its own. There the parameter element is written from the
// parameters (the framework's copy of the tree would record pending values in the undo
// history from that thread): for every state our writers make, the block is byte for byte the
// one a save on the message thread gives, and the undo history is left alone.
TEST (StateBlock, SaveOnAnotherThreadWritesTheSameBlockAndLeavesTheUndoHistory)
{
    for (const auto custom : { false, true })
    {
        SCOPED_TRACE (custom ? "every parameter moved" : "defaults");
        EngineHarness h;

        if (custom)
            CustomState::apply (h);

        stateOf (h.processor); // the tree holds every value
        h.processor.undoManager.clearUndoHistory();
        h.set ("drive", 64.0f); // pending: not yet in the tree

        juce::MemoryBlock onHostThread;
        std::thread ([&] { h.processor.getStateInformation (onHostThread); }).join();
        EXPECT_FALSE (h.processor.undoManager.canUndo());

        EXPECT_EQ (onHostThread, stateOf (h.processor));
    }
}

//==============================================================================
// A host may restore on a thread of its own. There the parameters take the restored values
// at once, as a restore on the message thread gives them, and the state saved afterwards
// holds the same parameter values. (The tree itself is not replaced there: the framework's
// replacement works on the undo history, which belongs to the message thread, and a
// replacement deferred to it would put back values a host has set in the meantime. So
// children that name no parameter are kept only by a restore on the message thread.)
TEST (StateBlock, RestoreOnAnotherThreadEndsAsOnTheMessageThread)
{
    EngineHarness custom;
    CustomState::apply (custom);

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "every parameter moved", stateOf (custom.processor) },
        { "the same id twice: the later wins",
          blockWithText ("<state><params><PARAM id=\"drive\" value=\"11\"/><PARAM id=\"drive\" value=\"77\"/></params></state>") },
        { "a child without a value: the default",
          blockWithText ("<state><params><PARAM id=\"drive\"/><PARAM id=\"bass\" value=\"9\"/></params></state>") },
        { "unknown ids, text and nan",
          blockWithText ("<state><x><PARAM id=\"nope\" value=\"3\"/><PARAM id=\"level\" value=\"abc\"/>"
                         "<PARAM id=\"treble\" value=\"nan\"/><PARAM id=\"in_level\" value=\"0.25\"/></x></state>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineHarness onMessageThread, onHostThread;

        for (auto* h : { &onMessageThread, &onHostThread })
        {
            h->set ("drive", 30.0f);
            h->set ("treble", 40.0f);
        }

        restore (onMessageThread.processor, c.block);
        std::thread ([&] { restore (onHostThread.processor, c.block); }).join();

        for (const auto& id : parameterIds)
            EXPECT_EQ (raw (onHostThread, id.toRawUTF8()), raw (onMessageThread, id.toRawUTF8())) << id;

        onHostThread.deliverParameterChanges();
        onMessageThread.deliverParameterChanges();

        // Each parameter's saved value: the last child that names it.
        const auto savedValues = [] (const juce::MemoryBlock& block)
        {
            std::map<juce::String, juce::String> values;
            const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

            if (xml != nullptr)
                if (const auto* params = xml->getFirstChildElement())
                    for (const auto* child : params->getChildIterator())
                        if (parameterIds.contains (child->getStringAttribute ("id")))
                            values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");

            return values;
        };

        const auto saved = savedValues (stateOf (onHostThread.processor));
        EXPECT_EQ (saved.size(), (size_t) parameterIds.size());
        EXPECT_EQ (saved, savedValues (stateOf (onMessageThread.processor)));
    }
}

//==============================================================================
// Hostile state blocks: what a careless host or a crafted project may hand over. Each row is
// either refused as a whole (ignored: nothing changes, not even the undo history) or read with
// every value made finite and put inside its range. Every row runs on a thread with a small
// stack, so that a bound in the reader, not the main thread's large stack, keeps it safe.
namespace
{
juce::MemoryBlock blockWithBytes (const juce::MemoryBlock& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getSize());
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    return block;
}

juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

juce::MemoryBlock blockWithString (const juce::String& text)
{
    return blockWithBytes (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::String deepState()
{
    return "<state><params>" + repeated ("<a>", 4000) + repeated ("</a>", 4000) + "</params><otherState preset_uid=\"deep\"/></state>";
}

constexpr int largestEditorSize = 10000;

struct HostileStateCase
{
    const char* name;
    std::function<juce::MemoryBlock()> block;
    std::function<void (EngineHarness&)> expectRead; // null: the block must be refused
};

void PrintTo (const HostileStateCase& c, std::ostream* os) { *os << c.name; }

const HostileStateCase hostileStateCases[] = {
    { "DeepNesting", [] { return blockWithString (deepState()); }, nullptr },
    { "CommentFullOfClosingTagsAheadOfDeepNesting",
      [] { return blockWithString ("<!--" + repeated ("</", 4000) + "-->" + deepState()); }, nullptr },
    { "RecursiveDoctypeEntity",
      [] { return blockWithString ("<!DOCTYPE q [ <!ENTITY a \"xx&a;\"> ]><state><params/>"
                                   "<otherState preset_uid=\"&a;\"/></state>"); }, nullptr },
    { "TruncatedUtf8AtTheEnd",
      [] { return juce::MemoryBlock ("VC2!\x04\x00\x00\x00<a>\xe5\x00", 13); }, nullptr },
    { "TruncatedUtf8AtTheEndOfAStateText",
      [] { return blockWithBytes (bytesOf ("<state><params/><otherState preset_uid=\"\xe5")); }, nullptr },
    { "OverlongUtf8InAnAttribute",
      [] { return blockWithBytes (bytesOf ("<state><params/><otherState preset_uid=\"\xc0\xbc\"/></state>")); },
      nullptr },
    { "FortyThousandNumericCharacterReferences",
      [] { return blockWithString ("<state><params><PARAM id=\"drive\" value=\"33\"/></params><otherState preset_uid=\""
                                   + repeated ("&#23383;", 40000) + "\"/></state>"); },
      [] (EngineHarness& h)
      {
          EXPECT_EQ (raw (h, "drive"), 33.0f);
          EXPECT_EQ (h.processor.presetGuid, juce::String()); // longer than any uid: read as missing
      } },
    { "HugeExponents",
      [] { return blockWithString ("<state><params><PARAM id=\"drive\" value=\"1e9999999999\"/>"
                                   "<PARAM id=\"bass\" value=\"-1e9999999999\"/><PARAM id=\"middle\" value=\"1e-9999999999\"/>"
                                   "<PARAM id=\"nobody\" value=\"1e9999999999\"/></params>"
                                   "<otherState preset_uid=\"u\" wnd.x=\"1e9999999999\" wnd.y=\"99999999999999999999\""
                                   " ctrl.x=\"1e9999999999\" ctrl.y=\"0.5e9999999999\"/></state>"); },
      [] (EngineHarness& h)
      {
          EXPECT_EQ (raw (h, "drive"), 50.0f); // too large to be a finite number: the default
          EXPECT_EQ (raw (h, "bass"), 50.0f);
          EXPECT_EQ (raw (h, "middle"), 0.0f); // too small: reads as 0
          EXPECT_EQ (h.processor.editorWidth(), 1);
          EXPECT_EQ (h.processor.editorHeight(), largestEditorSize);
          EXPECT_EQ (h.processor.controlPanelPosition(), juce::Point<float> (0.0f, 0.0f));
      } },
    { "DuplicateAttribute",
      [] { return blockWithString ("<state><params><PARAM id=\"out_level\" value=\"0.5\" value=\"33.0\"/></params>"
                                   "<otherState preset_uid=\"dup\"/></state>"); }, nullptr },
    { "OverTheSizeCap",
      [] { return blockWithString ("<state><params><PARAM id=\"drive\" value=\"33\"/></params><otherState preset_uid=\""
                                   + juce::String::repeatedString ("x", 1 << 20) + "\"/></state>"); }, nullptr },
    { "ValuesOutOfRange",
      [] { return blockWithString ("<state><params><PARAM id=\"bypass\" value=\"5\"/><PARAM id=\"drive\" value=\"1e39\"/>"
                                   "<PARAM id=\"in_level\" value=\"-3\"/><PARAM id=\"out_level\" value=\"33.0\"/></params>"
                                   "<otherState preset_uid=\"u\" wnd.x=\"3000000\" wnd.y=\"-7\" ctrl.x=\"1e39\""
                                   " ctrl.y=\"-2147483600\"/></state>"); },
      [] (EngineHarness& h)
      {
          EXPECT_EQ (raw (h, "bypass"), 1.0f);
          EXPECT_EQ (raw (h, "drive"), 100.0f);
          EXPECT_EQ (raw (h, "in_level"), 0.0f);
          EXPECT_EQ (raw (h, "out_level"), 1.0f);
          EXPECT_EQ (h.processor.editorWidth(), largestEditorSize);
          EXPECT_EQ (h.processor.editorHeight(), 0);
          EXPECT_EQ (h.processor.controlPanelPosition(), juce::Point<float> (1.0f, 0.0f));
      } },
    { "NoStoredSizeStaysMinusOne",
      [] { return blockWithString ("<state><params/><otherState preset_uid=\"u\" wnd.x=\"-1\" wnd.y=\"-1\"/></state>"); },
      [] (EngineHarness& h)
      {
          EXPECT_EQ (h.processor.editorWidth(), -1);
          EXPECT_EQ (h.processor.editorHeight(), -1);
      } },
};

// Whatever a restore did, every value is finite and in range, and so is the block saved after it.
void expectEverythingInRange (EngineHarness& h)
{
    for (auto* p : h.processor.getParameters())
    {
        const auto v = p->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (32) << " at " << v;
    }

    const auto width = h.processor.editorWidth(), height = h.processor.editorHeight();
    EXPECT_TRUE (width == -1 || (width >= 0 && width <= largestEditorSize)) << width;
    EXPECT_TRUE (height == -1 || (height >= 0 && height <= largestEditorSize)) << height;

    const auto position = h.processor.controlPanelPosition();
    EXPECT_TRUE (position.x >= 0.0f && position.x <= 1.0f && position.y >= 0.0f && position.y <= 1.0f)
        << position.x << ", " << position.y;

    // (The framework's own reader would take seconds over the long uid of one row.)
    const auto saved = stateOf (h.processor);
    const auto xml = cmn::XmlReader::parseStateBlock (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);

    for (auto* param : xml->getChildElement (0)->getChildIterator())
    {
        if (auto* p = h.processor.valueTreeState.getParameter (param->getStringAttribute ("id")))
        {
            const auto& range = p->getNormalisableRange();
            const auto text = param->getStringAttribute ("value");
            EXPECT_TRUE (text.getDoubleValue() >= range.start && text.getDoubleValue() <= range.end)
                << "saved " << param->getStringAttribute ("id") << "=\"" << text << "\"";
        }
    }
}

class HostileStateBlock : public ::testing::TestWithParam<HostileStateCase>
{
};
} // namespace

TEST_P (HostileStateBlock, IsRefusedOrReadIntoRangeOnASmallStack)
{
    const auto& c = GetParam();
    const auto block = c.block();

    EngineHarness h;
    CustomState::apply (h);
    makeUndoHistory (h);

    ASSERT_TRUE (quorvex_test::runOnSmallStack ([&] { restore (h.processor, block); }));

    if (c.expectRead == nullptr)
    {
        EXPECT_EQ (raw (h, "drive"), 21.0f);
        EXPECT_EQ (raw (h, "bypass"), 1.0f);
        EXPECT_EQ (raw (h, "out_level"), 1.0f);
        EXPECT_EQ (h.processor.presetGuid, CustomState::uid);
        EXPECT_EQ (h.processor.editorWidth(), 900);
        EXPECT_EQ (h.processor.editorHeight(), 700);
        EXPECT_EQ (h.processor.controlPanelPosition(), juce::Point<float> (0.25f, 0.75f));
        EXPECT_TRUE (h.processor.undoManager.canUndo()) << "a refused block changes nothing";
    }
    else
    {
        c.expectRead (h);
    }

    expectEverythingInRange (h);
}

INSTANTIATE_TEST_SUITE_P (Rows, HostileStateBlock, ::testing::ValuesIn (hostileStateCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// Thousands of mutated valid blocks (a fixed seed, so every run is the same): none may crash
// the restore or leave a value out of range.
TEST (StateBlockMutations, NeverCrashAndKeepEveryValueInRange)
{
    std::vector<std::string> texts;

    for (const auto* name : { "default-1.0.0.bin", "custom-1.0.0.bin" })
    {
        const auto block = loadTestData (name);
        ASSERT_GT (block.getSize(), 9u);
        texts.emplace_back (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
    }

    texts.emplace_back ("<?xml version=\"1.0\"?><!-- c --><state><params><PARAM id=\"drive\" value=\"12.5\"/>"
                        "<![CDATA[x]]>text<PARAM id=\"bypass\" value=\"1\"/></params><otherState preset_uid=\"&#23383;&amp;\""
                        " wnd.x=\"800\" wnd.y=\"600\" ctrl.x=\"0.3\" ctrl.y=\"0.9\"/></state>");

    quorvex_test::XmlMutator mutator (0x5eed, texts);
    juce::Random random (42);
    EngineHarness h;
    int accepted = 0;

    for (int i = 0; i < 3000; ++i)
    {
        const auto text = mutator.next();
        auto block = blockWithBytes (juce::MemoryBlock (text.data(), text.size()));

        // Now and then the wrapper itself is damaged: a wrong length or a cut block.
        if (random.nextInt (10) == 0)
            setLengthField (block, (juce::uint32) random.nextInt64());
        else if (random.nextInt (10) == 0)
            block.setSize ((size_t) random.nextInt ((int) block.getSize() + 1));

        const auto uidBefore = h.processor.presetGuid;
        restore (h.processor, block);
        accepted += h.processor.presetGuid != uidBefore ? 1 : 0;

        SCOPED_TRACE ("mutation " + std::to_string (i) + ": " + quorvex_test::XmlMutator::describe (text));
        expectEverythingInRange (h);

        if (::testing::Test::HasFailure())
            break;
    }

    // The run is only worth its time if a fair share of the mutations still reads.
    EXPECT_GT (accepted, 100);
}
