#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <vector>

// Shared by the host tests: the built artefacts, a private home folder, child processes.
namespace host_test
{
inline juce::File getVst3Bundle()
{
    // The binary sits in Quorvex.vst3/Contents/x86_64-linux.
    return juce::File (QUORVEX_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

inline juce::File getLv2Bundle() { return juce::File (QUORVEX_LV2_BUNDLE_DIR); }
inline juce::File getStandaloneApp() { return juce::File (QUORVEX_STANDALONE_APP); }

inline const juce::String lv2PluginUri { QUORVEX_LV2_URI };

// The eleven parameters in layout order, as the product defines them.
struct ParameterInfo
{
    const char* id;
    const char* name;
};

inline const std::vector<ParameterInfo> expectedParameters {
    { "in_level", "Input" },   { "bypass", "Bypass" },     { "out_level", "Output" },     { "drive", "Drive" },
    { "blend", "Blend" },      { "bass", "Bass" },         { "middle", "Middle" },        { "treble", "Treble" },
    { "presence", "Presence" }, { "overdrive", "Overdrive" }, { "level", "Level" },
};

// Points HOME and the XDG folders at a fresh temporary folder for the test's lifetime,
// so nothing reads or writes a real user's files (child processes inherit it).
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("quorvex-host-test-home", {}, false))
    {
        folder.createDirectory();
        folder.getChildFile (".config").createDirectory();
        folder.getChildFile ("Documents").createDirectory();
        set ("HOME", folder.getFullPathName());
        set ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName());
        set ("XDG_DOCUMENTS_DIR", folder.getChildFile ("Documents").getFullPathName());
    }

    ~ScopedTemporaryHome()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->wasSet)
                setenv (it->name.toRawUTF8(), it->value.toRawUTF8(), 1);
            else
                unsetenv (it->name.toRawUTF8());
        }

        folder.deleteRecursively();
    }

    const juce::File folder;

private:
    struct SavedVariable
    {
        juce::String name, value;
        bool wasSet;
    };

    void set (const juce::String& name, const juce::String& value)
    {
        const auto* old = std::getenv (name.toRawUTF8());
        saved.push_back ({ name, old != nullptr ? juce::String (old) : juce::String(), old != nullptr });
        setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
    }

    std::vector<SavedVariable> saved;
};

struct ProcessResult
{
    bool started = false;
    juce::String output;
    juce::uint32 exitCode = 0;
};

// Runs a command to its end and collects its standard output and error.
inline ProcessResult runProcess (const juce::StringArray& command, int timeoutMs = 60000)
{
    ProcessResult result;
    juce::ChildProcess process;
    result.started = process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    if (result.started)
    {
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (timeoutMs);
        result.exitCode = process.getExitCode();
    }

    return result;
}
} // namespace host_test
