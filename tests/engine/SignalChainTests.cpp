// The tone and drive chain: its documented figures and edge cases, the band filters'
// responses, block and channel invariances, and the guard against non-finite input.

#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <complex>
#include <cmath>
#include <limits>

using quorvex_test::bitIdentical;
using quorvex_test::EngineHarness;
using quorvex_test::makeBuffer;
using quorvex_test::makeConstant;
using quorvex_test::makeNoise;

namespace
{
constexpr int oneSecond = 44100;

// The documented xorshift32 step of the dither generator.
juce::uint32 xorshift32 (juce::uint32 s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

float maxMagnitude (const juce::AudioBuffer<float>& buffer)
{
    float m = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        m = juce::jmax (m, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

    return m;
}

// Renders the same input through a fresh prepared processor, whose difference noise starts
// at the default seed.
juce::AudioBuffer<float> renderFresh (const juce::AudioBuffer<float>& input, std::initializer_list<int> blockSizes,
                                      int layoutChannels = 2)
{
    EngineHarness h;
    h.useChannels (layoutChannels);
    h.prepare();
    auto buffer = input;
    h.processInBlocks (buffer, blockSizes);
    return buffer;
}
} // namespace

//==============================================================================
TEST (SignalChain, SilenceInAtDefaultsStaysBelowOneEMinus25)
{
    EngineHarness h;
    h.prepare();

    auto buffer = makeConstant (2, oneSecond, 0.0f);
    h.processInBlocks (buffer, { 512 });

    EXPECT_LT (maxMagnitude (buffer), 1e-25f);
}

TEST (SignalChain, DriveZeroLeavesOnlyTheDitherWhichChangesEverySample)
{
    EngineHarness h;
    h.set ("drive", 0.0f);
    h.set ("blend", 100.0f);
    h.set ("level", 50.0f);
    h.prepare();

    auto buffer = makeNoise (2, oneSecond, 0.8f, 21);
    h.processInBlocks (buffer, { 512 });

    // 5.5e-36 · 2^31 · 2^62: uniform within about ±5.45e-8.
    for (int c = 0; c < 2; ++c)
    {
        const auto* out = buffer.getReadPointer (c);
        float lowest = 0.0f, highest = 0.0f;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ASSERT_LE (std::abs (out[i]), 5.45e-8f) << c << ":" << i;
            lowest = juce::jmin (lowest, out[i]);
            highest = juce::jmax (highest, out[i]);

            if (i > 0)
            {
                ASSERT_NE (out[i], out[i - 1]) << c << ":" << i;
            }
        }

        EXPECT_LT (lowest, -5.0e-8f);
        EXPECT_GT (highest, 5.0e-8f);
    }

    EXPECT_FALSE (bitIdentical (buffer, 0, buffer, 1));
}

// With drive 0 the wet value is exactly zero (exponent 0), so each output sample is the
// dither term alone: 5.5e-36 · (s - 2147483647) · 2^62, the left channel taking the first
// xorshift32 step of the sample and the right channel the second.
TEST (SignalChain, DriveZeroOutputIsTheDitherSequenceExactly)
{
    for (int layout : { 1, 2 })
    {
        SCOPED_TRACE (layout == 1 ? "mono" : "stereo");
        EngineHarness h;
        h.useChannels (layout);
        h.set ("drive", 0.0f);
        h.set ("blend", 100.0f);
        h.set ("level", 50.0f);
        h.prepare();

        auto buffer = makeNoise (layout, 3000, 0.9f, 61);
        h.processInBlocks (buffer, { 512 });

        auto ditherOf = [] (juce::uint32 s) {
            return (float) (5.5e-36L * ((double) s - 2147483647.0) * (long double) std::ldexp (1.0, 62));
        };

        juce::uint32 state = 17;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto s1 = xorshift32 (state);
            const auto s2 = xorshift32 (s1);
            state = s2;

            ASSERT_EQ (buffer.getSample (0, i), ditherOf (s1)) << "left " << i;

            if (layout == 2)
                ASSERT_EQ (buffer.getSample (1, i), ditherOf (s2)) << "right " << i;
        }

        EXPECT_EQ (h.processor.ditherState, state);
    }
}

