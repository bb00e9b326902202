#include "AnalyserTestHelpers.h"
#include "AllocationCounter.h"
#include "QuorvexProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

using namespace analyser_test;

namespace
{
constexpr double rate44k = 44100.0;
constexpr int sineBin = 100; // 1076.7 Hz at 44.1 kHz
constexpr int blockSize = 512;

// A block size whose silence timeout (500 ms) is far longer than any test needs to read
// the curve, so the worker's silence feed never adds frames behind a test's back.
constexpr int longBlockSize = 22050;

const juce::Rectangle<float> plotBounds { 10.0f, 20.0f, plotWidth, plotHeight };

// The documented level of a bin-centre sine of the given amplitude after `frames` of the
// four averaged frames: the sum of frames × (amplitude / 2) / 4, in pixels above the floor.
float expectedHeight (float amplitude, int frames)
{
    return 20.0f * std::log10 (amplitude / 2.0f * (float) juce::jmin (frames, 4) / 4.0f) + 96.0f;
}

struct Feeder
{
    explicit Feeder (int numChannels) : block (numChannels, blockSize) {}

    // Feeds whole blocks of a bin-centre sine to every analyser given.
    void feedSine (std::initializer_list<FftAnalyser<float>*> analysers, int numSamples, float amplitude, int bin = sineBin)
    {
        for (int done = 0; done < numSamples; done += blockSize)
        {
            fillBinCentreSine (block, bin, amplitude, position);

            for (auto* analyser : analysers)
                analyser->addAudioData (block, block.getNumChannels());
        }
    }

    void feedSilence (FftAnalyser<float>& analyser, int numSamples)
    {
        block.clear();

        for (int done = 0; done < numSamples; done += blockSize)
            analyser.addAudioData (block, block.getNumChannels());

        position += numSamples;
    }

    juce::AudioBuffer<float> block;
    juce::int64 position = 0;
};

float sineHeight (FftAnalyser<float>& analyser, double sampleRate = rate44k)
{
    juce::Path path;
    analyser.createPath (path, plotBounds, minHz, maxHz);
    return heightAt (pathPoints (path), expectedColumn (binFrequency (sineBin, sampleRate)), plotBounds);
}

bool curveLiesOnTheFloor (FftAnalyser<float>& analyser)
{
    juce::Path path;
    analyser.createPath (path, plotBounds, minHz, maxHz);
    const auto points = pathPoints (path);

    return points.size() > 2
           && std::all_of (points.begin(), points.end(), [] (auto p) { return p.y == plotBounds.getBottom(); });
}
} // namespace

//==============================================================================
TEST (SpectrumAnalyser, WindowIsTheNormalisedHannTable)
{
    FftAnalyser<float> analyser;
    const auto& window = analyser.getWindow();
    ASSERT_EQ ((int) window.size(), fftSize);

    std::vector<double> hann (fftSize);
    double sum = 0.0;

    for (int i = 0; i < fftSize; ++i)
        sum += hann[(size_t) i] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (fftSize - 1));

    double windowSum = 0.0;

    for (int i = 0; i < fftSize; ++i)
    {
        ASSERT_NEAR (window[(size_t) i], hann[(size_t) i] * fftSize / sum, 1.0e-5) << "point " << i;
        windowSum += window[(size_t) i];
    }

    EXPECT_NEAR (windowSum, fftSize, 0.05);
}

TEST (SpectrumAnalyser, SineOnABinCentreSettlesAtMinus6dBAfterFourFrames)
{
    FftAnalyser<float> analyser;
    analyser.prepareToPlay (rate44k, longBlockSize);
    Feeder feeder (1);

    // Frame k needs fftSize + (k - 1) hops of audio; the averages fill up over four frames
    // and then stay put while the sine goes on.
    for (int frame = 1; frame <= 6; ++frame)
    {
        feeder.feedSine ({ &analyser }, frame == 1 ? fftSize : hop, 1.0f);
        ASSERT_TRUE (waitForFrames (analyser, (juce::uint32) frame));
        EXPECT_NEAR (sineHeight (analyser), expectedHeight (1.0f, frame), 0.05f) << "after frame " << frame;
    }

    // -6 dB in a 108-pixel plot of 108 dB: about 90 px above the bottom, the curve's highest point.
    EXPECT_NEAR (sineHeight (analyser), 90.0f, 0.1f);

    juce::Path path;
    analyser.createPath (path, plotBounds, minHz, maxHz);
    const auto points = pathPoints (path);
    const auto top = std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
    EXPECT_EQ (juce::roundToInt (top->x - plotBounds.getX()), expectedColumn (binFrequency (sineBin, rate44k)));

    EXPECT_TRUE (analyser.newDataAvailable.exchange (false));
    analyser.stop();
}

