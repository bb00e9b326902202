// Parameter values from outside: whatever a host, the parameter tree or a snapshot hands a
// parameter, it keeps a finite value inside 0..1 (NaN and infinities change nothing, values
// outside the range are clamped), and the chain never takes a value that is not a number.

#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

using quorvex_test::bitIdentical;
using quorvex_test::EngineHarness;
using quorvex_test::makeNoise;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

const char* const allParameterIds[] = { "in_level", "bypass", "out_level", "drive",  "blend", "bass",
                                        "middle",   "treble", "presence",  "overdrive", "level" };

// A normalised value from outside and what the parameter keeps of it: nothing for a value
// that is not a number, the nearest end of 0..1 for a finite one outside it. The tree holds
// values in the parameter's own range, and the range's own mapping takes an infinite one
// to the nearest end before the parameter sees it.
struct HostileValue
{
    float normalised;
    std::optional<float> kept, keptFromTree;
};

const HostileValue hostileValues[] = {
    { notANumber, std::nullopt, std::nullopt }, { -notANumber, std::nullopt, std::nullopt },
    { infinity, std::nullopt, 1.0f },           { -infinity, std::nullopt, 0.0f },
    { 5.0f, 1.0f, 1.0f },                       { -3.0f, 0.0f, 0.0f },
    { FLT_MAX, 1.0f, 1.0f },                    { -FLT_MAX, 0.0f, 0.0f },
    { 1.0000001f, 1.0f, 1.0f },                 { -1e-30f, 0.0f, 0.0f },
};

// The ways a value reaches a parameter: a host's automation (the plug-in wrappers call
// setValueNotifyingHost with the normalised value) and the parameter tree, which a state
// restore replaces and which holds values in the parameter's own range.
enum class Path
{
    host,
    tree
};

void give (EngineHarness& h, const juce::String& id, float normalised, Path path)
{
    auto& p = h.parameter (id);

    if (path == Path::host)
    {
        p.setValueNotifyingHost (normalised);
    }
    else
    {
        const auto& range = p.getNormalisableRange();
        const auto own = range.start + normalised * (range.end - range.start);
        h.processor.valueTreeState.state.getChildWithProperty ("id", id).setProperty ("value", own, nullptr);
    }

    h.deliverParameterChanges();
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

// The parameter as the host and the audio thread read it: finite and inside its range.
void expectSane (EngineHarness& h, const juce::String& id)
{
    auto& p = h.parameter (id);
    const auto normalised = p.getValue();
    EXPECT_TRUE (std::isfinite (normalised)) << normalised;
    EXPECT_GE (normalised, 0.0f);
    EXPECT_LE (normalised, 1.0f);

    const auto raw = h.processor.valueTreeState.getRawParameterValue (id)->load();
    const auto& range = p.getNormalisableRange();
    EXPECT_TRUE (std::isfinite (raw)) << raw;
    EXPECT_GE (raw, range.start);
    EXPECT_LE (raw, range.end);
    EXPECT_TRUE (std::isfinite (h.smoothed (id).getPublishedTarget()));
}

constexpr int blockSize = 4096; // the 50 ms ramp at 44.1 kHz is 2205 samples
constexpr float normalValue = 0.3f;

// Four blocks of noise; the value from outside arrives after the first, the normal value
// after the second. `given` is what the parameter is handed; no value means nothing is.
juce::AudioBuffer<float> render (const juce::String& id, std::optional<float> given, Path path, bool checkSanity)
{
    EngineHarness h;
    h.prepare (44100.0, blockSize);
    auto output = makeNoise (2, 4 * blockSize, 0.5f, 31);
    h.processor.noiseRandom.seed (5);

    auto block = [&] (int index) {
        juce::AudioBuffer<float> part (output.getArrayOfWritePointers(), 2, index * blockSize, blockSize);
        h.process (part);
    };

    block (0);

    if (given.has_value())
        give (h, id, *given, path);

    if (checkSanity)
        expectSane (h, id);

    block (1);
    h.parameter (id).setValueNotifyingHost (normalValue);
    h.deliverParameterChanges();
    block (2);
    block (3);

    if (checkSanity)
        expectSane (h, id);

    return output;
}
} // namespace