TEST (SignalChain, BlendZeroAtLevelFiftyPassesInputBitForBitAndLiftsTinySamples)
{
    EngineHarness h;
    h.set ("blend", 0.0f);
    h.set ("level", 50.0f);
    h.prepare();

    // Every fifth sample is below 1.18e-37 (zero, a denormal, a tiny normal); the others
    // are ordinary, extreme but finite, or just above the threshold.
    const float tiny[] = { 0.0f, -0.0f, 1e-38f, -1e-40f, 1.17e-37f };
    const float ordinary[] = { 0.25f, -1.0f, 3.0e38f, -FLT_MAX, 1.19e-37f, 1e-30f, -0.7f, 1.0f };
    auto input = makeBuffer (2, 4000, [&] (int c, int i) {
        return i % 5 == 0 ? tiny[(i / 5 + c) % 5] : ordinary[(i + 3 * c) % 8] * (1.0f - 0.0001f * (float) i);
    });

    auto buffer = input;
    h.processInBlocks (buffer, { 512 });

    // Both channels use the dither state left by the previous sample; it starts at 17
    // and advances twice per sample.
    juce::uint32 state = 17;

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto lifted = (float) ((double) state * 1.18e-37);

        for (int c = 0; c < 2; ++c)
        {
            const auto in = input.getSample (c, i);
            const auto expected = std::abs ((double) in) < 1.18e-37 ? lifted : in;
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (c) + i, &expected, sizeof (float)), 0)
                << "channel " << c << " sample " << i << ": " << buffer.getSample (c, i) << " for " << in;
        }

        state = xorshift32 (xorshift32 (state));
    }
}

TEST (SignalChain, LevelZeroGivesZeros)
{
    EngineHarness h;
    h.set ("level", 0.0f);
    h.set ("blend", 50.0f);
    h.prepare();

    auto buffer = makeNoise (2, 4096, 0.9f, 5);
    h.processInBlocks (buffer, { 512 });

    EXPECT_EQ (maxMagnitude (buffer), 0.0f);
}

TEST (SignalChain, PresenceAtZeroContributesExactlyZero)
{
    auto presenceHistoryIsZero = [] (const QuorvexProcessor& p) {
        for (int c = 0; c < QuorvexProcessor::numChannels; ++c)
        {
            for (int g = 0; g < QuorvexProcessor::numStateGroups; ++g)
            {
                for (auto v : p.bandInput[c][g][QuorvexProcessor::presenceBand])
                    if (v != 0)
                        return false;

                for (auto v : p.bandOutput[c][g][QuorvexProcessor::presenceBand])
                    if (v != 0)
                        return false;
            }
        }

        return true;
    };

    EngineHarness h;
    h.set ("overdrive", 100.0f);
    h.prepare();
    auto buffer = makeNoise (2, 8192, 1.0f, 8);
    h.processInBlocks (buffer, { 512 });

    // The band's input x · 8·0^5 is zero, so its filter, and its contribution, stay exactly zero.
    EXPECT_TRUE (presenceHistoryIsZero (h.processor));

    h.set ("presence", 60.0f);
    h.processInBlocks (buffer, { 512 });
    EXPECT_FALSE (presenceHistoryIsZero (h.processor));
}

TEST (SignalChain, WetSignalStaysWithinOneWhateverTheInput)
{
    EngineHarness h;

    for (const auto* id : { "drive", "bass", "middle", "treble", "presence", "overdrive" })
        h.set (id, 100.0f);

    h.prepare();
    auto buffer = makeNoise (2, oneSecond, 1000.0f, 13);
    h.processInBlocks (buffer, { 512 });

    // Within 1 plus at most one unit in the last place of the dither.
    EXPECT_LE (maxMagnitude (buffer), std::nextafter (1.0f, 2.0f));
    EXPECT_GT (maxMagnitude (buffer), 0.99f);
}