TEST (SpectrumAnalyser, StereoOfTheSameSignalLies6dBAboveMono)
{
    FftAnalyser<float> mono, stereo;
    mono.prepareToPlay (rate44k, longBlockSize);
    stereo.prepareToPlay (rate44k, longBlockSize);
    Feeder monoFeeder (1), stereoFeeder (2);

    const auto samples = fftSize + 3 * hop;
    monoFeeder.feedSine ({ &mono }, samples, 0.25f);
    stereoFeeder.feedSine ({ &stereo }, samples, 0.25f);
    ASSERT_TRUE (waitForFrames (mono, 4));
    ASSERT_TRUE (waitForFrames (stereo, 4));

    const auto monoHeight = sineHeight (mono);
    EXPECT_NEAR (monoHeight, expectedHeight (0.25f, 4), 0.05f);
    EXPECT_NEAR (sineHeight (stereo) - monoHeight, 20.0f * std::log10 (2.0f), 0.02f);
}

TEST (SpectrumAnalyser, SilentBlocksBringTheCurveToTheFloorAfterFourSilentFrames)
{
    FftAnalyser<float> analyser;
    analyser.prepareToPlay (rate44k, longBlockSize);
    Feeder feeder (1);

    feeder.feedSine ({ &analyser }, fftSize + 3 * hop, 1.0f);
    ASSERT_TRUE (waitForFrames (analyser, 4));

    // Frame 5 still holds the sine's last hop; frames 6 to 9 are silence only.
    for (int frame = 5; frame <= 8; ++frame)
    {
        feeder.feedSilence (analyser, hop);
        ASSERT_TRUE (waitForFrames (analyser, (juce::uint32) frame));
        EXPECT_GT (sineHeight (analyser), 0.0f) << "after frame " << frame;
    }

    feeder.feedSilence (analyser, hop);
    ASSERT_TRUE (waitForFrames (analyser, 9));
    EXPECT_TRUE (curveLiesOnTheFloor (analyser));
}

TEST (SpectrumAnalyser, WorkerFeedsSilenceOncePerTimeoutWhenBlocksStop)
{
    FftAnalyser<float> analyser;
    analyser.prepareToPlay (rate44k, blockSize);
    ASSERT_EQ (analyser.getSilenceTimeoutMs(), 100); // 512 samples are 12 ms: the 100 ms minimum holds

    Feeder feeder (1);
    feeder.feedSine ({ &analyser }, fftSize + 3 * hop, 1.0f);
    ASSERT_TRUE (waitForFrames (analyser, 4));
    const auto lastAudioFrame = std::chrono::steady_clock::now();

    ASSERT_TRUE (waitForFrames (analyser, 8));
    EXPECT_GT (sineHeight (analyser), 0.0f);

    ASSERT_TRUE (waitForFrames (analyser, 9));
    EXPECT_TRUE (curveLiesOnTheFloor (analyser));

    // Five frames of the worker's own silence, each after at least one timeout.
    const auto elapsed = std::chrono::steady_clock::now() - lastAudioFrame;
    EXPECT_GE (elapsed, std::chrono::milliseconds (450));

    analyser.stop();
}

TEST (SpectrumAnalyser, CurveSpansTheDrawableBinsOfEachRate)
{
    struct Case
    {
        double sampleRate;
        int firstBin; // the first bin at or above 20 Hz
        int lastBin;  // the last bin at or below 20 kHz, or the Nyquist bin
    };

    const Case cases[] = {
        { 44100.0, 2, 1857 }, // bin 1 lies at 10.8 Hz; bin 2 at 21.5 Hz
        { 48000.0, 2, 1706 },
        { 32000.0, 3, 2048 }, // the curve ends at 16 kHz, short of the axis' right end
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        FftAnalyser<float> analyser;
        analyser.prepareToPlay (c.sampleRate, blockSize);

        juce::Path path;
        analyser.createPath (path, plotBounds, minHz, maxHz);
        const auto points = pathPoints (path);
        ASSERT_GT (points.size(), 3u);

        // Start at the bottom-left corner, rise to the first level at the left edge...
        EXPECT_EQ (points[0], juce::Point<float> (plotBounds.getX(), plotBounds.getBottom()));
        EXPECT_EQ (points[1].x, plotBounds.getX());
        EXPECT_EQ (points[1].y, points[2].y);

        // ...then one point per pixel column, from the first drawable bin to the last.
        EXPECT_EQ (points[2].x, plotBounds.getX() + (float) expectedColumn (binFrequency (c.firstBin, c.sampleRate)));
        EXPECT_EQ (points.back().x, plotBounds.getX() + (float) expectedColumn (binFrequency (c.lastBin, c.sampleRate)));

        for (size_t i = 3; i < points.size(); ++i)
            ASSERT_GT (points[i].x, points[i - 1].x) << "point " << i;

        EXPECT_LE (points.size(), (size_t) plotWidth + 3);
        analyser.stop();
    }

    EXPECT_EQ (expectedColumn (16000.0), 968);
}