TEST (ParameterValues, HostileValuesOnEveryParameterAndPathSoundAsTheValueKept)
{
    for (auto path : { Path::host, Path::tree })
    {
        for (const auto* id : allParameterIds)
        {
            for (const auto& row : hostileValues)
            {
                SCOPED_TRACE (juce::String (path == Path::host ? "host " : "tree ") + id + " given "
                              + juce::String (row.normalised, 9));

                const auto hostile = render (id, row.normalised, path, true);
                const auto reference = render (id, path == Path::host ? row.kept : row.keptFromTree, Path::host, false);

                EXPECT_TRUE (allFinite (hostile));
                EXPECT_TRUE (bitIdentical (hostile, reference));
            }
        }
    }
}

TEST (ParameterValues, NonFiniteValueKeepsTheLastValueNotTheDefault)
{
    EngineHarness h;

    for (const auto* id : allParameterIds)
    {
        SCOPED_TRACE (id);
        auto& p = h.parameter (id);
        p.setValueNotifyingHost (0.8f);
        const auto before = p.getValue();

        for (auto v : { notANumber, infinity, -infinity })
        {
            p.setValueNotifyingHost (v);
            EXPECT_EQ (p.getValue(), before);
            EXPECT_EQ (p.getCurrentValueAsText(), p.getText (before, 0));
        }
    }
}

TEST (ParameterValues, SnapshotValuesOutsideTheRangeOrNotFiniteStayInsideIt)
{
    for (const auto* id : allParameterIds)
    {
        for (const auto* text : { "5", "-3", "33.0", "1e39", "-1e39", "nan", "inf", "-inf" })
        {
            SCOPED_TRACE (juce::String (id) + "=\"" + text + "\"");
            EngineHarness h;
            h.prepare (44100.0, blockSize);

            juce::XmlElement snapshot ("Quorvex");
            h.processor.saveStateToXml (snapshot);
            snapshot.setAttribute (id, text);
            h.processor.loadStateFromXml (snapshot);
            h.deliverParameterChanges();
            expectSane (h, id);

            auto output = makeNoise (2, blockSize, 0.5f, 3);
            h.process (output);
            EXPECT_TRUE (allFinite (output));
        }
    }
}

// The smoothing never hands the audio thread a target that is not a number, whatever the
// raw value it reads.
TEST (ParameterValues, SmoothingIgnoresANonFiniteRawValue)
{
    EngineHarness h;
    h.prepare (44100.0, blockSize);

    for (const auto* id : allParameterIds)
    {
        SCOPED_TRACE (id);
        auto* raw = h.processor.valueTreeState.getRawParameterValue (id);
        const auto rawBefore = raw->load();
        const auto targetBefore = h.smoothed (id).getPublishedTarget();

        raw->store (notANumber);
        h.processor.parameterChanged (id, notANumber);
        h.deliverParameterChanges();
        raw->store (rawBefore);

        EXPECT_EQ (h.smoothed (id).getPublishedTarget(), targetBefore);
    }

    auto output = makeNoise (2, blockSize, 0.5f, 9);
    h.process (output);
    EXPECT_TRUE (allFinite (output));
}

