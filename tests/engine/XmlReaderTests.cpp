// The guarded XML reader: the same tree as the framework's reader for everything our writers
// write, refusal of what no writer of ours produces, the bounds, the state block wrapper, and
// the number reader for attribute text.

#include "EngineTestHelpers.h"
#include "HostileInputSupport.h"
#include "cmn_XmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using cmn::XmlReader;

namespace
{
const juce::String cjk = juce::String::charToString ((juce::juce_wchar) 0x5b57);

juce::String describe (const juce::XmlElement* xml)
{
    return xml == nullptr ? juce::String ("<null>")
                          : xml->toString (juce::XmlElement::TextFormat().withoutHeader());
}

std::string times (const std::string& text, int n)
{
    std::string result;
    result.reserve (text.size() * (size_t) n);

    for (int i = 0; i < n; ++i)
        result += text;

    return result;
}

// Both readers must give the same tree: same tags, attributes in the same order with the same
// values, the same text elements.
void expectSameTreeAsTheFramework (const juce::String& text)
{
    SCOPED_TRACE (text.substring (0, 300));
    const auto framework = juce::parseXML (text);
    const auto ours = XmlReader::parse (text);

    ASSERT_NE (framework, nullptr) << "the framework's reader must read this document";
    ASSERT_NE (ours, nullptr);
    EXPECT_TRUE (ours->isEquivalentTo (framework.get(), false));
    EXPECT_EQ (describe (ours.get()), describe (framework.get()));
}

// Preset-like and note-like elements with the texts a user may type.
std::vector<juce::XmlElement> writtenElements()
{
    const juce::StringArray names {
        "Bass", "Grüße aus Köln", juce::String::repeatedString (cjk, 100), juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8 riff"),
        "quote \" amp & lt < gt > apos '", "  spaced  ", "tab\there", "line\nbreak\r\nand\rreturn", "\x01" "control",
        "&#23383; as typed", "",
    };

    std::vector<juce::XmlElement> elements;

    for (const auto& name : names)
    {
        juce::XmlElement preset ("Quorvex");
        preset.setAttribute ("uid", "{0A264AB1-1CE3-1CE8-D801-DFECC18B506F}");
        preset.setAttribute ("preset_name", name);
        preset.setAttribute ("drive", 0.8999999761581421);
        preset.setAttribute ("in_level", 0.740818202495575);
        preset.setAttribute ("bypass", 0.0);
        elements.push_back (preset);

        juce::XmlElement withNotes ("notes");
        withNotes.setAttribute ("name", name);
        withNotes.addTextElement (name);
        auto* child = withNotes.createNewChildElement ("child");
        child->setAttribute ("v", 1.0e-39);
        child->addTextElement ("  leading and trailing  ");
        child->createNewChildElement ("grandchild")->addTextElement (name + " " + cjk);
        withNotes.addTextElement ("after " + name);
        withNotes.createNewChildElement ("empty");
        elements.push_back (withNotes);
    }

    return elements;
}
} // namespace

