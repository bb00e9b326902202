#include "cmn_XmlReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace cmn
{
namespace
{
constexpr juce::uint32 stateBlockMagic = 0x21324356; // "VC2!" read as a little-endian number
constexpr int stateBlockHeaderBytes = 8;

bool isSpace (juce::uint32 c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Bytes that may continue a name: ASCII name characters and every byte of a non-ASCII
// character; the whole name is checked afterwards.
bool isNameByte (char c) noexcept
{
    const auto b = (unsigned char) c;
    return b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_'
           || b == ':' || b == '-' || b == '.';
}

bool isValidCodePoint (juce::uint32 c) noexcept
{
    return c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut
// short, also at the very end.
bool isValidUtf8 (const char* text, const char* end) noexcept
{
    auto p = reinterpret_cast<const unsigned char*> (text);
    const auto e = reinterpret_cast<const unsigned char*> (end);

    while (p < e)
    {
        const juce::uint32 lead = *p++;

        if (lead < 0x80)
            continue;

        int extra = 0;
        juce::uint32 c = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; c = lead & 0x1f; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; c = lead & 0x0f; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; c = lead & 0x07; smallest = 0x10000; }
        else return false;

        if (e - p < extra)
            return false;

        for (int i = 0; i < extra; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return false;

            c = (c << 6) | (p[i] & 0x3fu);
        }

        p += extra;

        if (c < smallest || ! isValidCodePoint (c))
            return false;
    }

    return true;
}

void appendUtf8 (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

bool equalsIgnoringAsciiCase (const char* text, const char* lowerCase, size_t length) noexcept
{
    for (size_t i = 0; i < length; ++i)
    {
        auto c = text[i];

        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

        if (c != lowerCase[i])
            return false;
    }

    return true;
}

juce::String toString (const char* start, const char* end)
{
    return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end));
}

juce::String toString (const std::string& text)
{
    return toString (text.data(), text.data() + text.size());
}

// The parser works on validated UTF-8 bytes with an explicit stack of open elements. A
// finished element's children are kept in a vector and linked in at its end tag (the
// element's own append walks its child list, which would cost time quadratic in the children).
class Parser
{
public:
    Parser (const char* start, const char* textEnd) : p (start), end (textEnd) {}

    std::unique_ptr<juce::XmlElement> parseDocument()
    {
        if (! skipProlog() || ! readStartTag())
            return {};

        while (! open.empty())
        {
            if (p == end)
                return {};

            const auto ok = *p == '<' ? readMarkup() : *p == '&' ? readReference (text, textHasContent) : readCharacters();

            if (! ok)
                return {};
        }

        // Whatever follows the root element is ignored, as the framework's reader does.
        return std::move (root);
    }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::string_view name;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    bool startsWith (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);
        return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
    }

    // Moves past the next occurrence of `terminator`; false when there is none.
    bool skipPast (std::string_view terminator) noexcept
    {
        const std::string_view rest (p, (size_t) (end - p));
        const auto found = rest.find (terminator);

        if (found == std::string_view::npos)
            return false;

        p += found + terminator.size();
        return true;
    }

    void skipSpace() noexcept
    {
        while (p < end && isSpace ((unsigned char) *p))
            ++p;
    }

    // Before the root: white space, the XML declaration, other processing instructions and
    // comments. A DOCTYPE (or any other declaration) is refused.
    bool skipProlog()
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<?"))
            {
                p += 2;

                if (! skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                p += 4;

                if (! skipPast ("-->"))
                    return false;
            }
            else
            {
                return p < end && *p == '<' && p + 1 < end && isNameByte (p[1]);
            }
        }
    }

    bool readName (std::string_view& name)
    {
        const auto start = p;

        while (p < end && isNameByte (*p))
            ++p;

        name = std::string_view (start, (size_t) (p - start));
        return ! name.empty() && juce::XmlElement::isValidXmlName (toString (start, p));
    }

    // Every tag and attribute name is pooled by the framework (see maximumDistinctNames): a
    // name is admitted before it reaches the pool, and only while the document's distinct
    // names stay within the bound.
    bool admitName (std::string_view name)
    {
        distinctNames.insert (name);
        return (int) distinctNames.size() <= XmlReader::maximumDistinctNames;
    }

    // p is at '<' followed by a name.
    bool readStartTag()
    {
        if ((int) open.size() >= XmlReader::maximumNesting)
            return false;

        ++p;
        std::string_view name;

        if (! readName (name) || ! admitName (name))
            return false;

        auto element = std::make_unique<juce::XmlElement> (toString (name.data(), name.data() + name.size()));
        attributeNames.clear();

        for (;;)
        {
            skipSpace();

            if (p == end)
                return false;

            if (*p == '>')
            {
                ++p;
                open.push_back ({ std::move (element), name, {} });
                return true;
            }

            if (*p == '/')
            {
                if (p + 1 == end || p[1] != '>')
                    return false;

                p += 2;
                finish (std::move (element));
                return true;
            }

            if (! readAttribute (*element))
                return false;
        }
    }

    bool readAttribute (juce::XmlElement& element)
    {
        std::string_view name;

        if (! readName (name) || (int) attributeNames.size() >= XmlReader::maximumAttributesPerElement
            || ++attributesRead > XmlReader::maximumAttributesPerDocument || ! admitName (name))
            return false;

        for (const auto& other : attributeNames)
            if (other == name)
                return false;

        attributeNames.push_back (name);
        skipSpace();

        if (p == end || *p != '=')
            return false;

        ++p;
        skipSpace();

        if (p == end || (*p != '"' && *p != '\''))
            return false;

        const auto quote = *p++;
        value.clear();
        bool unused = false;

        for (;;)
        {
            if (p == end)
                return false;

            if (*p == quote)
                break;

            if (*p == '&')
            {
                if (! readReference (value, unused))
                    return false;
            }
            else
            {
                value += *p++;
            }
        }

        ++p;
        element.setAttribute (juce::Identifier (toString (name.data(), name.data() + name.size())), toString (value));
        return true;
    }

    // p is at '&'. Appends the character; `hasContent` is set when it is not white space.
    bool readReference (std::string& out, bool& hasContent)
    {
        ++p;

        if (p < end && *p == '#')
        {
            ++p;
            const bool hex = p < end && (*p == 'x' || *p == 'X');

            if (hex)
                ++p;

            juce::uint32 c = 0;
            int digits = 0;

            for (; p < end && *p != ';'; ++p, ++digits)
            {
                const auto d = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                   : (isDigit (*p) ? *p - '0' : -1);

                if (d < 0)
                    return false;

                c = c * (hex ? 16u : 10u) + (juce::uint32) d;

                if (c > 0x10ffff)
                    return false;
            }

            if (p == end || digits == 0 || c == 0 || ! isValidCodePoint (c))
                return false;

            ++p;
            appendUtf8 (out, c);
            hasContent = hasContent || ! isSpace (c);
            return true;
        }

        // The framework's reader takes the predefined entities in any letter case.
        static constexpr struct { const char* name; char character; } predefined[] = {
            { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
        };

        for (const auto& entity : predefined)
        {
            const auto length = std::strlen (entity.name);

            if ((size_t) (end - p) >= length && equalsIgnoringAsciiCase (p, entity.name, length))
            {
                p += length;
                out += entity.character;
                hasContent = true;
                return true;
            }
        }

        return false;
    }

    // Character data up to the next markup or reference; CR LF and a lone CR read as LF.
    bool readCharacters()
    {
        while (p < end && *p != '<' && *p != '&')
        {
            auto c = *p++;

            if (c == '\r')
            {
                c = '\n';

                if (p < end && *p == '\n')
                    ++p;
            }

            text += c;
            textHasContent = textHasContent || ! isSpace ((unsigned char) c);
        }

        return true;
    }

    // p is at '<' inside an element.
    bool readMarkup()
    {
        if (startsWith ("<!--"))
        {
            // A comment does not end the text around it.
            p += 4;
            return skipPast ("-->");
        }

        flushText();

        if (startsWith ("<![CDATA["))
        {
            p += 9;
            const auto start = p;

            if (! skipPast ("]]>"))
                return false;

            open.back().children.emplace_back (juce::XmlElement::createTextElement (toString (start, p - 3)));
            return true;
        }

        if (startsWith ("<?"))
        {
            p += 2;
            return skipPast ("?>");
        }

        if (startsWith ("</"))
        {
            p += 2;
            std::string_view name;

            if (! readName (name) || name != open.back().name)
                return false;

            skipSpace();

            if (p == end || *p != '>')
                return false;

            ++p;
            auto finished = std::move (open.back());
            open.pop_back();

            for (auto it = finished.children.rbegin(); it != finished.children.rend(); ++it)
                finished.element->prependChildElement (it->release());

            finish (std::move (finished.element));
            return true;
        }

        if (p + 1 < end && isNameByte (p[1]))
            return readStartTag();

        return false;
    }

    // Text that holds more than white space becomes a text element, as in the framework.
    void flushText()
    {
        if (textHasContent)
            open.back().children.emplace_back (juce::XmlElement::createTextElement (toString (text)));

        text.clear();
        textHasContent = false;
    }

    void finish (std::unique_ptr<juce::XmlElement> element)
    {
        if (open.empty())
            root = std::move (element);
        else
            open.back().children.push_back (std::move (element));
    }

    const char* p;
    const char* const end;
    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<std::string_view> attributeNames;
    std::unordered_set<std::string_view> distinctNames;
    int attributesRead = 0;
    std::string text, value;
    bool textHasContent = false;
};
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> XmlReader::parse (const void* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return {};

    // The text ends at its first zero byte; only as far as the cap allows is looked at.
    auto start = static_cast<const char*> (utf8);
    const auto end = std::find (start, start + juce::jmin (numBytes, maximumTextBytes + 1), '\0');

    if ((size_t) (end - start) > maximumTextBytes)
        return {};

    const auto length = end - start;

    if (length >= 3 && std::memcmp (start, "\xef\xbb\xbf", 3) == 0)
        start += 3;

    if (! isValidUtf8 (start, end))
        return {};

    return Parser (start, end).parseDocument();
}

std::unique_ptr<juce::XmlElement> XmlReader::parse (const juce::String& text)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> XmlReader::parseFile (const juce::File& file)
{
    if (file.getSize() > (juce::int64) maximumTextBytes)
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    // One byte more than the cap tells a file that grew since its size was taken.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maximumTextBytes + 1);

    if (data.getSize() > maximumTextBytes)
        return {};

    return parse (data.getData(), data.getSize());
}

std::unique_ptr<juce::XmlElement> XmlReader::parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateBlockHeaderBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlockMagic)
        return {};

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length == 0 || length > (juce::uint32) std::numeric_limits<int>::max())
        return {};

    const auto available = (size_t) juce::jmin ((juce::int64) sizeInBytes - stateBlockHeaderBytes, (juce::int64) length);
    return parse (bytes + stateBlockHeaderBytes, available);
}