//==============================================================================
// Number text from outside: a snapshot attribute (a preset file), a PARAM value of a state
// block (restored on the message thread or on the host's thread) and a host's text for a
// parameter. All read it by one rule: the leading number, limited to the parameter's range;
// text that is not a number reads as 0, as the framework reads it; a number that is not
// finite ("inf", "nan", "1e400") leaves the parameter at its default, since a file, a block or
// a text has no last value to keep (automation, which has one, keeps it; see above).
namespace
{
enum class Reads
{
    bottom,       // of the range
    top,          // of the range
    defaultValue, // the parameter's
    quarter       // of the range
};

struct TextCase
{
    juce::String text;
    Reads reads;
};

// `scale` is the value of the top of the range in the path's text: 1 for normalised values (a
// snapshot), the range's end for values in the parameter's own range (a block, a host's text).
std::vector<TextCase> numberTextCases (float scale)
{
    const auto zeros = juce::String::repeatedString ("0", 400);
    const auto quarter = juce::String (0.25 * scale, 2);

    return {
        { "inf", Reads::defaultValue },         { "-inf", Reads::defaultValue },     { "nan", Reads::defaultValue },
        { "NaN", Reads::defaultValue },         { " +Infinity", Reads::defaultValue }, { "-nan(0x7)", Reads::defaultValue },
        { "INF dB", Reads::defaultValue },      { "1e400", Reads::defaultValue },    { "-1e400", Reads::defaultValue },
        { "1" + zeros, Reads::defaultValue },   { "-1" + zeros + ".5", Reads::defaultValue },
        { "abc", Reads::bottom },               { "", Reads::bottom },               { "-5", Reads::bottom },
        { "1e-400", Reads::bottom },            { "250", Reads::top },               { "1e39", Reads::top },
        { "1e308", Reads::top },                { quarter, Reads::quarter },         { quarter + zeros + "7", Reads::quarter },
        { zeros + quarter + " dB", Reads::quarter },
    };
}

enum class TextPath
{
    snapshot,
    blockOnMessageThread,
    blockOnHostThread,
    hostText
};

const char* nameOf (TextPath path)
{
    switch (path)
    {
        case TextPath::snapshot: return "snapshot";
        case TextPath::blockOnMessageThread: return "state block on the message thread";
        case TextPath::blockOnHostThread: return "state block on the host's thread";
        case TextPath::hostText: return "host text";
    }

    return "";
}

// The normalised value a case should leave.
float expectedNormalised (juce::RangedAudioParameter& p, Reads reads)
{
    switch (reads)
    {
        case Reads::bottom: return 0.0f;
        case Reads::top: return 1.0f;
        case Reads::defaultValue: return p.getDefaultValue();
        case Reads::quarter: return 0.25f;
    }

    return -1.0f;
}

void give (EngineHarness& h, const juce::String& id, const juce::String& text, TextPath path)
{
    auto& p = h.parameter (id);

    switch (path)
    {
        case TextPath::snapshot:
        {
            juce::XmlElement snapshot ("Quorvex");
            h.processor.saveStateToXml (snapshot);
            snapshot.setAttribute (id, text);
            h.processor.loadStateFromXml (snapshot);
            EXPECT_TRUE (h.processor.isStateEqual (snapshot)); // the comparison reads as the load does
            break;
        }

        case TextPath::blockOnMessageThread:
        case TextPath::blockOnHostThread:
        {
            juce::XmlElement state ("state");
            auto* param = state.createNewChildElement ("params")->createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", text);
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (state, block);
            auto restore = [&] { h.processor.setStateInformation (block.getData(), (int) block.getSize()); };

            if (path == TextPath::blockOnMessageThread)
                restore();
            else
                std::thread (restore).join();

            break;
        }

        case TextPath::hostText:
            p.setValueNotifyingHost (p.getValueForText (text));
            break;
    }

    h.deliverParameterChanges();
}
} // namespace

TEST (ParameterValues, NumberTextFromFilesBlocksAndHostsReadsByOneRule)
{
    for (auto path : { TextPath::snapshot, TextPath::blockOnMessageThread, TextPath::blockOnHostThread, TextPath::hostText })
    {
        for (const auto* id : { "in_level", "out_level", "drive", "level" })
        {
            const auto scale = path == TextPath::snapshot ? 1.0f : EngineHarness().parameter (id).getNormalisableRange().end;

            for (const auto& [text, reads] : numberTextCases (scale))
            {
                SCOPED_TRACE (juce::String (nameOf (path)) + ", " + id + " <- \"" + text.substring (0, 24) + "\"");
                EngineHarness h;
                auto& p = h.parameter (id);
                h.set (id, p.convertFrom0to1 (0.6f)); // neither a default nor an end of the range

                give (h, id, text, path);

                EXPECT_EQ (p.getValue(), expectedNormalised (p, reads));
                EXPECT_TRUE (std::isfinite (h.smoothed (id).getPublishedTarget()));
            }
        }
    }
}
