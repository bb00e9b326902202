// Reads the built LV2 bundle with the LV2 tools a Linux host is built on (lilv, sord).

#include "HostTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using host_test::getLv2Bundle;

struct ParameterDeclaration
{
    const char* id;
    const char* label;
    double minimum, maximum, defaultValue;
};

// Ranges and defaults as the product defines them; the level parameters' default is
// e^-0.3 (0 dB), which the turtle writes with six significant digits.
const ParameterDeclaration expectedDeclarations[] = {
    { "in_level", "Input", 0, 1, 0.740818 },   { "bypass", "Bypass", 0, 1, 0 },
    { "out_level", "Output", 0, 1, 0.740818 }, { "drive", "Drive", 0, 100, 50 },
    { "blend", "Blend", 0, 100, 100 },         { "bass", "Bass", 0, 100, 50 },
    { "middle", "Middle", 0, 100, 50 },        { "treble", "Treble", 0, 100, 50 },
    { "presence", "Presence", 0, 100, 0 },     { "overdrive", "Overdrive", 0, 100, 50 },
    { "level", "Level", 0, 100, 50 },
};

juce::StringArray portBlocks (const juce::String& lv2info)
{
    juce::StringArray blocks;
    blocks.addTokens (lv2info.replace ("\tPort ", "\x01"), "\x01", {});
    blocks.remove (0); // the plug-in's own description
    return blocks;
}

// The turtle's "patch:writable" list, in the order written.
juce::StringArray writableParameters (const juce::String& turtle)
{
    const auto list = turtle.fromFirstOccurrenceOf ("patch:writable", false, false).upToFirstOccurrenceOf (";", false, false);
    juce::StringArray ids;

    for (auto token : juce::StringArray::fromTokens (list, " \t\n,", {}))
        if (token.startsWith ("plug:"))
            ids.add (token.fromFirstOccurrenceOf ("plug:", false, false));

    return ids;
}

// A stand-in X server on a free display number: it counts the clients that connect and
// hangs up on each at once (Xlib then reports no display instead of waiting for an answer).
// Xlib on Linux tries the abstract socket "@/tmp/.X11-unix/X<n>" first, so nothing is
// written to the shared /tmp/.X11-unix folder.
class DisplayThatCountsClients
{
public:
    DisplayThatCountsClients()
    {
        for (int n = 600; n < 700 && listener < 0; ++n)
        {
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const auto name = "/tmp/.X11-unix/X" + std::to_string (n);
            std::memcpy (address.sun_path + 1, name.data(), name.size()); // abstract: leading NUL
            const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size());

            if (::bind (fd, reinterpret_cast<sockaddr*> (&address), length) == 0 && ::listen (fd, 16) == 0)
            {
                listener = fd;
                number = n;
            }
            else
            {
                ::close (fd);
            }
        }

        if (listener >= 0)
            server = std::thread ([this] { serve(); });
    }

    ~DisplayThatCountsClients()
    {
        stop = true;

        if (server.joinable())
            server.join();

        if (listener >= 0)
            ::close (listener);
    }

    bool isListening() const { return listener >= 0; }
    juce::String name() const { return ":" + juce::String (number); }
    int clients() const { return connections.load(); }

private:
    void serve()
    {
        while (! stop)
        {
            pollfd waiting { listener, POLLIN, 0 };

            if (::poll (&waiting, 1, 50) > 0)
            {
                const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

                if (client >= 0)
                {
                    ++connections;
                    ::close (client);
                }
            }
        }
    }

    int listener = -1, number = -1;
    std::atomic<bool> stop { false };
    std::atomic<int> connections { 0 };
    std::thread server;
};
} // namespace

TEST (Lv2Bundle, LilvFindsThePluginWithStereoAudioPorts)
{
    const auto bundle = getLv2Bundle();
    ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").existsAsFile());
    const auto lv2Path = "LV2_PATH=" + bundle.getParentDirectory().getFullPathName();

    const auto listed = host_test::runProcess ({ "env", lv2Path, "lv2ls" });
    ASSERT_TRUE (listed.started) << "lv2ls is missing (lilv-utils)";
    EXPECT_EQ (juce::StringArray::fromLines (listed.output.trim()), juce::StringArray (host_test::lv2PluginUri));

    const auto info = host_test::runProcess ({ "env", lv2Path, "lv2info", host_test::lv2PluginUri });
    EXPECT_EQ (info.exitCode, 0u) << info.output;
    EXPECT_TRUE (info.output.contains ("Name:              Quorvex")) << info.output;

    int audioIn = 0, audioOut = 0;

    for (const auto& port : portBlocks (info.output))
    {
        if (! port.contains ("lv2core#AudioPort"))
            continue;

        audioIn += port.contains ("lv2core#InputPort") ? 1 : 0;
        audioOut += port.contains ("lv2core#OutputPort") ? 1 : 0;
    }

    EXPECT_EQ (audioIn, 2);
    EXPECT_EQ (audioOut, 2);
}

