#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// A test's step run in a real second process: a child forked from the test process reports
// what it saw as text through a pipe. The checks stay in the parent: the child's test results
// would be lost with it.
namespace presets_test
{
// Points every descriptor the child inherited (beyond the standard three and those in `keep`)
// at /dev/null. The parent's message queue and display share those sockets: a message the
// child posted would land in the parent's queue, and a closed number could be reused by a
// file the step opens.
inline void detachFromInheritedDescriptors (const std::vector<int>& keep)
{
    std::vector<int> inherited;

    if (auto* fdFolder = ::opendir ("/proc/self/fd"))
    {
        while (auto* entry = ::readdir (fdFolder))
        {
            const int fd = std::atoi (entry->d_name);

            if (fd > STDERR_FILENO && fd != ::dirfd (fdFolder) && std::find (keep.begin(), keep.end(), fd) == keep.end())
                inherited.push_back (fd);
        }

        ::closedir (fdFolder);
    }

    const int devNull = ::open ("/dev/null", O_RDWR);

    for (const int fd : inherited)
        ::dup2 (devNull, fd);

    ::close (devNull);
}

struct ChildOutcome
{
    bool exitedNormally = false;
    juce::String report;
};

// Lets forked children wait until the parent has started all of them, so that their steps
// run at the same time.
class StartGate
{
public:
    StartGate() { ok = ::pipe (fds) == 0; }
    ~StartGate() { open(); }

    // In a child: blocks until the parent opens the gate (or ends).
    void waitInChild() const
    {
        char c;

        while (ok && ::read (fds[0], &c, 1) < 0 && errno == EINTR)
        {
        }
    }

    int childDescriptor() const { return fds[0]; }

    // In the parent, once every child is started.
    void open()
    {
        if (ok)
        {
            ::close (fds[0]);
            ::close (fds[1]);
            ok = false;
        }
    }

private:
    int fds[2] { -1, -1 };
    bool ok = false;
};

class ForkedChild
{
public:
    // Forks at once; the child runs `step` and reports what it returns. `keep` are descriptors
    // the child may still use (a start gate's).
    explicit ForkedChild (const std::function<juce::String()>& step, std::vector<int> keep = {})
    {
        if (::pipe (reportPipe) != 0)
            return;

        pid = ::fork();

        if (pid == 0)
        {
            ::close (reportPipe[0]);
            keep.push_back (reportPipe[1]);
            detachFromInheritedDescriptors (keep);
            const std::string report = step().toStdString();

            for (size_t done = 0; done < report.size();)
            {
                const auto written = ::write (reportPipe[1], report.data() + done, report.size() - done);

                if (written <= 0)
                    ::_exit (3);

                done += (size_t) written;
            }

            ::_exit (0);
        }

        ::close (reportPipe[1]);
    }

    ~ForkedChild() { wait(); }

    // Reads the child's report until it ends and collects its exit status.
    ChildOutcome wait()
    {
        if (pid < 0 || waited)
            return outcome;

        waited = true;
        std::string report;
        char buffer[512];

        for (ssize_t got; (got = ::read (reportPipe[0], buffer, sizeof (buffer))) != 0;)
        {
            if (got < 0 && errno != EINTR)
                break;

            if (got > 0)
                report.append (buffer, (size_t) got);
        }

        ::close (reportPipe[0]);
        int status = 0;

        if (::waitpid (pid, &status, 0) == pid)
            outcome.exitedNormally = WIFEXITED (status) && WEXITSTATUS (status) == 0;

        outcome.report = juce::String::fromUTF8 (report.data(), (int) report.size());
        return outcome;
    }

private:
    int reportPipe[2] { -1, -1 };
    pid_t pid = -1;
    bool waited = false;
    ChildOutcome outcome;
};
} // namespace presets_test