//==============================================================================
namespace
{
// Significant digits kept: more than double's 17, so that the rounding of the kept digits
// is the rounding of the whole number for any text a writer produces.
constexpr int maximumSignificantDigits = 40;

// Decimal exponents beyond these give 0 or overflow for any mantissa.
constexpr juce::int64 exponentBeyondRange = 400;

// An explicit exponent stops growing here: far beyond the range, and far from overflow.
constexpr juce::int64 exponentCap = 1000000;

const char* skipLeadingSpace (const char* s) noexcept
{
    while (*s != 0 && isSpace ((unsigned char) *s))
        ++s;

    return s;
}

// Whether `s` starts with `word` (lower case ASCII letters) in any letter case.
bool startsWithWordIgnoringCase (const char* s, const char* word) noexcept
{
    for (; *word != 0; ++s, ++word)
        if (*s == 0 || (char) (*s | 0x20) != *word)
            return false;

    return true;
}
} // namespace

bool isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    const auto* text = static_cast<const char*> (data);
    return data != nullptr ? isValidUtf8 (text, text + numBytes) : numBytes == 0;
}

NumberText readNumber (const juce::String& text) noexcept
{
    using Kind = NumberText::Kind;

    auto s = skipLeadingSpace (text.toRawUTF8());
    const bool negative = *s == '-';

    if (*s == '-' || *s == '+')
        ++s;

    if (startsWithWordIgnoringCase (s, "inf") || startsWithWordIgnoringCase (s, "nan"))
        return { Kind::notFinite };

    char digits[maximumSignificantDigits + 1] = {};
    int numDigits = 0;
    juce::int64 exponent = 0; // the value is 0.digits times 10 to this power
    bool anyDigit = false, pointSeen = false;

    for (;; ++s)
    {
        if (isDigit (*s))
        {
            anyDigit = true;

            if (numDigits == 0 && *s == '0')
            {
                if (pointSeen)
                    --exponent;

                continue;
            }

            if (numDigits < maximumSignificantDigits)
                digits[numDigits++] = *s;

            if (! pointSeen)
                ++exponent;
        }
        else if (*s == '.' && ! pointSeen)
        {
            pointSeen = true;
        }
        else
        {
            break;
        }
    }

    if (! anyDigit)
        return { Kind::none };

    if (numDigits == 0)
        return { Kind::finite, 0.0 };

    if (*s == 'e' || *s == 'E')
    {
        auto e = s + 1;
        const bool negativeExponent = *e == '-';

        if (*e == '-' || *e == '+')
            ++e;

        juce::int64 value = 0;

        for (; isDigit (*e); ++e)
            value = juce::jmin (exponentCap, value * 10 + (*e - '0'));

        exponent += negativeExponent ? -value : value;
    }

    if (exponent > exponentBeyondRange)
        return { Kind::notFinite };

    if (exponent < -exponentBeyondRange)
        return { Kind::finite, 0.0 };

    // "0.<digits>e<exponent>" in the C locale's form, which from_chars reads.
    char buffer[maximumSignificantDigits + 16];
    auto* out = buffer;
    *out++ = '0';
    *out++ = '.';
    std::memcpy (out, digits, (size_t) numDigits);
    out += numDigits;
    *out++ = 'e';
    out = std::to_chars (out, buffer + sizeof (buffer), exponent).ptr;

    double result = 0.0;
    const auto [end, error] = std::from_chars (buffer, out, result);
    juce::ignoreUnused (end);

    // Out of range at a positive order is an overflow, at a negative one an underflow to 0.
    if (error != std::errc() || ! std::isfinite (result))
        return exponent > 0 ? NumberText { Kind::notFinite } : NumberText { Kind::finite, 0.0 };

    return { Kind::finite, negative ? -result : result };
}