TEST (SignalChain, IdenticalLeftAndRightInputsComeOutSlightlyDifferent)
{
    EngineHarness h;
    h.prepare();

    auto buffer = makeNoise (1, 2048, 0.5f, 9);
    buffer.setSize (2, 2048, true);
    buffer.copyFrom (1, 0, buffer, 0, 0, 2048);
    h.process (buffer);

    EXPECT_FALSE (bitIdentical (buffer, 0, buffer, 1));

    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), buffer.getSample (1, i), 1e-5f) << i;
}

//==============================================================================
TEST (PreStage, SaturationFigures)
{
    using Saturation = QuorvexProcessor::Saturation;

    // Overdrive 50 (depth 1): one pass, then the final stage at depth 0.4.
    const auto onePass = Saturation { 1, 0.0 }.apply (0.5L);
    EXPECT_NEAR ((double) onePass, 0.728, 1e-15);
    EXPECT_NEAR ((double) Saturation::forOverdrive (50.0f / 100.0f).apply (0.5L), 0.93277, 1e-5);

    // Overdrive 100, input 1: six passes and the final stage.
    EXPECT_NEAR ((double) Saturation::forOverdrive (100.0f / 100.0f).apply (1.0L), 1.1907, 1e-4);

    // The input is clamped to -1..1 first, and the curve is odd.
    const auto full = Saturation::forOverdrive (0.5f);
    EXPECT_EQ (full.apply (7.0L), full.apply (1.0L));
    EXPECT_EQ (full.apply (-0.5L), -full.apply (0.5L));

    // At depth 0 the saturation leaves x unchanged; a final stage at 0.6 is exactly one pass.
    for (auto x : { 0.0L, 0.3L, -0.77L, 1.0L })
    {
        EXPECT_EQ (Saturation::forOverdrive (0.0f).apply (x), x);
        EXPECT_EQ ((Saturation { 0, 0.6 }.apply (x)), (Saturation { 1, 0.0 }.apply (x)));
    }
}

TEST (PreStage, DepthPassesAndFinalDepthByOverdrive)
{
    struct Case
    {
        float overdrive;
        int passes;
        double finalDepth;
        double tolerance;
    };

    const Case cases[] = {
        { 0.0f, 0, 0.0, 0.0 },     // clamp and difference noise only
        { 38.0f, 0, 0.5776, 1e-6 },
        { 39.0f, 1, 0.0084, 1e-6 },
        { 50.0f, 1, 0.4, 1e-12 },
        { 100.0f, 6, 0.4, 1e-12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.overdrive);
        const auto s = QuorvexProcessor::Saturation::forOverdrive (c.overdrive / 100.0f);
        EXPECT_EQ (s.passes, c.passes);
        EXPECT_NEAR (s.finalDepth, c.finalDepth, c.tolerance);
    }
}

//==============================================================================
namespace
{
// One band filter run as the chain runs it: two state groups taking turns, so that
// every delay is two samples long.
struct AlternatingBandFilter
{
    explicit AlternatingBandFilter (QuorvexProcessor::Band b) : band (b) {}

    long double step (long double u)
    {
        const auto g = n++ & 1;
        return QuorvexProcessor::runBandFilter (band, u, in[g], out[g]);
    }