TEST (XmlReader, GivesTheFrameworksTreeForEverythingOurWritersWrite)
{
    const juce::File data (QUORVEX_TEST_DATA_DIR);

    for (const auto& file : data.getChildFile ("presets").findChildFiles (juce::File::findFiles, false, "*.qvrx_preset"))
    {
        SCOPED_TRACE (file.getFileName());
        expectSameTreeAsTheFramework (file.loadFileAsString());
        EXPECT_EQ (describe (XmlReader::parseFile (file).get()), describe (juce::parseXML (file).get()));
    }

    for (const auto& file : data.getChildFile ("state").findChildFiles (juce::File::findFiles, false, "*.bin"))
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));
        const auto framework = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        const auto ours = XmlReader::parseStateBlock (block.getData(), (int) block.getSize());
        ASSERT_NE (framework, nullptr);
        EXPECT_EQ (describe (ours.get()), describe (framework.get()));
    }

    const juce::XmlElement::TextFormat formats[] = {
        {}, // what preset files use: declaration, CR LF, attributes wrapped at 60
        juce::XmlElement::TextFormat().singleLine(),
        juce::XmlElement::TextFormat().withoutHeader(),
        juce::XmlElement::TextFormat().singleLine().withoutHeader(),
    };

    // (The framework's single-line form cannot write text followed by an element, which only
    // the note-like elements hold.)
    for (const auto& element : writtenElements())
        for (const auto& format : formats)
            if (format.newLineChars != nullptr || element.getTagName() != "notes")
                expectSameTreeAsTheFramework (element.toString (format));

    // A state block written by the processor, with a non-ASCII uid.
    quorvex_test::EngineHarness h;
    h.processor.presetGuid = "Grüße " + juce::String::repeatedString (cjk, 50);
    juce::MemoryBlock block;
    h.processor.getStateInformation (block);
    EXPECT_EQ (describe (XmlReader::parseStateBlock (block.getData(), (int) block.getSize()).get()),
               describe (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()).get()));
}

// Text that no writer of ours produces but that the framework's reader takes as it is read here.
TEST (XmlReader, GivesTheFrameworksTreeForCommentsCdataAndTheRestOfXml)
{
    const char* documents[] = {
        "<?xml version=\"1.0\"?>\n<!-- first --><?pi x?>\n<a b='single' c = \"spaced\"/>",
        "<a><!-- <b> </b> --><c/><![CDATA[<d> & </d>]]><![CDATA[]]></a>",
        "<a>text <!-- split --> across a comment<b/>   <!-- white space only -->   </a>",
        "<a x=\"&AMP;&Lt;&#65;&#x42;&#X43;&#x5b57;&#128512;&#13;&#10;\">&amp;&#x20;&#9;</a>",
        "<a x='a \"quoted\" &apos;word&apos;' y=\"<raw less-than>\">a > b</a>",
        "<a>\r\nline one\r\nline two\rline three\n</a>",
        "<a/>  trailing text and <unclosed> elements after the root are ignored",
        "<ns:a xmlns:ns=\"urn:x\" ns:b=\"1\"><ns:c>text</ns:c ></ns:a>",
        "<a>&#32;</a>",
        "<a>&#160;</a>",
    };

    for (const auto* document : documents)
        expectSameTreeAsTheFramework (juce::CharPointer_UTF8 (document));

    // Text right after a processing instruction inside an element: the framework's reader
    // never returns on it; here the instruction is skipped like a comment.
    const auto afterInstruction = XmlReader::parse (juce::String ("<a><?pi?>x<b/></a>"));
    ASSERT_NE (afterInstruction, nullptr);
    EXPECT_EQ (afterInstruction->getAllSubText(), "x");
    EXPECT_NE (afterInstruction->getChildByName ("b"), nullptr);

    // A byte order mark is skipped, as the framework's file reader skips it.
    const char withMark[] = "\xef\xbb\xbf<a>byte order mark</a>";
    const auto read = XmlReader::parse (withMark, sizeof (withMark) - 1);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getAllSubText(), "byte order mark");
}