double readNumberText (const juce::String& text) noexcept
{
    const auto number = readNumber (text);
    return number.kind == NumberText::Kind::finite ? number.value : 0.0;
}

juce::String takeOutsideText (const juce::String& text, int maximumCharacters)
{
    constexpr juce::juce_wchar replacementCharacter = 0xfffd;

    // The characters as the framework decodes them, which is how its XML writer sees them.
    std::vector<juce::juce_wchar> taken;
    bool changed = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if ((int) taken.size() >= maximumCharacters)
        {
            changed = true;
            break;
        }

        const auto c = p.getAndAdvance();

        // A stray continuation byte decodes as 0, which would end the written text early.
        if (c == 0 || ! isValidCodePoint ((juce::uint32) c))
        {
            taken.push_back (replacementCharacter);
            changed = true;
        }
        else
        {
            taken.push_back (c);
        }
    }

    if (! changed)
        return text;

    taken.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (taken.data()));
}

juce::int64 readIntegerText (const juce::String& text) noexcept
{
    auto s = skipLeadingSpace (text.toRawUTF8());
    const bool negative = *s == '-';

    if (negative)
        ++s;

    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;

    for (; isDigit (*s); ++s)
    {
        const auto digit = *s - '0';
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }

    return negative ? -value : value;
}
} // namespace cmn
