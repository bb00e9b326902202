#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace quorvex_test
{
// Keeps threads of this process waiting in a signal handler until let go (at the latest when
// this is destroyed): threads that a loaded machine does not schedule, for exactly as long as a
// test wants, wherever they stand. One holder at a time in a process.
class ScopedHeldThreads
{
public:
    explicit ScopedHeldThreads (const std::vector<pid_t>& threadIds)
    {
        struct sigaction action {};
        action.sa_handler = waitInHandler;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction (holdSignal(), &action, &previousAction);
        holding() = true;

        for (const auto tid : threadIds)
            if (syscall (SYS_tgkill, getpid(), tid, holdSignal()) == 0)
                ++numSignalled;

        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while (held().load() < numSignalled && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
    }

    ~ScopedHeldThreads()
    {
        letGo();

        while (held().load() > 0)
            juce::Thread::sleep (1);

        sigaction (holdSignal(), &previousAction, nullptr);
    }

    // The threads waiting in the handler now.
    int getNumHeld() const { return held().load(); }

    // Any thread may let the held ones go on.
    void letGo() { holding() = false; }

    // The threads of this process that carry this name (as the system keeps it: 15 bytes).
    static std::vector<pid_t> findThreadsNamed (const juce::String& name)
    {
        std::vector<pid_t> found;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == name)
                found.push_back ((pid_t) task.getFileName().getIntValue());

        return found;
    }

private:
    static int holdSignal() { return SIGRTMIN + 4; }
    static std::atomic<bool>& holding() { static std::atomic<bool> flag { false }; return flag; }
    static std::atomic<int>& held() { static std::atomic<int> count { 0 }; return count; }

    static void waitInHandler (int)
    {
        held().fetch_add (1);
        const timespec pause { 0, 200000 };

        while (holding().load())
            nanosleep (&pause, nullptr);

        held().fetch_sub (1);
    }

    struct sigaction previousAction {};
    int numSignalled = 0;
};
} // namespace quorvex_test