    QuorvexProcessor::Band band;
    long double in[2][QuorvexProcessor::inputHistory] {};
    long double out[2][QuorvexProcessor::outputHistory] {};
    long n = 0;
};

// The filter's impulse response, up to where it has died away (below 1e-15 of its peak
// for 4096 samples); the odd samples are zero, since every delay is two samples long.
std::vector<double> impulseResponse (QuorvexProcessor::Band band)
{
    AlternatingBandFilter filter (band);
    std::vector<double> h;
    double peak = 0.0;
    size_t quietSince = 0;

    for (size_t n = 0; n < (1u << 20) && (n < 64 || n - quietSince < 4096); ++n)
    {
        h.push_back ((double) filter.step (n == 0 ? 1.0L : 0.0L));
        peak = std::max (peak, std::abs (h.back()));

        if (std::abs (h.back()) > 1e-15 * peak)
            quietSince = n;
    }

    return h;
}

// |H(f)| from the impulse response.
double gainFromImpulseResponse (const std::vector<double>& h, double frequency, double sampleRate)
{
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum = 0.0;

    for (size_t n = 0; n < h.size(); n += 2)
        sum += h[n] * std::polar (1.0, -w * (double) n);

    return std::abs (sum);
}

// Steady-state gain for a sine: amplitude found by correlating the settled output with
// the sine and cosine of the input frequency.
double gainForSine (QuorvexProcessor::Band band, double frequency, double sampleRate)
{
    AlternatingBandFilter filter (band);
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const auto settle = (int) sampleRate, measure = (int) sampleRate;
    std::complex<double> sum = 0.0;

    for (int n = 0; n < settle + measure; ++n)
    {
        const auto y = (double) filter.step ((long double) std::sin (w * n));

        if (n >= settle)
            sum += y * std::polar (1.0, -w * n);
    }

    return 2.0 * std::abs (sum) / measure;
}
} // namespace

TEST (BandFilters, LinearPeaksAtFortyFourPointOneKilohertz)
{
    struct Case
    {
        QuorvexProcessor::Band band;
        const char* name;
        double peakHz, hzTolerance;
        double peakGain, gainTolerance;
    };

    // The documented figures, each within half a unit of its last stated digit.
    const Case cases[] = {
        { QuorvexProcessor::bassBand, "bass", 84.0, 0.5, 95.0, 0.5 },
        { QuorvexProcessor::middleBand, "middle", 327.0, 0.5, 37.0, 0.5 },
        { QuorvexProcessor::trebleBand, "treble", 1760.0, 5.0, 9.6, 0.05 },
        { QuorvexProcessor::presenceBand, "presence", 3950.0, 5.0, 21.0, 0.5 },
    };

    constexpr double fs = 44100.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto h = impulseResponse (c.band);

        ASSERT_LT (h.size(), 1u << 20) << "the recursion does not die away";
        for (size_t n = 1; n < h.size(); n += 2)
            ASSERT_EQ (h[n], 0.0);

        // The largest gain below fs/4 (above it the response mirrors), on a grid of 0.5 %
        // steps from 20 Hz, refined by golden-section search.
        double bestHz = 20.0, bestGain = 0.0;

        for (double hz = 20.0; hz < fs / 4.0; hz *= 1.005)
        {
            const auto g = gainFromImpulseResponse (h, hz, fs);

            if (g > bestGain)
            {
                bestGain = g;
                bestHz = hz;
            }
        }

        double lo = bestHz / 1.005, hi = bestHz * 1.005;
        const auto ratio = (std::sqrt (5.0) - 1.0) / 2.0;

        while (hi - lo > 1e-3)
        {
            const auto a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);

            if (gainFromImpulseResponse (h, a, fs) > gainFromImpulseResponse (h, b, fs))
                hi = b;
            else
                lo = a;
        }

        bestHz = 0.5 * (lo + hi);
        bestGain = gainFromImpulseResponse (h, bestHz, fs);

        EXPECT_NEAR (bestHz, c.peakHz, c.hzTolerance);
        EXPECT_NEAR (bestGain, c.peakGain, c.gainTolerance);

        // A sine at the documented peak comes out with the documented gain.
        EXPECT_NEAR (gainForSine (c.band, c.peakHz, fs), c.peakGain, c.gainTolerance);

        // Every delay is two samples long, so the same peak appears at fs/2 minus the frequency.
        EXPECT_NEAR (gainFromImpulseResponse (h, fs / 2.0 - bestHz, fs), bestGain, 1e-6 * bestGain);
        EXPECT_NEAR (gainForSine (c.band, fs / 2.0 - c.peakHz, fs), c.peakGain, c.gainTolerance);
    }
}

