/*
 * Checks the FFT holder FftImpl and its PfFFT engine on 4096-point real signals against transforms
 * known in closed form: a constant lands only in DC, an alternating signal only in Nyquist, and
 * bin-centred cosine and sine land in the real and imaginary arrays. Forward then inverse must
 * return the input, or N times it when the inverse does not scale. Re-initialising with the same
 * size must keep buffers and last output, another size must rebuild aligned buffers, and sizes 0
 * or 100 must leave the engine unable to transform.
 */
#include "Fft.h"
#include "PfFft.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <pffft.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// N matches the holder's built-in size checked below; half is the Nyquist bin, so a real input has
// half + 1 = 2049 bins.
constexpr size_t N = 4096;
constexpr size_t half = N / 2;
// Absolute tolerance for bins that should be empty, leaving room for float rounding summed over
// 4096 terms.
constexpr float nearZero = 1.0e-3f;

std::vector<float> makeInput (float (*sample) (size_t))
{
    std::vector<float> input (N);

    for (size_t i = 0; i < N; ++i)
        input[i] = sample (i);

    return input;
}

// Every bin 0..N/2 except `skip` holds zero in both parts.
void expectOnlyBin (const FftImpl& fft, size_t skip)
{
    for (size_t k = 0; k <= half; ++k)
    {
        if (k == skip)
            continue;

        EXPECT_NEAR (fft.re[k], 0.0f, nearZero) << "bin " << k;
        EXPECT_NEAR (fft.im[k], 0.0f, nearZero) << "bin " << k;
    }
}

// Used on the engine's own buffers, and to prove a test pointer really is misaligned.
bool isAligned64 (const float* p) { return reinterpret_cast<std::uintptr_t> (p) % 64 == 0; }
} // namespace

// The library is compiled natively with its vector code (SSE on x86-64, NEON on 64-bit ARM).
TEST (Fft, LibraryRunsItsVectorCode)
{
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_EQ (pffft_simd_size(), 4);
#else
    GTEST_SKIP() << "no vector code path expected on this architecture";
#endif
}

TEST (Fft, HolderIsBuiltForTheAnalysersSize)
{
    FftImpl fft;

    EXPECT_EQ (fft.getSize(), N);
    EXPECT_EQ (fft.getNumBins(), half + 1);
    EXPECT_EQ (fft.re.size(), N);
    EXPECT_EQ (fft.im.size(), N);

    auto* engine = dynamic_cast<PfFFT*> (&fft.getEngine());
    ASSERT_NE (engine, nullptr);
    EXPECT_EQ (engine->getSize(), N);
    EXPECT_TRUE (engine->canTransform());
}

TEST (Fft, ConstantInputGivesOnlyDc)
{
    FftImpl fft;
    const auto input = makeInput ([] (size_t) { return 1.0f; });

    fft.forward (input.data());

    // A constant 1 summed over N samples gives 4096 in bin 0.
    EXPECT_NEAR (fft.re[0], 4096.0f, nearZero);
    // DC is a real-only bin, so its imaginary part must be exactly zero, not merely near.
    EXPECT_EQ (fft.im[0], 0.0f);
    expectOnlyBin (fft, 0);
}

TEST (Fft, AlternatingInputGivesOnlyNyquist)
{
    FftImpl fft;
    const auto input = makeInput ([] (size_t i) { return i % 2 == 0 ? 1.0f : -1.0f; });

    fft.forward (input.data());

    // Multiplying ±1 by cos(pi·i) = (-1)^i makes every term +1, so bin half sums to N = 4096.
    EXPECT_NEAR (fft.re[half], 4096.0f, nearZero);
    // Nyquist and DC are both real-only bins: each imaginary slot must be exactly zero.
    EXPECT_EQ (fft.im[half], 0.0f);
    EXPECT_EQ (fft.im[0], 0.0f);
    expectOnlyBin (fft, half);
}

// A cosine on bin k lands in the real part, a sine in the imaginary part, each with a
// magnitude of N/2: the interleaved output is split into the right arrays.
TEST (Fft, BinCentreToneSplitsIntoRealAndImaginaryParts)
{
    constexpr size_t k = 100;
    // k whole cycles across N samples puts the tone exactly on bin k, so no energy leaks into
    // neighbours.
    const auto phase = [] (size_t i) { return juce::MathConstants<double>::twoPi * (double) (k * i) / (double) N; };

    FftImpl fft;
    std::vector<float> cosine (N), sine (N);

    for (size_t i = 0; i < N; ++i)
    {
        cosine[i] = (float) std::cos (phase (i));
        sine[i] = (float) std::sin (phase (i));
    }

    fft.forward (cosine.data());
    // A real cosine splits its energy between bins k and N − k, giving N/2 = 2048 here.
    EXPECT_NEAR (fft.re[k], 2048.0f, 0.01f);
    EXPECT_NEAR (fft.im[k], 0.0f, 0.01f);
    expectOnlyBin (fft, k);

    fft.forward (sine.data());
    // The sign of the sine's imaginary part depends on the transform's convention, so only its
    // magnitude is checked.
    EXPECT_NEAR (std::abs (fft.im[k]), 2048.0f, 0.01f);
    EXPECT_NEAR (fft.re[k], 0.0f, 0.01f);
    expectOnlyBin (fft, k);
}