TEST (Lv2Bundle, TurtleDeclaresTheParametersInLayoutOrder)
{
    const auto turtle = getLv2Bundle().getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (turtle.isNotEmpty());

    juce::StringArray expectedOrder;

    for (const auto& d : expectedDeclarations)
        expectedOrder.add (d.id);

    EXPECT_EQ (writableParameters (turtle), expectedOrder);

    const std::string text = turtle.toStdString();

    for (const auto& d : expectedDeclarations)
    {
        SCOPED_TRACE (d.id);
        const std::regex declaration (std::string ("plug:") + d.id
                                      + R"re(\s+a lv2:Parameter ;\s+rdfs:label "([^"]*)" ;[^.]*?)re"
                                        R"re(lv2:default ([-+0-9.eE]+) ;\s+lv2:minimum ([-+0-9.eE]+) ;\s+lv2:maximum ([-+0-9.eE]+))re");
        std::smatch match;
        ASSERT_TRUE (std::regex_search (text, match, declaration));
        EXPECT_EQ (match[1].str(), d.label);
        EXPECT_DOUBLE_EQ (std::stod (match[2].str()), d.defaultValue);
        EXPECT_DOUBLE_EQ (std::stod (match[3].str()), d.minimum);
        EXPECT_DOUBLE_EQ (std::stod (match[4].str()), d.maximum);
    }
}

TEST (Lv2Bundle, ValidatesAgainstTheLv2SpecsApartFromTheWrapperKnownIssues)
{
    // What JUCE's LV2 wrapper writes into every bundle and sord_validate objects to; any
    // other complaint comes from something we changed.
    const struct
    {
        const char* complaint;
        const char* about;
    } knownWrapperIssues[] = {
        { "Subject not in domain <http://usefulinc.com/ns/doap#Project>", "doap#maintainer" },
        { "Subject not in domain <http://usefulinc.com/ns/doap#Project>", "doap#release" },
        { "Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>", "ui#noUserResize" },
        { "Object not in range <http://lv2plug.in/ns/lv2core#Feature>", "options#interface" },
        { "Subject not in domain <http://lv2plug.in/ns/lv2core#Port>", "quorvex:bypass" }, // toggle on a parameter
        { "Use of undefined property", "quorvex:Program" }, // the program preset's state
        { "has no label", "quorvex:Program" },
    };

    const auto bundle = getLv2Bundle();
    const auto result = host_test::runProcess ({ "lv2_validate", bundle.getChildFile ("manifest.ttl").getFullPathName(),
                                                 bundle.getChildFile ("dsp.ttl").getFullPathName(),
                                                 bundle.getChildFile ("ui.ttl").getFullPathName() });
    ASSERT_TRUE (result.started) << "lv2_validate is missing (lv2-dev)";
    ASSERT_FALSE (result.output.contains ("not found")) << result.output; // sord_validate (sordi) must be there
    ASSERT_TRUE (result.output.contains ("restrictions")) << result.output;

    juce::StringArray complaints;
    complaints.addTokens (result.output.replace ("error: ", "\x01"), "\x01", {});
    complaints.remove (0);
    int unexpected = 0;

    for (const auto& complaint : complaints)
    {
        const auto known = std::any_of (std::begin (knownWrapperIssues), std::end (knownWrapperIssues), [&] (const auto& k)
                                        { return complaint.contains (k.complaint) && complaint.contains (k.about); });

        if (! known)
        {
            ++unexpected;
            ADD_FAILURE() << "sord_validate: " << complaint;
        }
    }

    EXPECT_EQ (unexpected, 0);
}

// The build writes the bundle's turtle with a helper that loads the plug-in and creates its
// editor; that must happen on a display of the step's own, never on the one the build was
// started with (a test's X server that ends mid-step would end the build).
TEST (Lv2Bundle, TheBuildsTurtleStepWritesTheBundleWithoutTheDisplayItWasStartedWith)
{
    DisplayThatCountsClients display;
    ASSERT_TRUE (display.isListening());

    const host_test::ScopedTemporaryHome home; // a fresh folder, removed afterwards
    const auto folder = home.folder.getChildFile ("Quorvex.lv2");
    ASSERT_TRUE (folder.createDirectory());
    const auto bundle = getLv2Bundle();
    const auto library = folder.getChildFile ("libQuorvex.so");
    ASSERT_TRUE (bundle.getChildFile ("libQuorvex.so").copyFileTo (library));

    const auto step = host_test::runProcess ({ "env", "DISPLAY=" + display.name(), QUORVEX_LV2_MANIFEST_STEP,
                                               library.getFullPathName() }, quorvex_test::scaledDeadlineMs (120000));
    ASSERT_TRUE (step.started);
    EXPECT_EQ (step.exitCode, 0u) << step.output;
    EXPECT_EQ (display.clients(), 0) << "the step connected to the display " << display.name() << " it was started with";

    for (auto* turtle : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
    {
        SCOPED_TRACE (turtle);
        const auto written = folder.getChildFile (turtle);
        ASSERT_TRUE (written.existsAsFile());
        EXPECT_EQ (written.loadFileAsString(), bundle.getChildFile (turtle).loadFileAsString());
    }
}