TEST (SpectrumAnalyser, BeforePrepareThePathHoldsOnlyItsStart)
{
    FftAnalyser<float> analyser;
    juce::Path path;
    path.addRectangle (0.0f, 0.0f, 5.0f, 5.0f);

    analyser.createPath (path, plotBounds, minHz, maxHz);

    const auto points = pathPoints (path);
    ASSERT_EQ (points.size(), 1u);
    EXPECT_EQ (points[0], juce::Point<float> (plotBounds.getX(), plotBounds.getBottom()));
}

TEST (SpectrumAnalyser, FifoTakesABlockOnlyWhileItFitsWhole)
{
    struct Case
    {
        int waiting;    // samples in the ring buffer before the block
        int blockSize;
        bool accepted;
    };

    // One second at 44.1 kHz: 44100 positions, of which 44099 can be filled.
    const Case cases[] = {
        { 43587, 512, true }, // 44100 - 1 - 512 waiting: the block still fits
        { 43588, 512, false },
        { 0, 44099, true },
        { 0, 44100, false }, // longer than the ring buffer can ever hold
    };

    FftAnalyser<float> analyser;
    juce::AudioBuffer<float> before (1, 1), zeroes (1, 1);

    {
        juce::AudioBuffer<float> block (1, blockSize);
        block.clear();
        analyser.addAudioData (block, 1);
        EXPECT_EQ (analyser.getNumSamplesWaiting(), 0) << "fed before prepareToPlay";
        EXPECT_EQ (analyser.getFifoCapacity(), 96000);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.waiting) + " waiting, block of " + juce::String (c.blockSize));

        // Re-preparing empties the ring buffer; with the worker stopped nothing drains it.
        analyser.prepareToPlay (rate44k, blockSize);
        analyser.stop();
        ASSERT_EQ (analyser.getFifoCapacity(), 44100);
        ASSERT_EQ (analyser.getNumSamplesWaiting(), 0);

        if (c.waiting > 0)
        {
            before.setSize (1, c.waiting);
            before.clear();
            analyser.addAudioData (before, 1);
            ASSERT_EQ (analyser.getNumSamplesWaiting(), c.waiting);
        }

        zeroes.setSize (1, c.blockSize);
        zeroes.clear();
        analyser.addAudioData (zeroes, 1);

        EXPECT_EQ (analyser.getNumSamplesWaiting(), c.waiting + (c.accepted ? c.blockSize : 0));
    }
}

TEST (SpectrumAnalyser, NonFiniteInputLeavesNoTrace)
{
    FftAnalyser<float> analyser;
    analyser.prepareToPlay (rate44k, longBlockSize);

    juce::AudioBuffer<float> poison (1, blockSize);
    juce::Path path;

    auto feedSpikes = [&] (int numSamples, std::initializer_list<float> spikes)
    {
        for (int n = 0; n * blockSize < numSamples; ++n)
        {
            poison.clear();
            poison.setSample (0, 100, spikes.begin()[(size_t) n % spikes.size()]);
            analyser.addAudioData (poison, 1);
        }
    };

    auto expectFiniteCurve = [&]
    {
        analyser.createPath (path, plotBounds, minHz, maxHz);

        for (auto p : pathPoints (path))
            ASSERT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
    };

    // Frames 1 to 4: huge but finite samples overflow the magnitudes to infinity.
    feedSpikes (fftSize + 3 * hop, { 1.0e30f });
    ASSERT_TRUE (waitForFrames (analyser, 4));
    expectFiniteCurve();

    // Frames 5 to 8: infinite and NaN samples make NaN magnitudes.
    feedSpikes (4 * hop, { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() });
    ASSERT_TRUE (waitForFrames (analyser, 8));
    expectFiniteCurve();

    // Frame 9 still overlaps the bad samples; frames 10 to 13 are clean and replace all four rows.
    Feeder feeder (1);
    feeder.feedSine ({ &analyser }, fftSize + 4 * hop, 1.0f);
    ASSERT_TRUE (waitForFrames (analyser, 13));
    EXPECT_NEAR (sineHeight (analyser), expectedHeight (1.0f, 4), 0.05f);
}