//==============================================================================
namespace
{
// The chain's per-sample steps written out literally, one statement per documented step,
// with its own history layout (x[n-k] at index k). Each filter equation is evaluated left
// to right exactly as written; the chain must give the same bits for whole blocks.
struct ReferenceChain
{
    struct Settings
    {
        float drive, blend, bass, middle, treble, presence, overdrive, level;
    };

    static constexpr double coefficients[4][6] = {
        // c1, c3, a1, a2, a3, a4: presence, treble, middle, bass
        { 1.9152966321, -3.8305932641, 0.5387164389, -0.8628193852, 0.2613069963, -0.2828214615 },
        { -0.5141967433, 1.0283934866, 2.1020162751, -1.9633013869, 1.0195930909, -0.2828214615 },
        { -1.179025779, 2.358051558, 3.5142515802, -4.6638295236, 2.7785843605, -0.6292082828 },
        { -1.9193504547, 3.8387009093, 3.9145559258, -5.7487775603, 3.7538173833, -0.9195964462 },
    };

    static long double shaper (long double v, long double g)
    {
        const auto s = sinl (std::min (std::fabs (v) * g, (long double) 1.5707963267948966));
        return v > 0 ? s : -s;
    }

    static int exponentOf (long double x)
    {
        int e = 0;
        frexpf ((float) x, &e);
        return e;
    }

    long double filter (int channel, int group, int band, long double u)
    {
        auto& x = inputs[channel][group][band];  // x[1..6]
        auto& y = outputs[channel][group][band]; // y[1..4]
        const auto* k = coefficients[band];

        const long double out = u + x[6] + k[0] * (x[1] + x[5]) - (x[2] + x[4]) + k[1] * x[3]
                                + k[2] * y[1] + k[3] * y[2] + k[4] * y[3] + k[5] * y[4];

        for (int i = 6; i > 1; --i)
            x[i] = x[i - 1];

        for (int i = 4; i > 1; --i)
            y[i] = y[i - 1];

        x[1] = u;
        y[1] = out;
        return out;
    }

    // One sample; right is null for a mono buffer.
    void process (const Settings& s, float* left, float* right)
    {
        long double x[2] = { *left, right != nullptr ? *right : 0.0f };

        for (auto& xc : x)
            if (std::fabs (xc) < (long double) 1.18e-37)
                xc = (double) dither * 1.18e-37;

        const long double dry[2] = { x[0], x[1] };

        const float p = s.presence / 100.0f, t = s.treble / 100.0f, m = s.middle / 100.0f, b = s.bass / 100.0f,
                    dr = s.drive / 100.0f, bl = s.blend / 100.0f, o = s.overdrive / 100.0f;

        const double presenceGain = 8.0 * std::pow ((double) p, 5.0);
        const double trebleGain = 4.0 * std::pow ((double) t, 3.0);
        const double middleGain = (double) m * (double) m;
        const double bassGain = 0.25 * (double) b;
        const double driveGain = 2.0 * (double) dr;
        double depth = (2.0 * (double) o) * (2.0 * (double) o);
        const float dryShare = 1.0f - bl;
        const float levelGain = (s.level + s.level) / 100.0f;

        for (auto& xc : x)
            xc = juce::jlimit (-1.0L, 1.0L, xc);

        while (depth > 0.6)
        {
            depth -= 0.6;

            for (auto& xc : x)
                xc = (xc - xc * ((0.6 * std::fabs (xc)) * (0.6 * std::fabs (xc)))) * 1.6;
        }

        for (auto& xc : x)
            xc = (xc - xc * ((depth * std::fabs (xc)) * (depth * std::fabs (xc)))) * (1.0 + depth);

        for (int c = 0; c < 2; ++c)
        {
            const auto e = exponentOf (x[c]);
            const auto r = std::rand();
            const double v = std::ldexp (1.0, e + 62) * ((double) r / 1.6615349939574323e+35);
            x[c] = x[c] + (v - previousNoise[c]);
            previousNoise[c] = v;
        }

        const int group = flip ? 0 : 1;
        long double wet[2];

        for (int c = 0; c < 2; ++c)
        {
            const auto presence = shaper (filter (c, group, 0, x[c] * presenceGain), 1.0L);
            const auto treble = shaper (filter (c, group, 1, trebleGain * shaper (x[c], trebleGain)), 1.0L);
            const auto middle = filter (c, group, 2, middleGain * shaper (x[c], middleGain));
            const auto bass = filter (c, group, 3, bassGain * shaper (x[c], bassGain));
            const auto sum = bass + (middle + (treble + presence));

            wet[c] = sinl (std::min (std::fabs (sum) * driveGain, (long double) 1.5707963267948966));

            if (sum < 0)
                wet[c] = -wet[c];
        }

        flip = ! flip;

        for (auto& w : wet)
        {
            const auto e = exponentOf (w);
            dither = xorshift32 (dither);
            w += 5.5e-36L * ((double) dither - 2147483647.0) * std::ldexp (1.0, e + 62);
        }

        *left = (float) ((wet[0] * bl + dry[0] * dryShare) * levelGain);

        if (right != nullptr)
            *right = (float) ((wet[1] * bl + dry[1] * dryShare) * levelGain);
    }

