// Parses, with the guarded reader, a preset-sized document and the largest texts the reader's
// caps allow (full of numeric character references, as the writer emits for non-ASCII text;
// full of attributes; full of elements; as many distinct names as allowed) and texts it
// refuses for holding too many distinct names, and prints each time and its ratio against
// the preset-sized document. For comparison it also times the framework's reader on growing
// runs of references and of distinct attribute names, both of which it reads in time
// quadratic in their number.
//
// Usage: xml_reader_benchmark [--no-framework]

#include "cmn_XmlReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::string repeated (const std::string& text, size_t times)
{
    std::string result;
    result.reserve (text.size() * times);

    for (size_t i = 0; i < times; ++i)
        result += text;

    return result;
}

// As many copies of `unit` as fit between `head` and `tail` within the reader's size cap.
std::string fillToCap (const std::string& head, const std::string& unit, const std::string& tail)
{
    const auto room = cmn::XmlReader::maximumTextBytes - head.size() - tail.size();
    return head + repeated (unit, room / unit.size()) + tail;
}

std::string presetSizedDocument()
{
    juce::XmlElement preset ("Quorvex");
    preset.setAttribute ("uid", "{0A264AB1-1CE3-1CE8-D801-DFECC18B506F}");
    preset.setAttribute ("preset_name", "Grind");

    for (const auto* id : { "in_level", "bypass", "out_level", "drive", "blend", "bass", "middle", "treble", "presence",
                            "overdrive", "level" })
        preset.setAttribute (id, 0.740818202495575);

    return preset.toString().toStdString();
}

// `count` distinct names (prefix + "0", prefix + "1", ...) in an order shuffled by a fixed
// seed, so that each new name lands anywhere in the framework's sorted string pool.
std::vector<std::string> shuffledNames (int count, const std::string& prefix = "u")
{
    std::vector<std::string> names;

    for (int i = 0; i < count; ++i)
        names.push_back (prefix + std::to_string (i));

    std::mt19937 random (4242);
    std::shuffle (names.begin(), names.end(), random);
    return names;
}

// Elements of 250 attributes each, as many as fit in `bytes` (and no more than `maxElements`),
// the attributes named from `names` in turn: with enough names, no two attributes of the
// document share a name.
std::string elementsOfAttributes (const std::vector<std::string>& names, size_t bytes,
                                  size_t maxElements = std::numeric_limits<size_t>::max())
{
    std::string text = "<Quorvex>";
    size_t next = 0;

    for (size_t elements = 0; elements < maxElements; ++elements)
    {
        std::string element = "<e";

        for (int i = 0; i < 250; ++i)
            element += " " + names[next++ % names.size()] + "=\"\"";

        element += "/>";

        if (text.size() + element.size() + 10 > bytes)
            break;

        text += element;
    }

    return text + "</Quorvex>";
}

// Seconds per parse, the best of several rounds of repeated parses lasting at least 50 ms each.
// `parse` returns whether the reader gave the expected outcome.
template <typename Parse>
double secondsPerParse (Parse&& parse)
{
    auto best = 1.0e9;

    for (int round = 0; round < 5; ++round)
    {
        int count = 0;
        const auto start = Clock::now();
        std::chrono::duration<double> elapsed {};

        do
        {
            if (! parse())
            {
                std::printf ("unexpected outcome\n");
                std::exit (1);
            }

            ++count;
            elapsed = Clock::now() - start;
        } while (elapsed.count() < 0.05);

        best = std::min (best, elapsed.count() / count);
    }

    return best;
}

double timeOurs (const std::string& text, bool accepted = true)
{
    return secondsPerParse ([&] { return (cmn::XmlReader::parse (text.data(), text.size()) != nullptr) == accepted; });
}
} // namespace

