// The rendering thread allocates nothing once a block shape has been seen: counted both
// at operator new (tests/common/AllocationCounter.h) and at malloc, which JUCE's own
// containers (HeapBlock, AudioBuffer) use directly.

#include "AllocationCounter.h"
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define QUORVEX_COUNT_MALLOC 0 // the sanitizers own malloc
#elif defined(__GLIBC__)
 #define QUORVEX_COUNT_MALLOC 1
#else
 #define QUORVEX_COUNT_MALLOC 0
#endif

#if QUORVEX_COUNT_MALLOC
namespace
{
thread_local bool countMallocOnThisThread = false;
thread_local std::size_t mallocsOnThisThread = 0;

void noteMalloc()
{
    if (countMallocOnThisThread)
        ++mallocsOnThisThread;
}
} // namespace

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    noteMalloc();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteMalloc();
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    noteMalloc();
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteMalloc();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteMalloc();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteMalloc();

    if (auto* p = __libc_memalign (alignment, size))
    {
        *result = p;
        return 0;
    }

    return 12; // ENOMEM
}
}
#endif

namespace
{
struct AllocationCounts
{
    std::size_t news = 0, mallocs = 0;
};

// Runs `body` on a new thread with both counters switched on for that thread only.
template <typename Body>
AllocationCounts countOnOwnThread (Body&& body)
{
    AllocationCounts counts;

    std::thread thread ([&] {
        quorvex_test::ScopedAllocationCounter newCounter;
       #if QUORVEX_COUNT_MALLOC
        countMallocOnThisThread = true;
        const auto mallocsBefore = mallocsOnThisThread;
       #endif

        body();

       #if QUORVEX_COUNT_MALLOC
        countMallocOnThisThread = false;
        counts.mallocs = mallocsOnThisThread - mallocsBefore;
       #endif
        counts.news = newCounter.getCount();
    });

    thread.join();
    return counts;
}
} // namespace

void* volatile escapedPointer = nullptr; // keeps the compiler from eliding the allocations below

TEST (RealtimeAllocation, TheCountersSeeAllocations)
{
    const auto counts = countOnOwnThread ([] {
        auto p = std::make_unique<int> (1);
        escapedPointer = p.get();
        juce::HeapBlock<float> block (100);
        escapedPointer = block.get();
    });

    EXPECT_EQ (counts.news, 1u);
   #if QUORVEX_COUNT_MALLOC
    EXPECT_EQ (counts.mallocs, 2u); // operator new's own malloc, and the heap block's
   #endif
}

TEST (RealtimeAllocation, SteadyStateRenderingAllocatesNothing)
{
    constexpr int blockSize = 256;
    constexpr int numBlocks = 400;

    for (int channels : { 1, 2 })
    {
        for (bool bypassed : { false, true })
        {
            SCOPED_TRACE (juce::String (channels) + " channel(s)" + (bypassed ? ", bypassed" : ""));

            quorvex_test::EngineHarness h;
            h.useChannels (channels);
            h.set ("bypass", bypassed ? 1.0f : 0.0f);
            h.prepare (48000.0, blockSize);

            const auto input = quorvex_test::makeNoise (channels, blockSize, 0.5f, 99);
            juce::AudioBuffer<float> buffer (channels, blockSize);
            juce::MidiBuffer midi;

            auto render = [&] {
                for (int c = 0; c < channels; ++c)
                    buffer.copyFrom (c, 0, input, c, 0, blockSize);

                h.processor.processBlock (buffer, midi);
            };

            // The first block of this shape may size the input copy.
            std::thread ([&] { render(); }).join();

            // New targets wait for the rendering thread, so ramps start inside the counted blocks.
            h.set ("out_level", 0.3f);
            h.set ("in_level", 0.9f);
            h.set ("drive", 80.0f);
            h.set ("presence", 40.0f);

            const auto counts = countOnOwnThread ([&] {
                for (int b = 0; b < numBlocks; ++b)
                    render();
            });

            EXPECT_EQ (counts.news, 0u);
            EXPECT_EQ (counts.mallocs, 0u);
            EXPECT_FALSE (h.smoothed ("out_level").value.isSmoothing()); // the ramp ran to its end
            EXPECT_EQ (h.smoothed ("out_level").value.getCurrentValue(), h.smoothed ("out_level").getPublishedTarget());
        }
    }
}
