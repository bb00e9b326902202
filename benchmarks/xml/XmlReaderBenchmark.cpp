// Parses, with the guarded reader, a preset-sized document and the largest texts the reader's
// caps allow (full of numeric character references, as the writer emits for non-ASCII text;
// full of attributes; full of elements), and prints each time and its ratio against the
// preset-sized document. For comparison it also times the framework's reader on growing
// runs of references, which it reads in time quadratic in their number.
//
// Usage: xml_reader_benchmark [--no-framework]

#include "cmn_XmlReader.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <string>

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

// Elements of 200 attributes each, no two attributes in the document with the same name.
std::string uniqueAttributeNames()
{
    std::string text = "<Quorvex>";

    for (int n = 0;;)
    {
        std::string element = "<e";

        for (int i = 0; i < 200; ++i)
            element += " u" + std::to_string (n++) + "=\"\"";

        element += "/>";

        if (text.size() + element.size() + 10 > cmn::XmlReader::maximumTextBytes)
            return text + "</Quorvex>";

        text += element;
    }
}

// Seconds per parse, the best of several rounds of repeated parses lasting at least 50 ms each.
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
                std::printf ("parse failed\n");
                std::exit (1);
            }

            ++count;
            elapsed = Clock::now() - start;
        } while (elapsed.count() < 0.05);

        best = std::min (best, elapsed.count() / count);
    }

    return best;
}

double timeOurs (const std::string& text)
{
    return secondsPerParse ([&] { return cmn::XmlReader::parse (text.data(), text.size()) != nullptr; });
}
} // namespace

int main (int argc, char* argv[])
{
    const bool withFramework = ! (argc > 1 && std::string (argv[1]) == "--no-framework");
    const auto normal = presetSizedDocument();
    const auto normalSeconds = timeOurs (normal);

    std::printf ("guarded reader, size cap %zu bytes\n", cmn::XmlReader::maximumTextBytes);
    std::printf ("%-58s %9s %12s %12s %10s\n", "document", "bytes", "per parse", "vs preset", "MB/s");
    std::printf ("%-58s %9zu %9.2f us %12s %10.1f\n", "preset-sized document (the baseline)", normal.size(), normalSeconds * 1e6,
                 "1", (double) normal.size() / normalSeconds / 1e6);

    const std::string attributes = [] {
        std::string element = "<e";

        for (int i = 0; i < cmn::XmlReader::maximumAttributesPerElement; ++i)
            element += " a" + std::to_string (i) + "=\"\"";

        return element + "/>";
    }();

    const struct
    {
        const char* what;
        std::string text;
    } largest[] = {
        { "name of numeric character references (&#23383;)",
          fillToCap ("<Quorvex uid=\"{0}\" preset_name=\"", "&#23383;", "\"/>") },
        { "note text of numeric character references (&#23383;)", fillToCap ("<Quorvex><note>", "&#23383;", "</note></Quorvex>") },
        { "elements with the most attributes allowed", fillToCap ("<Quorvex>", attributes, "</Quorvex>") },
        { "attributes with names all different (each name is pooled)", uniqueAttributeNames() },
        { "empty child elements", fillToCap ("<Quorvex>", "<a/>", "</Quorvex>") },
        { "elements nested as deep as allowed, side by side",
          fillToCap ("<Quorvex>", repeated ("<a>", (size_t) cmn::XmlReader::maximumNesting - 1)
                                      + repeated ("</a>", (size_t) cmn::XmlReader::maximumNesting - 1), "</Quorvex>") },
    };

    for (const auto& document : largest)
    {
        const auto seconds = timeOurs (document.text);
        std::printf ("%-58s %9zu %9.2f ms %11.0fx %10.1f\n", document.what, document.text.size(), seconds * 1e3,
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

    return 0;
}