    juce::uint32 dither = 17;
    long double inputs[2][2][4][7] {};
    long double outputs[2][2][4][5] {};
    bool flip = false;
    long double previousNoise[2] {};
};
} // namespace

TEST (SignalChain, WholeBlocksMatchTheStepByStepReferenceBitForBit)
{
    // Every band active, three saturation passes (depth 2.25), dry and wet mixed, level off unity.
    const ReferenceChain::Settings settings { 70.0f, 80.0f, 65.0f, 40.0f, 55.0f, 30.0f, 75.0f, 60.0f };

    for (int layout : { 1, 2 })
    {
        SCOPED_TRACE (layout == 1 ? "mono" : "stereo");

        EngineHarness h;
        h.useChannels (layout);
        h.set ("drive", settings.drive);
        h.set ("blend", settings.blend);
        h.set ("bass", settings.bass);
        h.set ("middle", settings.middle);
        h.set ("treble", settings.treble);
        h.set ("presence", settings.presence);
        h.set ("overdrive", settings.overdrive);
        h.set ("level", settings.level);
        h.prepare();

        // Loud and quiet noise, with silent stretches that the lift fills in.
        auto input = makeBuffer (layout, 6000, [noise = makeNoise (2, 6000, 1.3f, 71)] (int c, int i) {
            return (i / 700) % 3 == 2 ? 0.0f : noise.getSample (c, i) * ((i / 350) % 2 == 0 ? 1.0f : 1e-3f);
        });

        auto rendered = input;
        h.processor.noiseRandom.seed (12);
        h.processInBlocks (rendered, { 512, 77 });

        auto expected = input;
        ReferenceChain reference;
        std::srand (12); // the reference draws from the runtime's rand(), the processor from its own generator

        for (int i = 0; i < expected.getNumSamples(); ++i)
            reference.process (settings, expected.getWritePointer (0) + i,
                               layout == 2 ? expected.getWritePointer (1) + i : nullptr);

        for (int c = 0; c < layout; ++c)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                ASSERT_EQ (std::memcmp (rendered.getReadPointer (c) + i, expected.getReadPointer (c) + i, sizeof (float)), 0)
                    << "channel " << c << " sample " << i << ": " << rendered.getSample (c, i) << " instead of "
                    << expected.getSample (c, i);

        EXPECT_EQ (h.processor.ditherState, reference.dither);
        EXPECT_EQ (h.processor.flip, reference.flip);
    }
}