int main (int argc, char* argv[])
{
    const bool withFramework = ! (argc > 1 && std::string (argv[1]) == "--no-framework");
    const auto normal = presetSizedDocument();
    const auto normalSeconds = timeOurs (normal);

    std::printf ("guarded reader, size cap %zu bytes\n", cmn::XmlReader::maximumTextBytes);
    std::printf ("%-64s %9s %12s %12s %10s\n", "document", "bytes", "per parse", "vs preset", "MB/s");
    std::printf ("%-64s %9zu %9.2f us %12s %10.1f\n", "preset-sized document (the baseline)", normal.size(), normalSeconds * 1e6,
                 "1", (double) normal.size() / normalSeconds / 1e6);

    const std::string attributes = [] {
        std::string element = "<e";

        for (int i = 0; i < cmn::XmlReader::maximumAttributesPerElement; ++i)
            element += " a" + std::to_string (i) + "=\"\"";

        return element + "/>";
    }();

    const auto distinctNames = shuffledNames (200000);
    const auto budget = cmn::XmlReader::maximumDistinctNames;
    const auto perDocument = cmn::XmlReader::maximumAttributesPerDocument;
    const auto perElement = cmn::XmlReader::maximumAttributesPerElement;

    const struct
    {
        const char* what;
        std::string text;
        bool accepted;
    } largest[] = {
        { "name of numeric character references (&#23383;)",
          fillToCap ("<Quorvex uid=\"{0}\" preset_name=\"", "&#23383;", "\"/>"), true },
        { "note text of numeric character references (&#23383;)",
          fillToCap ("<Quorvex><note>", "&#23383;", "</note></Quorvex>"), true },
        { "elements with the most attributes allowed, as many as allowed",
          "<Quorvex>" + repeated (attributes, perDocument / perElement) + "</Quorvex>", true },
        { "elements with the most attributes allowed, up to the size cap (refused)",
          fillToCap ("<Quorvex>", attributes, "</Quorvex>"), false },
        { "attributes with as many distinct names as allowed",
          elementsOfAttributes (shuffledNames (budget - 2), cmn::XmlReader::maximumTextBytes, (size_t) perDocument / 250), true },
        { "250-attribute elements, all names distinct, 128 KiB (refused)", elementsOfAttributes (distinctNames, 128 << 10), false },
        { "250-attribute elements, all names distinct, 512 KiB (refused)", elementsOfAttributes (distinctNames, 512 << 10), false },
        { "250-attribute elements, all names distinct, 1 MiB (refused)",
          elementsOfAttributes (distinctNames, cmn::XmlReader::maximumTextBytes), false },
        { "empty child elements", fillToCap ("<Quorvex>", "<a/>", "</Quorvex>"), true },
        { "elements nested as deep as allowed, side by side",
          fillToCap ("<Quorvex>", repeated ("<a>", (size_t) cmn::XmlReader::maximumNesting - 1)
                                      + repeated ("</a>", (size_t) cmn::XmlReader::maximumNesting - 1), "</Quorvex>"), true },
    };

    for (const auto& document : largest)
    {
        const auto seconds = timeOurs (document.text, document.accepted);
        std::printf ("%-64s %9zu %9.2f ms %11.0fx %10.1f\n", document.what, document.text.size(), seconds * 1e3,
                     seconds / normalSeconds, (double) document.text.size() / seconds / 1e6);
    }

    if (! withFramework)
        return 0;

    std::printf ("\nnumeric character references in a name, both readers (framework timed once)\n");
    std::printf ("%10s %9s %14s %14s %12s\n", "references", "bytes", "guarded", "framework", "framework/guarded");

    for (const size_t count : { 5000u, 10000u, 20000u, 40000u, 80000u, 130000u })
    {
        const auto text = "<Quorvex uid=\"{0}\" preset_name=\"" + repeated ("&#23383;", count) + "\"/>";
        const auto ours = timeOurs (text);
        const juce::String juceText (juce::CharPointer_UTF8 (text.c_str()));
        const auto start = Clock::now();
        const auto parsed = juce::parseXML (juceText);
        const std::chrono::duration<double> framework = Clock::now() - start;

        std::printf ("%10zu %9zu %11.2f ms %11.2f ms %12.0fx%s\n", count, text.size(), ours * 1e3, framework.count() * 1e3,
                     framework.count() / ours, parsed == nullptr ? " (framework refused)" : "");
    }

    // Each size gets names of its own, so that every name the framework meets is new to the pool.
    std::printf ("\n250-attribute elements, all names distinct, both readers (framework timed once)\n");
    std::printf ("%10s %9s %14s %14s %12s\n", "names", "bytes", "guarded", "framework", "framework/guarded");

    for (const size_t kib : { 128u, 512u, 1024u })
    {
        const auto text = elementsOfAttributes (shuffledNames (200000, "f" + std::to_string (kib) + "_"), kib << 10);
        const auto ours = timeOurs (text, false);
        const juce::String juceText (juce::CharPointer_UTF8 (text.c_str()));
        const auto start = Clock::now();
        const auto parsed = juce::parseXML (juceText);
        const std::chrono::duration<double> framework = Clock::now() - start;
        const auto names = (size_t) std::count (text.begin(), text.end(), '=');

        std::printf ("%10zu %9zu %11.2f ms %11.2f ms %12.0fx%s\n", names, text.size(), ours * 1e3, framework.count() * 1e3,
                     framework.count() / ours, parsed == nullptr ? " (framework refused)" : "");
    }

    return 0;
}