TEST (XmlReader, RefusesWhatNoWriterOfOursProduces)
{
    const auto nested = [] (int depth) { return times ("<a>", depth) + times ("</a>", depth); };
    const auto attributes = [] (int count)
    {
        std::string text = "<a";

        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"\"";

        return text + "/>";
    };

    struct Case
    {
        const char* what;
        std::string text;
    };

    const Case refused[] = {
        { "empty", "" },
        { "white space only", "  \n" },
        { "text before the root", "x<a/>" },
        { "DOCTYPE", "<!DOCTYPE a><a/>" },
        { "recursive entity", "<!DOCTYPE q [ <!ENTITY a \"xx&a;\"> ]><a b=\"&a;\"/>" },
        { "ENTITY inside the root", "<a><!ENTITY b \"c\"></a>" },
        { "declaration after a comment", "<!-- x --><!DOCTYPE a><a/>" },
        { "nested deeper than the bound", nested (XmlReader::maximumNesting + 1) },
        { "comment full of closing tags ahead of deep nesting", "<!--" + times ("</", 4000) + "-->" + nested (4000) },
        { "attribute given twice", "<a b=\"1\" c=\"2\" b=\"3\"/>" },
        { "more attributes than the bound", attributes (XmlReader::maximumAttributesPerElement + 1) },
        { "unknown entity", "<a>&nbsp;</a>" },
        { "bare ampersand", "<a b=\"x & y\"/>" },
        { "reference to character 0", "<a>&#0;</a>" },
        { "reference to a surrogate", "<a>&#xD800;</a>" },
        { "reference beyond Unicode", "<a>&#x110000;</a>" },
        { "reference with no digits", "<a>&#;</a>" },
        { "reference with a stray letter", "<a>&#12a;</a>" },
        { "huge reference", "<a>&#99999999999999999999999;</a>" },
        { "mismatched end tag", "<a><b></c></a>" },
        { "unclosed root", "<a><b/>" },
        { "unterminated comment", "<a><!-- </a>" },
        { "unterminated CDATA", "<a><![CDATA[ </a>" },
        { "unterminated processing instruction", "<a><? </a>" },
        { "unterminated attribute value", "<a b=\"1/>" },
        { "unquoted attribute value", "<a b=1/>" },
        { "attribute without a value", "<a b/>" },
        { "name starting with a digit", "<1a/>" },
        { "space after the less-than sign", "< a/>" },
        { "truncated UTF-8 at the end", "<a/>\xe5" },
        { "truncated UTF-8 inside", "<a b=\"\xe5\"/>" },
        { "overlong UTF-8", "<a b=\"\xc0\xbc\"/>" },
        { "UTF-8 surrogate", "<a b=\"\xed\xa0\x80\"/>" },
        { "UTF-8 beyond U+10FFFF", "<a b=\"\xf4\x90\x80\x80\"/>" },
        { "stray continuation byte", "<a b=\"\x80\"/>" },
        { "byte 0xFF", "<a b=\"\xff\"/>" },
        { "UTF-16", std::string ("\xff\xfe<\0a\0/\0>\0", 10) },
        { "one byte over the size cap", "<a>" + std::string (XmlReader::maximumTextBytes - 6, 'x') + "</a>" },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (XmlReader::parse (c.text.data(), c.text.size()), nullptr);
    }

    // The bounds themselves are accepted.
    const Case accepted[] = {
        { "nested exactly as deep as the bound", nested (XmlReader::maximumNesting) },
        { "as many attributes as the bound", attributes (XmlReader::maximumAttributesPerElement) },
        { "exactly the size cap", "<a>" + std::string (XmlReader::maximumTextBytes - 7, 'x') + "</a>" },
        { "a zero byte ends the text", std::string ("<a/>\0<<<", 8) },
        { "reference to the last character", "<a>&#x10FFFF;</a>" },
    };

    for (const auto& c : accepted)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NE (XmlReader::parse (c.text.data(), c.text.size()), nullptr);
    }
}

// The tree the reader returns is walked recursively (destructor, copy, value tree): at the
// nesting bound that must fit a small stack, and anything deeper must be refused unread.
TEST (XmlReader, DeepestAcceptedTreeAndDeepRefusalsFitASmallStack)
{
    bool deepestRead = false, deepRefused = false, hugeRefused = false;

    ASSERT_TRUE (quorvex_test::runOnSmallStack ([&]
    {
        const auto deepest = times ("<a x=\"1\">", XmlReader::maximumNesting) + times ("</a>", XmlReader::maximumNesting);

        if (auto xml = XmlReader::parse (deepest.data(), deepest.size()))
        {
            const juce::XmlElement copy (*xml);
            deepestRead = juce::ValueTree::fromXml (copy).isValid();
        }

        const auto deep = times ("<a>", 100000);
        deepRefused = XmlReader::parse (deep.data(), deep.size()) == nullptr;

        const auto huge = times ("<a>", 400000); // over the size cap too
        hugeRefused = XmlReader::parse (huge.data(), huge.size()) == nullptr;
    }));

    EXPECT_TRUE (deepestRead);
    EXPECT_TRUE (deepRefused);
    EXPECT_TRUE (hugeRefused);
}

