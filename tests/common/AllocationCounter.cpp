/*
 * Counts heap allocations per thread by wrapping the C allocation functions at link time and
 * replacing the global operator new and delete so that they reach those same functions. A
 * thread-local flag turns counting on for the calling thread only. Each counted call raises a
 * thread-local tally and a process-wide atomic total, and any thread may read that total.
 * ScopedAllocationCounter saves the thread's flag and tally, turns counting on, and puts the saved
 * flag back when it is destroyed, so nested scopes keep the outer state. Its getCount reports only
 * the allocations made since the scope began.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so turning counting on in one thread leaves allocations on every other thread
// uncounted.
thread_local bool countingOnThisThread = false;
thread_local std::size_t allocationsOnThisThread = 0;
// Only ever incremented and read with no ordering needs, so relaxed adds are enough and the value
// a watcher sees never goes down.
std::atomic<std::size_t> allocationsOnCountingThreads { 0 };

void countAllocation() noexcept
{
    if (countingOnThisThread)
    {
        ++allocationsOnThisThread;
        allocationsOnCountingThreads.fetch_add (1, std::memory_order_relaxed);
    }
}
} // namespace

// The test executables link with --wrap for the C allocation functions, so every call
// made from our code and JUCE's (HeapBlock, AudioBuffer::setSize, ...) is counted here.
// operator new below ends in malloc and so is counted once, by the wrapper.
extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void* __real_aligned_alloc (std::size_t, std::size_t);
int __real_posix_memalign (void**, std::size_t, std::size_t);

void* __wrap_malloc (std::size_t size)
{
    countAllocation();
    return __real_malloc (size);
}

void* __wrap_calloc (std::size_t n, std::size_t size)
{
    countAllocation();
    return __real_calloc (n, size);
}

// Counted as one allocation whatever the arguments, whether the block grows, shrinks or starts
// from null.
void* __wrap_realloc (void* p, std::size_t size)
{
    countAllocation();
    return __real_realloc (p, size);
}

void* __wrap_aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __real_aligned_alloc (alignment, size);
}

int __wrap_posix_memalign (void** p, std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __real_posix_memalign (p, alignment, size);
}
}

namespace
{
void* allocate (std::size_t size)
{
    // malloc(0) may return null and still succeed, which would read as failure here; asking for 1
    // byte means a null result is always out of memory.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: size 100 with alignment 64
    // gives (100 + 63) / 64 * 64 = 128, and size 0 becomes one block of 64 below.
    const auto rounded = (size + a - 1) / a * a;

    if (auto* p = std::aligned_alloc (a, rounded == 0 ? a : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The bad_alloc of the throwing path becomes the null return that nothrow callers test for.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Every delete form uses free, which releases blocks from both malloc and aligned_alloc; the size
// and alignment arguments are not needed for it.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace quorvex_test
{
void startCountingAllocationsOnThisThread() { countingOnThisThread = true; }
void stopCountingAllocationsOnThisThread() { countingOnThisThread = false; }
// The tally is never reset by stop or start, so callers compare two readings.
std::size_t allocationsCountedOnThisThread() { return allocationsOnThisThread; }
std::size_t allocationsCountedOnAllThreads() { return allocationsOnCountingThreads.load(); }

ScopedAllocationCounter::ScopedAllocationCounter()
    : wasCounting (countingOnThisThread), startCount (allocationsOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { countingOnThisThread = wasCounting; }

// With startCount 5 and a tally of 8 now, this returns 3.
std::size_t ScopedAllocationCounter::getCount() const { return allocationsOnThisThread - startCount; }
} // namespace quorvex_test