//==============================================================================
TEST (ChainInvariance, BlockSplitsGiveIdenticalOutput)
{
    const auto input = makeNoise (2, 6000, 0.7f, 17);
    const auto whole = renderFresh (input, { 512 });

    EXPECT_TRUE (bitIdentical (whole, renderFresh (input, { 256 })));
    EXPECT_TRUE (bitIdentical (whole, renderFresh (input, { 1, 7, 127, 33, 1000 })));
    EXPECT_TRUE (bitIdentical (whole, renderFresh (input, { 6000 })));
}

TEST (ChainInvariance, ParameterRampsRunOnAcrossBlockBoundaries)
{
    auto render = [] (std::initializer_list<int> blockSizes) {
        EngineHarness h;
        h.prepare (48000.0, 512);
        h.set ("drive", 90.0f);
        h.set ("bass", 10.0f);
        h.set ("out_level", 0.3f);
        auto buffer = makeNoise (2, 5000, 0.6f, 23);
        h.processor.noiseRandom.seed (2);
        h.processInBlocks (buffer, blockSizes);
        return buffer;
    };

    EXPECT_TRUE (bitIdentical (render ({ 5000 }), render ({ 3, 250, 61 })));
}

TEST (ChainInvariance, MonoLeftEqualsStereoLeft)
{
    const auto stereo = makeNoise (2, 5000, 0.6f, 31);
    juce::AudioBuffer<float> mono (1, 5000);
    mono.copyFrom (0, 0, stereo, 0, 0, 5000);

    const auto stereoOut = renderFresh (stereo, { 512 }, 2);
    const auto monoOut = renderFresh (mono, { 512 }, 1);

    EXPECT_TRUE (bitIdentical (monoOut, 0, stereoOut, 0));
}

TEST (ChainInvariance, ChannelsFromTheThirdOnAreNotTouched)
{
    const auto wide = makeNoise (4, 3000, 0.6f, 37);
    juce::AudioBuffer<float> stereo (2, 3000);

    for (int c = 0; c < 2; ++c)
        stereo.copyFrom (c, 0, wide, c, 0, 3000);

    const auto wideOut = renderFresh (wide, { 512 });
    const auto stereoOut = renderFresh (stereo, { 512 });

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (bitIdentical (wideOut, c, stereoOut, c)) << c;

    for (int c = 2; c < 4; ++c)
        EXPECT_TRUE (bitIdentical (wideOut, c, wide, c)) << c;
}

TEST (ChainInvariance, RePrepareAtAnyRateRestartsFromTheSameState)
{
    EngineHarness h;
    const auto input = makeNoise (2, 3000, 0.5f, 41);

    h.prepare (44100.0, 512);
    auto first = input;
    h.processor.noiseRandom.seed (4);
    h.processInBlocks (first, { 512 });

    h.prepare (96000.0, 128);
    auto second = input;
    h.processor.noiseRandom.seed (4);
    h.processInBlocks (second, { 128 });

    EXPECT_TRUE (bitIdentical (first, second));

    // The reset itself leaves identical members whatever the rate.
    EngineHarness other;
    other.processor.handlePrepareToPlay (22050.0, 64);
    h.processor.handlePrepareToPlay (192000.0, 4096);
    EXPECT_EQ (std::memcmp (h.processor.bandInput, other.processor.bandInput, sizeof (h.processor.bandInput)), 0);
    EXPECT_EQ (std::memcmp (h.processor.bandOutput, other.processor.bandOutput, sizeof (h.processor.bandOutput)), 0);
    EXPECT_EQ (h.processor.ditherState, 17u);
    EXPECT_EQ (other.processor.ditherState, 17u);
    EXPECT_FALSE (h.processor.flip);
    EXPECT_EQ (h.processor.prevNoiseL, 0.0L);
    EXPECT_EQ (h.processor.prevNoiseR, 0.0L);
}

