#pragma once

#include "HeldThreads.h"
#include "MessageLoopSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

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

// Holds the plug-ins' own message threads of this process where they are until destroyed: a
// message thread kept busy, as a long callback or a loaded machine keeps it, for exactly as
// long as a test wants. JUCE's plug-in wrappers on Linux run their message loop on a thread of
// their own that polls its queue and sleeps for 1 ms in between (the thread's name is too long
// for the system to keep, so it is found by that sleep): a signal makes it wait in the signal
// handler, almost always from inside that sleep, where it holds no lock.
class ScopedHeldMessageThreads
{
public:
    ScopedHeldMessageThreads() : held (findSleepingThreads()) {}

    // The threads waiting in the handler now.
    int getNumHeld() const { return held.getNumHeld(); }

private:
    // The threads (other than this one) found sleeping in clock_nanosleep again and again over
    // a tenth of a second. Nothing else in a host test process sleeps so; a loaded machine may
    // keep the message thread from its sleep for a while, so a few sightings are enough.
    static std::vector<pid_t> findSleepingThreads()
    {
        constexpr int looks = 40;
        constexpr int sightingsNeeded = 3;
        constexpr auto clockNanosleep = 230; // x86-64
        std::map<pid_t, int> sightings;
        const auto self = (pid_t) syscall (SYS_gettid);

        for (int look = 0; look < looks; ++look)
        {
            for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            {
                const auto tid = (pid_t) task.getFileName().getIntValue();
                const auto call = task.getChildFile ("syscall").loadFileAsString();

                if (tid != self && call.upToFirstOccurrenceOf (" ", false, false).getIntValue() == clockNanosleep)
                    ++sightings[tid];
            }

            juce::Thread::sleep (2);
        }

        std::vector<pid_t> found;

        for (const auto& [tid, count] : sightings)
            if (count >= sightingsNeeded)
                found.push_back (tid);

        return found;
    }

    quorvex_test::ScopedHeldThreads held;
};

struct ProcessResult
{
    bool started = false;
    juce::String output;
    juce::uint32 exitCode = 0;
};

// Runs a command to its end and collects its standard output and error.
inline ProcessResult runProcess (const juce::StringArray& command, int timeoutMs = quorvex_test::scaledDeadlineMs (60000))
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
