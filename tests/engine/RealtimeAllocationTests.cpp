// The rendering thread allocates nothing once a block shape has been seen (heap
// allocations counted per thread by tests/common/AllocationCounter.h: operator new and
// the C allocation functions that JUCE's containers use).

#include "AllocationCounter.h"
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Runs `body` on a new thread and counts the heap allocations made on that thread only.
template <typename Body>
std::size_t countOnOwnThread (Body&& body)
{
    std::size_t count = 0;

    std::thread thread ([&] {
        quorvex_test::ScopedAllocationCounter counter;
        body();
        count = counter.getCount();
    });

    thread.join();
    return count;
}
} // namespace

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

            const auto allocations = countOnOwnThread ([&] {
                for (int b = 0; b < numBlocks; ++b)
                    render();
            });

            EXPECT_EQ (allocations, 0u);
            EXPECT_FALSE (h.smoothed ("out_level").value.isSmoothing()); // the ramp ran to its end
            EXPECT_EQ (h.smoothed ("out_level").value.getCurrentValue(), h.smoothed ("out_level").getPublishedTarget());
        }
    }
}

// Hosts automate on their audio thread between blocks. Such a change publishes its smoothing
// target on that thread without allocating and without posting anything to the message thread
// (a message post takes the message queue's lock and may allocate), and the ramp it starts is
// taken by the very next block.
TEST (RealtimeAllocation, AutomationOnTheAudioThreadAllocatesNothingAndPostsNoMessage)
{
    constexpr int blockSize = 256;
    constexpr int numBlocks = 400;
    const char* const ids[] = { "in_level", "out_level", "drive", "blend", "bass", "middle",
                                "treble",   "presence",  "overdrive", "level", "bypass" };

    quorvex_test::EngineHarness h;
    h.prepare (48000.0, blockSize);

    const auto input = quorvex_test::makeNoise (2, blockSize, 0.5f, 94);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<juce::RangedAudioParameter*> parameters;

    for (const auto* id : ids)
        parameters.push_back (&h.parameter (id));

    auto render = [&] {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, blockSize);

        h.processor.processBlock (buffer, midi);
    };

    std::thread ([&] { render(); }).join();
    ASSERT_FALSE (h.processor.isUpdatePending());

    int rampsTakenByTheNextBlock = 0;

    const auto allocations = countOnOwnThread ([&] {
        for (int b = 0; b < numBlocks; ++b)
        {
            auto* parameter = parameters[(size_t) b % parameters.size()];
            parameter->setValueNotifyingHost ((float) ((b * 7) % 10) / 10.0f);
            render();

            if (auto& smoothed = h.smoothed (parameter->paramID); smoothed.value.isSmoothing()
                && smoothed.value.getTargetValue() == smoothed.getPublishedTarget())
                ++rampsTakenByTheNextBlock;
        }
    });

    EXPECT_EQ (allocations, 0u);
    EXPECT_FALSE (h.processor.isUpdatePending());
    EXPECT_GT (rampsTakenByTheNextBlock, numBlocks / 2);
}

// Hosts split blocks around automation and send the odd empty block: once the largest
// block has been seen, shorter, odd-sized, empty and narrower blocks allocate nothing.
TEST (RealtimeAllocation, ShorterOddEmptyAndNarrowerBlocksAllocateNothingAfterTheLargest)
{
    quorvex_test::EngineHarness h;
    h.prepare (44100.0, 512);

    const auto input = quorvex_test::makeNoise (2, 512, 0.5f, 98);
    juce::MidiBuffer midi;

    auto largest = input;
    std::thread ([&] { h.processor.processBlock (largest, midi); }).join();

    const std::pair<int, int> shapes[] = { { 2, 100 }, { 2, 0 }, { 2, 333 }, { 1, 512 }, { 1, 7 },
                                           { 0, 64 }, { 2, 511 }, { 2, 512 }, { 2, 1 } };

    std::vector<juce::AudioBuffer<float>> blocks;

    for (auto [channels, samples] : shapes)
    {
        blocks.emplace_back (channels, samples);

        for (int c = 0; c < channels; ++c)
            blocks.back().copyFrom (c, 0, input, c, 0, samples);
    }

    const auto allocations = countOnOwnThread ([&] {
        for (int round = 0; round < 20; ++round)
            for (auto& block : blocks)
                h.processor.processBlock (block, midi);
    });

    EXPECT_EQ (allocations, 0u);
}

// The input copy is sized by prepare for the announced block and channels, so the first
// block after a prepare allocates nothing either, whatever shape came before it.
TEST (RealtimeAllocation, FirstBlockAfterPrepareAllocatesNothing)
{
    struct Case
    {
        int channels, blockSize;
        bool renderedBefore; // a block of another shape before this prepare
    };

    const Case cases[] = { { 2, 512, false }, { 1, 256, false }, { 2, 1024, true }, { 2, 64, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " x " + juce::String (c.blockSize)
                      + (c.renderedBefore ? ", after other blocks" : ""));
        quorvex_test::EngineHarness h;
        h.useChannels (c.channels);
        juce::MidiBuffer midi;

        if (c.renderedBefore)
        {
            h.prepare (44100.0, 128);
            auto other = quorvex_test::makeNoise (c.channels, 128, 0.5f, 96);
            h.processor.processBlock (other, midi);
        }

        h.prepare (48000.0, c.blockSize);
        auto block = quorvex_test::makeNoise (c.channels, c.blockSize, 0.5f, 97);
        auto shorter = quorvex_test::makeNoise (c.channels, c.blockSize / 2 + 1, 0.5f, 95);

        const auto allocations = countOnOwnThread ([&] {
            h.processor.processBlock (block, midi);
            h.processor.processBlock (shorter, midi);
        });

        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (h.processor.inputCopy.getNumSamples(), c.blockSize / 2 + 1);
    }
}