TEST (Fft, ForwardThenInverseReturnsTheInput)
{
    struct Case
    {
        bool scale;
        float expectedFactor;
    };

    juce::Random random (42);
    std::vector<float> input (N);

    for (auto& x : input)
        x = random.nextFloat() * 2.0f - 1.0f;

    // Nyquist and DC content too, so that both real-only bins travel through the inverse.
    input[0] += 0.5f;

    // The tolerance scales with the factor: without scaling, output is 4096 times the input,
    // allowing an error of about 0.41.
    for (const auto& c : { Case { true, 1.0f }, Case { false, (float) N } })
    {
        // A fresh holder per case, so the unscaled pass cannot reuse state from the scaled one.
        FftImpl fft;
        std::vector<float> output (N);

        fft.forward (input.data());
        fft.inverse (output.data(), c.scale);

        for (size_t i = 0; i < N; ++i)
            ASSERT_NEAR (output[i], input[i] * c.expectedFactor, 1.0e-4f * c.expectedFactor)
                << "sample " << i << (c.scale ? " with scale" : " without scale");
    }
}

TEST (Fft, InitWithTheSameSizeKeepsSetupAndBuffers)
{
    PfFFT engine;
    engine.init (N);

    const auto input = makeInput ([] (size_t i) { return (float) (i % 7) - 3.0f; });
    std::vector<float> re (N), im (N);
    engine.forward (input.data(), re.data(), im.data());

    const auto* in = engine.getInputBuffer();
    const auto* work = engine.getWorkBuffer();
    const auto* out = engine.getOutputBuffer();
    // Copied before the second init, so the comparison proves init(N) left the last output
    // untouched.
    const std::vector<float> outputBefore (out, out + N);

    engine.init (N);

    EXPECT_EQ (engine.getInputBuffer(), in);
    EXPECT_EQ (engine.getWorkBuffer(), work);
    EXPECT_EQ (engine.getOutputBuffer(), out);
    EXPECT_EQ (std::vector<float> (out, out + N), outputBefore);
    EXPECT_TRUE (engine.canTransform());
}

TEST (Fft, InitWithAnotherSizeRebuildsTheEngine)
{
    PfFFT engine;
    engine.init (N);
    // Shrinking from 4096 to 1024 must replace the setup and all three buffers.
    engine.init (1024);

    EXPECT_EQ (engine.getSize(), 1024u);
    ASSERT_TRUE (engine.canTransform());

    for (auto* buffer : { engine.getInputBuffer(), engine.getWorkBuffer(), engine.getOutputBuffer() })
    {
        ASSERT_NE (buffer, nullptr);
        EXPECT_TRUE (isAligned64 (buffer));
    }

    std::vector<float> ones (1024, 1.0f), re (1024), im (1024);
    engine.forward (ones.data(), re.data(), im.data());
    EXPECT_NEAR (re[0], 1024.0f, nearZero);
    // Bin 512 is Nyquist for 1024 points; a constant puts nothing there.
    EXPECT_NEAR (re[512], 0.0f, nearZero);

    // Size 0 releases the buffers and leaves nothing to transform with.
    engine.init (0);
    EXPECT_EQ (engine.getSize(), 0u);
    EXPECT_FALSE (engine.canTransform());
    EXPECT_EQ (engine.getInputBuffer(), nullptr);
    EXPECT_EQ (engine.getOutputBuffer(), nullptr);
}

TEST (Fft, SizeThatCannotBeTransformedLeavesNoSetup)
{
    PfFFT engine;
    engine.init (100);

    // The requested size is still reported even though no setup could be built for it.
    EXPECT_EQ (engine.getSize(), 100u);
    EXPECT_FALSE (engine.canTransform());
}

// The caller's arrays need no alignment: the engine copies into its own aligned buffers.
TEST (Fft, UnalignedCallerArraysTransformCorrectly)
{
    FftImpl fft;
    std::vector<float> storage (N + 1, 1.0f);
    const float* unaligned = storage.data() + 1;
    ASSERT_FALSE (isAligned64 (unaligned));

    fft.forward (unaligned);
    EXPECT_NEAR (fft.re[0], 4096.0f, nearZero);
    expectOnlyBin (fft, 0);

    std::vector<float> outStorage (N + 1);
    // The inverse also writes to a misaligned destination; with scaling on, every sample returns
    // to 1.
    fft.inverse (outStorage.data() + 1, true);

    for (size_t i = 0; i < N; ++i)
        ASSERT_NEAR (outStorage[i + 1], 1.0f, 1.0e-5f) << "sample " << i;
}
