#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace cmn
{
// The one reader of XML that comes from outside: the host's state block, preset files and
// dropped files. It reads without recursion and in time linear in the text, and refuses
// (returns null, as for text that is not XML at all) what no writer of ours produces and
// what would make the framework's recursive tree code unsafe:
// - text longer than maximumTextBytes, or text that is not valid UTF-8;
// - DOCTYPE or any other declaration ("<!" that opens neither a comment nor CDATA);
// - an element nested deeper than maximumNesting, a name that is not an XML name, an end tag
//   that does not match its start tag, an attribute given twice or more than
//   maximumAttributesPerElement attributes on one element, an unknown entity or a character
//   reference to no character;
// - more than maximumAttributesPerDocument attributes, or more than maximumDistinctNames
//   distinct tags and attribute names, in the whole document.
// Everything else reads into the same tree as juce::parseXML gives: the five predefined
// entities and numeric character references decoded, white-space-only text dropped, CR LF
// read as LF in text, CDATA kept as text, comments and processing instructions skipped and
// whatever follows the root element ignored.
struct XmlReader
{
    // Our state blocks and preset files are one to two kilobytes. A mebibyte leaves room for
    // names and notes hundreds of times longer (the writer spends eight bytes on each
    // non-ASCII character) while a refused text still costs only milliseconds to look at.
    static constexpr size_t maximumTextBytes = 1 << 20;

    // Our documents are at most three elements deep ("state", "params", "PARAM"). The bound
    // keeps every recursive walk of the tree (the element destructor and copy, the value
    // tree conversion, the preset lookups) to a few kilobytes of stack.
    static constexpr int maximumNesting = 32;

    // A preset carries one attribute per parameter plus its uid and name. The element's
    // setAttribute searches the attributes already set, so the bound also keeps a large
    // text from costing time quadratic in its attributes.
    static constexpr int maximumAttributesPerElement = 256;

    // setAttribute searches the element's attributes so far, so even within the bound above a
    // document full of attributes costs time in proportion to their number times the bound.
    // Our documents carry fewer than thirty.
    static constexpr int maximumAttributesPerDocument = 4096;

    // Element and attribute names go into the framework's global string pool, a sorted array
    // in which each new name costs time in proportion to the pool's size: many distinct names
    // cost time quadratic in their number. Our documents use fewer than twenty; the bound
    // counts the distinct names (tags and attribute names together) of one document.
    static constexpr int maximumDistinctNames = 1024;

    // UTF-8 text; it ends at the first zero byte. A leading byte order mark is skipped.
    static std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // A file holding an XML document; a file larger than the cap is refused unread.
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    // The framework's binary wrapper (copyXmlToBinary): "VC2!", the text's length as an
    // unsigned 32-bit little-endian number, the text and a zero byte. Blocks of 8 bytes or
    // less, another magic or a length of 0 or more than 2^31 - 1 are refused; a length
    // beyond the block is cut to the block.
    static std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);
};

// Number text from outside (attribute values), read as the framework reads it (leading white
// space, a sign, digits with a decimal point, an exponent; whatever follows is ignored) but
// in linear time and with no overflow for any length of digits or exponent.
struct NumberText
{
    enum class Kind
    {
        none,     // no leading number ("abc", "")
        finite,   // `value` holds it (an underflow below double's range reads as 0)
        notFinite // "inf", "infinity", "nan" in any letter case, or a magnitude beyond double's
    };

    Kind kind = Kind::none;
    double value = 0.0;
};

NumberText readNumber (const juce::String& text) noexcept;

// The same reading where only a finite number counts: anything else reads as 0.
double readNumberText (const juce::String& text) noexcept;

// Whether bytes from outside are strict UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF and no sequence cut short, also at the very end (the framework's text decoding
// reads past the end of a cut sequence).
bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

// Text from outside (a typed name, a name or uid read from a file) as it may be kept and
// written back: at most `maximumCharacters` characters, and every value that the framework's
// lenient decoding lets into a string but that is no character (the bytes of a lone
// surrogate, a value above U+10FFFF, the 0 that a stray continuation byte decodes to)
// replaced by U+FFFD, so that the XML writer never writes a reference the reader refuses.
juce::String takeOutsideText (const juce::String& text, int maximumCharacters);

// Uids the product makes have 38 characters. One from outside (a preset file, a state block)
// that is longer is taken as missing: written back, it could make a file or a block that the
// reader refuses.
constexpr int maximumUidLength = 64;

// Whether a uid from outside is kept; one that is not counts as missing.
inline bool isUidKept (const juce::String& uid) { return uid.length() <= maximumUidLength; }

// An integer as the framework reads it (white space, an optional minus, decimal digits),
// held at the limits of 64 bits instead of wrapping.
juce::int64 readIntegerText (const juce::String& text) noexcept;
} // namespace cmn