TEST (SpectrumAnalyser, ProcessorPlotsBothCurvesOverItsFrequencyRange)
{
    QuorvexProcessor processor;
    processor.valueTreeState.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    processor.valueTreeState.getParameter ("out_level")->setValueNotifyingHost (0.5f); // 0.40444
    processor.handleAsyncUpdate(); // the first smoothing targets: unity input gain
    processor.setPlayConfigDetails (2, 2, rate44k, longBlockSize);
    processor.prepareToPlay (rate44k, longBlockSize);

    // Bypassed at unity input gain, the input analyser sees the stereo sine as fed; summed,
    // 0.5 per channel reads like a full-scale mono sine. The output analyser sees it after
    // the output level, 20·log10(0.40444) = -7.863 dB lower.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0;

    for (int done = 0; done < fftSize + 3 * hop; done += blockSize)
    {
        fillBinCentreSine (buffer, sineBin, 0.5f, position);
        processor.processBlock (buffer, midi);
    }

    ASSERT_TRUE (waitForFrames (processor.inputAnalyser, 4));
    ASSERT_TRUE (waitForFrames (processor.outputAnalyser, 4));

    const juce::Rectangle<int> bounds { 10, 20, (int) plotWidth, (int) plotHeight };
    juce::Path inputPath, outputPath;
    processor.createAnalyserPlot (inputPath, outputPath, bounds);

    for (const auto [path, levelDb] : { std::pair { &inputPath, 0.0f }, std::pair { &outputPath, -7.863f } })
    {
        const auto points = pathPoints (*path);
        ASSERT_GT (points.size(), 3u);
        EXPECT_EQ (points.front(), juce::Point<float> (10.0f, 128.0f));
        EXPECT_EQ (points.back().x, 10.0f + (float) expectedColumn (binFrequency (1857, rate44k)));
        EXPECT_NEAR (heightAt (points, expectedColumn (binFrequency (sineBin, rate44k)), bounds.toFloat()),
                     expectedHeight (1.0f, 4) + levelDb, 0.05f);
    }

    processor.releaseResources();
}

//==============================================================================
TEST (SpectrumAnalyser, FeedingAllocatesNothing)
{
    FftAnalyser<float> analyser;
    analyser.prepareToPlay (rate44k, blockSize);

    juce::AudioBuffer<float> stereo (2, blockSize), odd (1, 333);
    stereo.clear();
    odd.clear();

    quorvex_test::ScopedAllocationCounter counter;

    // Three seconds of audio into a one-second ring buffer: writes that wrap, and drops.
    for (int i = 0; i < 3 * (int) rate44k / blockSize; ++i)
    {
        analyser.addAudioData (stereo, 2);
        analyser.addAudioData (odd, 1);
    }

    EXPECT_EQ (counter.getCount(), 0u);
    analyser.stop();
}

namespace
{
// Counts the heap allocations made inside the worker's loop.
class CountingAnalyser : public FftAnalyser<float>
{
public:
    ~CountingAnalyser() override { stop(); }

    void run() override
    {
        quorvex_test::startCountingAllocationsOnThisThread();
        const auto before = quorvex_test::allocationsCountedOnThisThread();
        FftAnalyser<float>::run();
        allocations = quorvex_test::allocationsCountedOnThisThread() - before;
        quorvex_test::stopCountingAllocationsOnThisThread();
    }

    std::atomic<size_t> allocations { std::numeric_limits<size_t>::max() };
};
} // namespace

TEST (SpectrumAnalyser, WorkerLoopAllocatesNothing)
{
    CountingAnalyser analyser;
    analyser.prepareToPlay (rate44k, blockSize);

    Feeder feeder (2);
    feeder.feedSine ({ &analyser }, 20 * hop, 0.5f);
    ASSERT_TRUE (waitForFrames (analyser, 19));

    // Then blocks stop: the worker's silence feed runs as well.
    ASSERT_TRUE (waitForFrames (analyser, 22));

    juce::Path path;
    analyser.createPath (path, plotBounds, minHz, maxHz);
    analyser.stop();

    EXPECT_EQ (analyser.allocations.load(), 0u);
}
