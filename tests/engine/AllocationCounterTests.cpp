#include "AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

namespace
{
// Keeps the compiler from removing an allocation whose memory is never used.
void keep (const void* p) { asm volatile ("" : : "g"(p) : "memory"); }
} // namespace

// The real-time tests rely on the counter seeing every kind of heap allocation.
TEST (AllocationCounter, SeesNewMallocAndJuceBuffers)
{
    quorvex_test::ScopedAllocationCounter counter;

    auto owned = std::make_unique<int> (1);
    EXPECT_EQ (counter.getCount(), 1u);

    juce::HeapBlock<float> block (64); // std::malloc inside JUCE
    keep (block.get());
    EXPECT_EQ (counter.getCount(), 2u);

    juce::AudioBuffer<float> buffer (2, 512);
    keep (buffer.getReadPointer (0));
    EXPECT_GE (counter.getCount(), 3u);
}

TEST (AllocationCounter, CountsOnlyTheCountingThread)
{
    quorvex_test::ScopedAllocationCounter counter;
    std::thread other ([] { auto p = std::make_unique<double[]> (100); });
    const auto afterStart = counter.getCount(); // std::thread allocates its state here
    other.join();
    EXPECT_EQ (counter.getCount(), afterStart);
}
