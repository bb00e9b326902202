#pragma once

#include "HostileInputSupport.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace quorvex_test
{
// Deterministic mutations of valid XML inputs for the readers' mutation runs: byte flips,
// truncations, splices, deletions, duplications and structural edits that insert hostile
// markup or numbers. The same seed gives the same sequence.
class XmlMutator
{
public:
    XmlMutator (juce::int64 seed, std::vector<std::string> validInputs) : random (seed), inputs (std::move (validInputs)) {}

    // The start of a mutated text for a failure message, every byte outside printable ASCII
    // written as \xNN (the text may not be valid UTF-8, which juce::String cannot hold).
    static std::string describe (const std::string& text, size_t maximumBytes = 400)
    {
        static const char digits[] = "0123456789abcdef";
        std::string result;

        for (size_t i = 0; i < text.size() && i < maximumBytes; ++i)
        {
            const auto c = (unsigned char) text[i];

            if (c >= 0x20 && c < 0x7f)
                result += (char) c;
            else
                result += std::string ("\\x") + digits[c >> 4] + digits[c & 15];
        }

        return result;
    }

    // One of the inputs with one to four edits.
    std::string next()
    {
        auto text = pick();
        const auto edits = 1 + random.nextInt (4);

        for (int i = 0; i < edits; ++i)
            edit (text);

        return text;
    }

private:
    const std::string& pick() { return inputs[(size_t) random.nextInt ((int) inputs.size())]; }

    size_t position (const std::string& text) { return (size_t) random.nextInt ((int) text.size() + 1); }

    std::string slice (const std::string& text, size_t maximumLength)
    {
        const auto start = position (text);
        const auto length = (size_t) random.nextInt ((int) juce::jmin (maximumLength, text.size() - start) + 1);
        return text.substr (start, length);
    }

    void edit (std::string& text)
    {
        static const char interesting[] = "<>/\"'&;#!-?[]= \r\n\t\0\xe5\xc0\x80\xff";
        static const char* const tokens[] = {
            "<a>", "</a>", "</", "/>", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "&#23383;", "&#x10FFFF;",
            "&#0;", "&#xD800;", "&a;", "&amp;", "<!DOCTYPE q [ <!ENTITY a \"xx&a;\"> ]>", "1e9999999999", "1e39",
            "-1e39", "nan", "inf", "-2147483600", "3000000", "5", "99999999999999999999", " value=\"33\"",
            " drive=\"1e39\"", " bypass=\"5\"", " uid=\"x\"", "\xe5", "\xc0\xbc", "\xed\xa0\x80",
        };

        switch (random.nextInt (7))
        {
            case 0: // byte flip
                if (! text.empty())
                    text[(size_t) random.nextInt ((int) text.size())] = random.nextBool()
                        ? (char) random.nextInt (256)
                        : interesting[random.nextInt ((int) sizeof (interesting) - 1)];
                break;

            case 1: // truncation
                text.resize (position (text));
                break;

            case 2: // splice from another input (or this one)
                text.insert (position (text), slice (pick(), 200));
                break;

            case 3: // deletion
            {
                const auto start = position (text);
                text.erase (start, (size_t) random.nextInt (33));
                break;
            }

            case 4: // duplication in place: repeats attributes, tags, references
            {
                const auto copy = slice (text, 64);
                text.insert (position (text), copy);
                break;
            }

            case 5: // a hostile token, sometimes many times (deep nesting, long references)
            {
                const std::string token = tokens[random.nextInt ((int) (sizeof (tokens) / sizeof (tokens[0])))];
                const auto count = random.nextInt (8) == 0 ? 1 + random.nextInt (100) : 1;
                std::string run;

                for (int i = 0; i < count; ++i)
                    run += token;

                text.insert (position (text), run);
                break;
            }

            default: // a number replaced by a hostile one
            {
                const auto start = text.find_first_of ("0123456789", position (text));

                if (start != std::string::npos)
                {
                    const auto end = text.find_first_not_of ("0123456789.e-", start);
                    static const char* const numbers[] = { "1e9999999999", "1e39", "-1e39", "5", "-5", "nan", "33.0",
                                                           "99999999999999999999", "-2147483600", "0x10", "" };
                    text.replace (start, end == std::string::npos ? std::string::npos : end - start,
                                  numbers[random.nextInt ((int) (sizeof (numbers) / sizeof (numbers[0])))]);
                }

                break;
            }
        }
    }

    juce::Random random;
    std::vector<std::string> inputs;
};
} // namespace quorvex_test
