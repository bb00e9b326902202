// Starts the built stand-alone app on the current X display, as a user would.

#include "HostTestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
constexpr int settleMilliseconds = 3000;
constexpr int quitTimeoutMilliseconds = 10000;

// The app as a child process with its output in a log file; killed if a test leaves it running.
class ChildApp
{
public:
    ChildApp (const juce::File& app, const juce::File& logFile)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        const auto path = app.getFullPathName();
        char* argv[] = { const_cast<char*> (path.toRawUTF8()), nullptr };
        started = posix_spawn (&pid, path.toRawUTF8(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~ChildApp()
    {
        if (started && ! exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool isRunning()
    {
        if (! started || exited)
            return false;

        if (waitpid (pid, &status, WNOHANG) == pid)
            exited = true;

        return ! exited;
    }

    // Waits for the app to end; returns false on time-out.
    bool waitForExit (int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            if (! isRunning())
                return true;

            juce::Thread::sleep (50);
        }

        return false;
    }

    bool started = false;
    bool exited = false;
    pid_t pid = 0;
    int status = 0;
};

// The viewable top-level windows titled exactly `title` that belong to process `pid`.
int countViewableWindows (const juce::String& title, pid_t pid)
{
    const auto tree = host_test::runProcess ({ "xwininfo", "-root", "-tree" });
    int count = 0;

    for (const auto& line : juce::StringArray::fromLines (tree.output))
    {
        const auto trimmed = line.trim();

        if (! trimmed.startsWith ("0x") || ! trimmed.contains ("\"" + title + "\":"))
            continue;

        const auto windowId = trimmed.upToFirstOccurrenceOf (" ", false, false);
        const auto owner = host_test::runProcess ({ "xprop", "-id", windowId, "_NET_WM_PID" });
        const auto info = host_test::runProcess ({ "xwininfo", "-id", windowId });

        if (owner.output.fromFirstOccurrenceOf ("=", false, false).trim() == juce::String (pid)
            && info.output.contains ("Map State: IsViewable"))
            ++count;
    }

    return count;
}
} // namespace

TEST (StandaloneApp, StartsShowsItsWindowAndQuitsCleanly)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display: run under xvfb-run";
    const auto app = host_test::getStandaloneApp();
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    const host_test::ScopedTemporaryHome home; // the app keeps its settings under HOME
    const auto log = home.folder.getChildFile ("standalone.log");
    ChildApp child (app, log);
    ASSERT_TRUE (child.started);

    juce::Thread::sleep (settleMilliseconds);
    ASSERT_TRUE (child.isRunning()) << "the app ended early:\n" << log.loadFileAsString();
    EXPECT_EQ (countViewableWindows ("Quorvex", child.pid), 1);

    // An interrupt is the app's ordinary quit request: it closes its window and exits with 0.
    kill (child.pid, SIGINT);
    ASSERT_TRUE (child.waitForExit (quitTimeoutMilliseconds)) << "the app did not quit";
    EXPECT_TRUE (WIFEXITED (child.status)) << log.loadFileAsString();
    EXPECT_EQ (WEXITSTATUS (child.status), 0) << log.loadFileAsString();
}
