#pragma once

#include <cstddef>

// Counts heap allocations made by the calling thread while counting is switched on for
// it. The test executables replace the global operator new to feed the counter, so a
// test can prove that a render or worker loop allocates nothing.
namespace quorvex_test
{
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const;

private:
    bool wasCounting;
    std::size_t startCount;
};

// Low-level switches for threads that a test does not run in one scope.
void startCountingAllocationsOnThisThread();
void stopCountingAllocationsOnThisThread();
std::size_t allocationsCountedOnThisThread();

// Every allocation counted so far on any thread, read from any thread: lets one thread
// watch when another allocates.
std::size_t allocationsCountedOnAllThreads();
} // namespace quorvex_test