TEST (XmlReader, StateBlockWrapperIsCheckedBeforeTheTextIsRead)
{
    const auto block = [] (juce::uint32 length, const std::string& text)
    {
        juce::MemoryBlock b ("VC2!", 4);
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        b.append (&le, 4);
        b.append (text.data(), text.size());
        return b;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        const char* expected; // null: refused
    };

    // The 13-byte block must not be read past its end: the text stops inside a UTF-8 sequence.
    const Case cases[] = {
        { "text ending inside a UTF-8 sequence", juce::MemoryBlock ("VC2!\x04\x00\x00\x00<a>\xe5\x00", 13), nullptr },
        { "valid block", block (4, std::string ("<a/>\0", 5)), "<a/>" },
        { "length beyond the block is cut to it", block (1000, "<a/>"), "<a/>" },
        { "length shorter than the text cuts the text", block (4, "<a/><b/>"), "<a/>" },
        { "length cutting the root", block (3, "<a/>"), nullptr },
        { "length 0", block (0, "<a/>"), nullptr },
        { "length above 2^31 - 1", block (0x80000000u, "<a/>"), nullptr },
        { "wrong magic", [&] { auto b = block (4, "<a/>"); static_cast<char*> (b.getData())[0] = 'W'; return b; }(), nullptr },
        { "header only", block (4, ""), nullptr },
        { "zero byte inside the text", block (8, std::string ("<a/>\0<b>", 8)), "<a/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A copy of exactly the block's size, so that a read past it is a read past the allocation.
        juce::HeapBlock<char> exact (c.block.getSize());
        std::memcpy (exact.get(), c.block.getData(), c.block.getSize());
        const auto xml = XmlReader::parseStateBlock (exact.get(), (int) c.block.getSize());

        if (c.expected == nullptr)
            EXPECT_EQ (xml, nullptr) << describe (xml.get());
        else
            EXPECT_TRUE (xml != nullptr && xml->isEquivalentTo (juce::parseXML (c.expected).get(), false)) << describe (xml.get());
    }

    EXPECT_EQ (XmlReader::parseStateBlock (nullptr, 100), nullptr);
    EXPECT_EQ (XmlReader::parseStateBlock ("VC2!\x01\x00\x00\x00", 8), nullptr);
    EXPECT_EQ (XmlReader::parseStateBlock ("VC2!\x01\x00\x00\x00<", -5), nullptr);
}

//==============================================================================
TEST (NumberText, ReadsNumbersAsTheFrameworkDoesAndEverythingElseAsZero)
{
    struct Case
    {
        const char* text;
        double expected;
    };

    const Case cases[] = {
        { "0.5", 0.5 },
        { "  -1.25e2xyz", -125.0 },
        { "+3", 3.0 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "1e", 1.0 },
        { "1e+2", 100.0 },
        { "62.4xyz", 62.4 },
        { "0.000000000000000000001234", 1.234e-21 },
        { "123456789012345678901234567890", 1.2345678901234568e29 },
        { "1e39", 1e39 },
        { "1e-39", 1e-39 },
        { "1.7976931348623157e308", 1.7976931348623157e308 },
        { "", 0.0 },
        { "abc", 0.0 },
        { "-", 0.0 },
        { ".", 0.0 },
        { "e5", 0.0 },
        { "nan", 0.0 },
        { "-NaN", 0.0 },
        { "inf", 0.0 },
        { "-Infinity", 0.0 },
        { "1e9999999999", 0.0 },
        { "-1e9999999999", 0.0 },
        { "1e-9999999999", 0.0 },
        { "0e9999999999", 0.0 },
        { "1e99999999999999999999999999999", 0.0 },
        { "1.8e308", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cmn::readNumberText (c.text), c.expected) << c.text;

    // Long runs of digits read in linear time, without overflow.
    EXPECT_EQ (cmn::readNumberText ("1" + juce::String::repeatedString ("0", 400)), 0.0); // 1e400: not finite
    EXPECT_EQ (cmn::readNumberText ("0." + juce::String::repeatedString ("0", 500000) + "1"), 0.0);
    EXPECT_EQ (cmn::readNumberText ("1" + juce::String::repeatedString ("0", 300)), 1e300);
    EXPECT_EQ (cmn::readNumberText ("1e" + juce::String::repeatedString ("9", 500000)), 0.0);

    // Numbers as our writers write them (floats widened to double: normalised values, positions,
    // parameter values up to 100, and tiny or huge ones) read as the framework reads them once
    // narrowed to float, which is all that reaches a parameter. Between 0.1 and 100 the
    // framework keeps every digit, and the doubles agree too.
    juce::Random random (20231217);

    for (int i = 0; i < 30000; ++i)
    {
        const auto value = (float) (i < 10000 ? random.nextDouble()
                                    : i < 20000 ? 100.0 * random.nextDouble()
                                                : std::ldexp (random.nextDouble() - 0.5, random.nextInt ({ -100, 100 })));
        juce::XmlElement element ("x");
        element.setAttribute ("v", (double) value);
        const auto text = element.getStringAttribute ("v");
        const auto ours = cmn::readNumberText (text), framework = text.getDoubleValue();

        ASSERT_EQ ((float) ours, (float) framework) << text;
        ASSERT_EQ ((float) ours, value) << text;

        if (std::abs (value) >= 0.1f && std::abs (value) <= 100.0f)
        {
            ASSERT_EQ (ours, framework) << text;
        }
    }
}

TEST (NumberText, ReadsIntegersAsTheFrameworkDoesHeldAtTheLimits)
{
    struct Case
    {
        const char* text;
        juce::int64 expected;
    };

    constexpr auto largest = std::numeric_limits<juce::int64>::max();

    const Case cases[] = {
        { "800", 800 },     { " -7", -7 },   { "12abc", 12 },  { "1.9", 1 },
        { "1e9", 1 },       { "+5", 0 },     { "abc", 0 },     { "", 0 },
        { "-1", -1 },       { "9223372036854775807", largest },
        { "9223372036854775808", largest },  { "99999999999999999999999", largest },
        { "-99999999999999999999999", -largest },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cmn::readIntegerText (c.text), c.expected) << c.text;
}

//==============================================================================
namespace
{
// `count` names made of a letter and a number, in an order shuffled by a fixed seed.
std::vector<std::string> shuffledNames (const char* prefix, int count)
{
    std::vector<std::string> names;

    for (int i = 0; i < count; ++i)
        names.push_back (prefix + std::to_string (i));

    juce::Random random (4242);

    for (auto i = names.size(); i > 1; --i)
        std::swap (names[i - 1], names[(size_t) random.nextInt ((int) i)]);

    return names;
}

// Empty elements tagged from `names` in turn, as many as fit in `bytes`.
std::string elementsTagged (const std::vector<std::string>& names, size_t bytes)
{
    std::string text = "<Quorvex>";

    for (size_t next = 0;; ++next)
    {
        const auto element = "<" + names[next % names.size()] + "/>";

        if (text.size() + element.size() + 10 > bytes)
            return text + "</Quorvex>";

        text += element;
    }
}

// Whether the framework's global string pool holds a name, asked without timing anything: the
// pool hands back its own copy of a name it holds and takes in the caller's own text for one
// it does not (so asking pools the name).
bool isPooled (const std::string& name)
{
    const juce::String mine (name.c_str());
    return juce::StringPool::getGlobalPool().getPooledString (mine).getCharPointer().getAddress()
           != mine.getCharPointer().getAddress();
}
} // namespace

// Each distinct name costs a search and an insertion in the framework's global string pool:
// a document may hold only so many, tags and attribute names together; names used again cost
// no insertion. Each attribute costs a search of its element's attributes: a document may
// hold only so many attributes.
TEST (XmlReader, DistinctNamesAndAttributesOfOneDocumentAreBounded)
{
    constexpr auto budget = XmlReader::maximumDistinctNames;
    constexpr auto perElement = XmlReader::maximumAttributesPerElement;

    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    };

    // `count` attributes in elements of as many as allowed, named "a0" to "a255" in each.
    const auto attributesInAll = [] (int count)
    {
        std::string text = "<Quorvex>";

        for (int i = 0; i < count; ++i)
        {
            if (i % perElement == 0)
                text += i == 0 ? "<e" : "/><e";

            text += " a" + std::to_string (i % perElement) + "=\"\"";
        }

        return text + "/></Quorvex>";
    };

    const auto attributeNames = [] (int count) { return shuffledNames ("bound_attribute_", count); };
    const auto tagNames = [] (int count) { return shuffledNames ("bound_tag_", count); };
    const auto attributesOnce = [] (const std::vector<std::string>& names)
    {
        std::string text = "<Quorvex>";

        for (size_t i = 0; i < names.size(); i += 200)
        {
            text += "<e";

            for (auto j = i; j < std::min (names.size(), i + 200); ++j)
                text += " " + names[j] + "=\"\"";

            text += "/>";
        }

        return text + "</Quorvex>";
    };
    const auto tagsOnce = [] (const std::vector<std::string>& names)
    {
        std::string text = "<Quorvex>";

        for (const auto& name : names)
            text += "<" + name + "/>";

        return text + "</Quorvex>";
    };

    const Case cases[] = {
        // The root's tag and "e" are two of the names.
        { "attribute names up to the bound", attributesOnce (attributeNames (budget - 2)), true },
        { "one attribute name over the bound", attributesOnce (attributeNames (budget - 1)), false },
        { "tags up to the bound", tagsOnce (tagNames (budget - 1)), true },
        { "one tag over the bound", tagsOnce (tagNames (budget)), false },
        { "attributes up to the bound", attributesInAll (XmlReader::maximumAttributesPerDocument), true },
        { "one attribute over the bound", attributesInAll (XmlReader::maximumAttributesPerDocument + 1), false },
        { "a few tags used again up to the size cap", elementsTagged (tagNames (100), XmlReader::maximumTextBytes), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (XmlReader::parse (c.text.data(), c.text.size()) != nullptr, c.accepted);
    }
}

// Each distinct name costs a search and an insertion in the framework's global string pool,
// a sorted array whose cost grows with its size, and stays there for the whole process: the
// reader refuses a document at the first name past its bound before that name, or any after
// it, reaches the pool. Nothing is timed; the pool itself is asked.
TEST (XmlReader, NamesPastTheBoundNeverReachTheStringPool)
{
    constexpr auto budget = XmlReader::maximumDistinctNames;

    // Names no other test uses: unique to this run.
    const auto unique = "p" + juce::Uuid().toString().toStdString();
    const auto names = [&unique] (const char* kind)
    {
        std::vector<std::string> made;

        for (int i = 0; i < budget + 1000; ++i)
            made.push_back (unique + kind + std::to_string (i));

        return made;
    };

    const auto tagNames = names ("_tag_");
    const auto attributeNames = names ("_attribute_");

    std::string tags = "<Quorvex>";

    for (const auto& name : tagNames)
        tags += "<" + name + "/>";

    std::string attributes = "<Quorvex>";

    for (size_t i = 0; i < attributeNames.size(); ++i)
        attributes += (i % 200 == 0 ? (i == 0 ? "<e " : "/><e ") : " ") + attributeNames[i] + "=\"\"";

    const struct
    {
        const char* what;
        std::string text;
        const std::vector<std::string>& names;
        size_t firstPastTheBound;
    } cases[] = {
        { "tags", tags + "</Quorvex>", tagNames, (size_t) budget - 1 },                        // "Quorvex" is one
        { "attribute names", attributes + "/></Quorvex>", attributeNames, (size_t) budget - 2 }, // "Quorvex" and "e"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The pool drops names nothing refers to any more, but at most every 30 seconds and only
        // while it is asked for names: dropped now, it keeps every name until the checks are done.
        juce::Time::getMillisecondCounter();
        juce::StringPool::getGlobalPool().garbageCollect();

        EXPECT_EQ (XmlReader::parse (c.text.data(), c.text.size()), nullptr);

        EXPECT_TRUE (isPooled (c.names.front())) << "the first name was read and pooled";
        EXPECT_TRUE (isPooled (c.names[c.firstPastTheBound - 1])) << "the last name within the bound was pooled";
        EXPECT_FALSE (isPooled (c.names[c.firstPastTheBound])) << "the first name past the bound was pooled";
        EXPECT_FALSE (isPooled (c.names.back())) << "the document's last name was pooled";
    }

    EXPECT_FALSE (isPooled (unique + "_never_read"));
}

//==============================================================================
// Text taken in from outside keeps what the writer can write and the reader read, and holds
// U+FFFD where the framework's lenient decoding gave a value that is no character.
TEST (OutsideText, IsTakenInAsTheWriterWritesAndTheReaderReads)
{
    const auto raw = [] (const std::string& bytes) { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); };
    const auto character = [] (juce::juce_wchar c) { return juce::String::charToString (c); };
    const auto fffd = character (0xfffd);

    const struct
    {
        const char* what;
        juce::String text;
        int maximumCharacters;
        juce::String expected;
    } cases[] = {
        { "plain", "Bass", 10, "Bass" },
        { "non-ASCII kept", juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe5\xad\x97 \xf0\x9f\x8e\xb8"), 10,
          juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe5\xad\x97 \xf0\x9f\x8e\xb8") },
        { "the last character and controls kept", character (0x10ffff) + "\x01\t" + character (0xfffe), 10,
          character (0x10ffff) + "\x01\t" + character (0xfffe) },
        { "lone high surrogate", "a" + character (0xd800) + "b", 10, "a" + fffd + "b" },
        { "lone low surrogate as bytes", raw ("a\xed\xbf\xbf" "b"), 10, "a" + fffd + "b" },
        { "above U+10FFFF", character (0x110000) + character (0x7fffffff), 10, fffd + fffd },
        { "stray continuation byte", raw ("a\x80" "b"), 10, "a" + fffd + "b" },
        { "cut to the cap", "abcdef", 3, "abc" },
        { "cut counts characters, not bytes", juce::String::repeatedString (character (0x5b57), 5), 3,
          juce::String::repeatedString (character (0x5b57), 3) },
        { "cut before a replaced character", "ab" + character (0xd800), 2, "ab" },
        { "empty", {}, 10, {} },
        { "nothing kept", "abc", 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto taken = cmn::takeOutsideText (c.text, c.maximumCharacters);
        EXPECT_EQ (taken, c.expected);
        EXPECT_TRUE (cmn::isValidUtf8 (taken.toRawUTF8(), taken.getNumBytesAsUTF8()));

        // Written by the framework, read by ours: the same text.
        juce::XmlElement element ("Quorvex");
        element.setAttribute ("preset_name", taken);
        element.addTextElement (taken);
        const auto read = XmlReader::parse (element.toString());
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->getStringAttribute ("preset_name"), taken);
    }
}