TEST (ChainInvariance, BufferWithoutChannelsAdvancesTheStateLikeSilence)
{
    const auto next = makeNoise (2, 1000, 0.5f, 43);

    EngineHarness withoutChannels, withSilence;
    withoutChannels.prepare();
    withSilence.prepare();

    withoutChannels.processor.noiseRandom.seed (6);
    juce::AudioBuffer<float> empty (0, 300);
    withoutChannels.process (empty);
    auto a = next;
    withoutChannels.process (a);

    withSilence.processor.noiseRandom.seed (6);
    auto silence = makeConstant (2, 300, 0.0f);
    withSilence.process (silence);
    auto b = next;
    withSilence.process (b);

    EXPECT_EQ (withoutChannels.processor.ditherState, withSilence.processor.ditherState);
    EXPECT_TRUE (bitIdentical (a, b));
}

TEST (ChainInvariance, ZeroLengthBlocksChangeNothing)
{
    EngineHarness h;
    h.prepare();
    auto warm = makeNoise (2, 777, 0.5f, 47);
    h.process (warm);

    const auto dither = h.processor.ditherState;
    const auto flip = h.processor.flip;
    const auto drive = h.smoothed ("drive").value.getCurrentValue();

    h.processor.noiseRandom.seed (8);

    for (int channels : { 0, 1, 2 })
    {
        juce::AudioBuffer<float> empty (channels, 0);
        h.process (empty);
    }

    const auto nextDraw = h.processor.noiseRandom.next();
    h.processor.noiseRandom.seed (8);
    EXPECT_EQ (nextDraw, h.processor.noiseRandom.next()); // the difference noise drew nothing
    EXPECT_EQ (h.processor.ditherState, dither);
    EXPECT_EQ (h.processor.flip, flip);
    EXPECT_EQ (h.smoothed ("drive").value.getCurrentValue(), drive);
}

//==============================================================================
// A NaN or infinite host sample enters the chain as silence: the output at and after it
// is what the same block with a zero there gives, and finite samples are processed as ever.
TEST (NonFiniteInput, OutputIsAsIfTheSampleWereZeroAndRecoversAtOnce)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    for (int layout : { 1, 2 })
    {
        SCOPED_TRACE (layout == 1 ? "mono" : "stereo");
        auto clean0 = makeNoise (layout, 4000, 0.5f, 53);
        auto dirty = clean0;

        const struct { int channel, index; float value; } hits[] = {
            { 0, 100, nan }, { layout - 1, 1234, inf }, { 0, 2500, -inf }, { layout - 1, 2501, nan },
        };

        for (const auto& hit : hits)
        {
            clean0.setSample (hit.channel, hit.index, 0.0f);
            dirty.setSample (hit.channel, hit.index, hit.value);
        }

        const auto expected = renderFresh (clean0, { 512 }, layout);
        const auto actual = renderFresh (dirty, { 512 }, layout);

        for (int c = 0; c < layout; ++c)
            for (int i = 0; i < actual.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (actual.getSample (c, i))) << c << ":" << i;

        EXPECT_TRUE (bitIdentical (expected, actual));
    }
}

TEST (NonFiniteInput, HugeFiniteSamplesAreProcessedNotSilenced)
{
    // Blend 100 drops the dry path and the pre-stage clamps to ±1, so ±FLT_MAX must give
    // exactly what ±1 gives; a guard that treated them as non-finite would give silence's output.
    auto huge = makeBuffer (2, 2000, [] (int c, int i) { return ((i + c) % 3 == 0 ? -1.0f : 1.0f) * FLT_MAX; });
    auto unit = makeBuffer (2, 2000, [] (int c, int i) { return ((i + c) % 3 == 0 ? -1.0f : 1.0f); });
    auto silent = makeConstant (2, 2000, 0.0f);

    const auto fromHuge = renderFresh (huge, { 512 });
    EXPECT_TRUE (bitIdentical (fromHuge, renderFresh (unit, { 512 })));
    EXPECT_FALSE (bitIdentical (fromHuge, renderFresh (silent, { 512 })));
}
