#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// A test's step run in a real second process: a child forked from the test process reports
// what it saw as text through a pipe. The checks stay in the parent: the child's test results
// would be lost with it.
namespace quorvex_test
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

// Keeps forked children in step: the n-th call of `arriveAndWait` returns once every party has
// made its n-th call, so that their writes of one step overlap. A deadline keeps a child whose
// partner died from waiting for ever (it then reports that it lost step).
class StepBarrier
{
public:
    explicit StepBarrier (int numParties) : parties (numParties)
    {
        static_assert (std::atomic<int>::is_always_lock_free, "shared between processes");
        void* memory = ::mmap (nullptr, sizeof (std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);

        if (memory != MAP_FAILED)
            arrived = new (memory) std::atomic<int> (0);
    }

    ~StepBarrier()
    {
        if (arrived != nullptr)
            ::munmap (arrived, sizeof (std::atomic<int>));
    }

    bool isReady() const { return arrived != nullptr; }

    // In a child: false when the others did not arrive within the deadline.
    bool arriveAndWait()
    {
        const int target = parties * ++stepsTaken;
        arrived->fetch_add (1);
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (arrived->load() < target)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

private:
    int parties;
    int stepsTaken = 0; // each child counts in its own copy
    std::atomic<int>* arrived = nullptr;
};

// In a forked child: from now on the kernel refuses renameat2(2) as a kernel or a file system
// without it does (glibc reports ENOSYS with flags as EINVAL), and with `alsoLink` link(2) as a
// file system without hard links does (EPERM). False when no filter could be installed; the
// parent's process is never affected.
inline bool refusePlacingCallsInThisProcess (bool alsoLink)
{
#if defined(__x86_64__)
    constexpr unsigned int thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned int thisArchitecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif

#if defined(__x86_64__) || defined(__aarch64__)
    const auto refuse = [] (long call, unsigned int error) -> std::vector<sock_filter>
    {
        return { BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (unsigned int) call, 0, 1), BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error) };
    };

    std::vector<sock_filter> filter {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned int) offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, thisArchitecture, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned int) offsetof (seccomp_data, nr)),
    };
    std::vector<std::vector<sock_filter>> refusals { refuse (SYS_renameat2, ENOSYS) };

    if (alsoLink)
    {
        refusals.push_back (refuse (SYS_linkat, EPERM));
       #ifdef SYS_link
        refusals.push_back (refuse (SYS_link, EPERM));
       #endif
    }

    for (const auto& r : refusals)
        filter.insert (filter.end(), r.begin(), r.end());

    filter.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program { (unsigned short) filter.size(), filter.data() };

    if (::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return false;

    // The kernel's own answers now, whatever glibc makes of them.
    errno = 0;
    const bool renameat2Refused = ::syscall (SYS_renameat2, AT_FDCWD, "/nonexistent-a", AT_FDCWD, "/nonexistent-b", 0) == -1
                                  && errno == ENOSYS;
    errno = 0;
    const bool linkRefused = ::syscall (SYS_linkat, AT_FDCWD, "/nonexistent-a", AT_FDCWD, "/nonexistent-b", 0) == -1
                             && errno == EPERM;
    return renameat2Refused && linkRefused == alsoLink;
#endif
}

// In a forked child: the folder becomes a read-only file system for this process alone (a
// read-only bind mount in a mount namespace of its own), which stops root as well. False
// when this process may not make one (no CAP_SYS_ADMIN).
inline bool mountReadOnlyInThisProcess (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toRawUTF8();

    return ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount (path, path, nullptr, MS_BIND | MS_REC, nullptr) == 0
           && ::mount (nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}
} // namespace quorvex_test
