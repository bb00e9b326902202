// The chain's difference noise comes from a generator of the processor's own that makes the
// C runtime's rand() sequence. Threads render against each other here: run these under
// ThreadSanitizer as well (scripts/test.sh: build-tsan, ctest -R Concurrency).

#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using quorvex_test::EngineHarness;
using quorvex_test::makeNoise;

namespace
{
using RuntimeRandom = QuorvexProcessor::RuntimeRandom;

// Compares the generator with the runtime's rand() over a run of draws; reports the first
// draw that differs.
::testing::AssertionResult followsRuntime (RuntimeRandom& random, int numDraws)
{
    for (int i = 0; i < numDraws; ++i)
    {
        const auto expected = std::rand();
        const auto actual = random.next();

        if (actual != expected)
            return ::testing::AssertionFailure() << "draw " << i << ": " << actual << " instead of " << expected;
    }

    return ::testing::AssertionSuccess();
}

// A few blocks of loud noise through a processor with every band and the saturation busy.
juce::AudioBuffer<float> renderThrough (EngineHarness& h, const juce::AudioBuffer<float>& input)
{
    auto buffer = input;
    h.processInBlocks (buffer, { 512 });
    return buffer;
}

void driveHard (EngineHarness& h)
{
    h.set ("overdrive", 80.0f);
    h.set ("presence", 40.0f);
    h.set ("treble", 70.0f);
    h.prepare (48000.0, 512);
}
} // namespace

//==============================================================================
TEST (RuntimeRandom, FollowsTheRuntimeRandForEverySeedOverMillionsOfDraws)
{
    // 0 acts as 1; seeds from 2^31 up become negative words in the seeding.
    for (unsigned int seed : { 0u, 1u, 2u, 12u, 16807u, 127773u, 2147483646u, 2147483647u, 2147483648u, 4294967295u })
    {
        SCOPED_TRACE (seed);
        RuntimeRandom random;
        random.seed (seed);
        std::srand (seed);
        EXPECT_TRUE (followsRuntime (random, 2'000'000));
    }
}

TEST (RuntimeRandom, ANewGeneratorMakesTheUnseededRuntimeSequence)
{
    // The runtime's rand() before any srand() starts 1804289383, 846930886, 1681692777.
    RuntimeRandom fresh;
    EXPECT_EQ (fresh.next(), 1804289383);
    EXPECT_EQ (fresh.next(), 846930886);
    EXPECT_EQ (fresh.next(), 1681692777);

    RuntimeRandom another;
    std::srand (1);
    EXPECT_TRUE (followsRuntime (another, 1'000'000));

    // Seeding again restarts the sequence, whatever was drawn before.
    another.seed (1);
    EXPECT_EQ (another.next(), 1804289383);
}

// The noise no longer touches the runtime's generator: a render leaves rand() where it
// stood, and seeding the runtime changes nothing in the output.
TEST (RuntimeRandom, TheChainDrawsNothingFromTheRuntime)
{
    const auto input = makeNoise (2, 2048, 0.8f, 5);
    EngineHarness a, b;
    driveHard (a);
    driveHard (b);

    std::srand (8);
    const auto first = renderThrough (a, input);
    const auto nextRuntimeDraw = std::rand();
    std::srand (8);
    EXPECT_EQ (nextRuntimeDraw, std::rand());

    std::srand (9);
    EXPECT_TRUE (quorvex_test::bitIdentical (first, renderThrough (b, input)));
}

//==============================================================================
// Instances rendering at the same time on threads of their own, while another thread in the
// process uses the runtime's rand(), each render exactly what one instance renders alone:
// no instance takes another's draws.
TEST (NoiseConcurrency, InstancesOnTheirOwnThreadsEachRenderAsALoneInstance)
{
    constexpr int numInstances = 4;
    constexpr int numRounds = 3;
    const auto input = makeNoise (2, 24000, 0.8f, 13);

    juce::AudioBuffer<float> alone;
    {
        EngineHarness lone;
        driveHard (lone);
        alone = renderThrough (lone, input);
    }

    // The comparison tells sequences apart: another seed gives another output.
    {
        EngineHarness reseeded;
        driveHard (reseeded);
        reseeded.processor.noiseRandom.seed (2);
        ASSERT_FALSE (quorvex_test::bitIdentical (alone, renderThrough (reseeded, input)));
    }

    for (int round = 0; round < numRounds; ++round)
    {
        SCOPED_TRACE (round);
        std::vector<std::unique_ptr<EngineHarness>> harnesses;
        std::vector<juce::AudioBuffer<float>> outputs ((size_t) numInstances);

        for (int i = 0; i < numInstances; ++i)
        {
            harnesses.push_back (std::make_unique<EngineHarness>());
            driveHard (*harnesses.back());
        }

        std::atomic<int> ready { 0 };
        std::atomic<bool> rendering { true };
        std::atomic<int> lastRuntimeDraw { -1 }; // keeps the other user's draws
        const auto waitForAll = [&] {
            ready.fetch_add (1);

            while (ready.load() < numInstances + 1)
                std::this_thread::yield();
        };

        std::thread otherUser ([&] {
            waitForAll();
            unsigned int seed = 0;

            while (rendering.load())
            {
                std::srand (++seed);
                lastRuntimeDraw.store (std::rand(), std::memory_order_relaxed);
            }
        });

        std::vector<std::thread> threads;

        for (int i = 0; i < numInstances; ++i)
            threads.emplace_back ([&, i] {
                waitForAll();
                outputs[(size_t) i] = renderThrough (*harnesses[(size_t) i], input);
            });

        for (auto& t : threads)
            t.join();

        rendering.store (false);
        otherUser.join();

        for (int i = 0; i < numInstances; ++i)
            EXPECT_TRUE (quorvex_test::bitIdentical (alone, outputs[(size_t) i])) << "instance " << i;
    }
}
