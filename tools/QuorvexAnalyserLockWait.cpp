// How long the audio thread can be held up by the analyser lock while the spectrum view draws.
//
// An audio thread renders 48 kHz stereo blocks of 512 samples (a bass-like signal) through
// the processor's processBlock, back to back, while a second thread stands in for the
// spectrum view and builds both curves with createAnalyserPlot (as the view's paint does)
// as fast as it can. Two figures come out of the same run:
// - the lock itself: before each block the audio thread also takes analyserLock in a plain
//   blocking enter, which is what a blocking analyser feed waits;
// - processBlock: its longest call while the view draws, against its longest call in a
//   first phase without drawing (the baseline), as a ratio.
// A developer measurement, not a test: run it by hand (build/tools/quorvex_analyser_lock_wait).

#include "QuorvexProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr int blocksPerPhase = 5000;
constexpr double waitedThresholdUs = 10.0;

double microsecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
}

void fillBassLine (juce::AudioBuffer<float>& buffer, juce::int64 startSample)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (startSample + i) / sampleRate;
            buffer.setSample (c, i, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t)
                                             + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)));
        }
}

struct PhaseResult
{
    double longestBlockUs = 0, meanBlockUs = 0;
    double longestLockWaitUs = 0;
    int blocksThatWaited = 0;
};

PhaseResult renderPhase (QuorvexProcessor& processor, bool probeLock)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    PhaseResult result;
    double total = 0;

    for (int b = 0; b < blocksPerPhase; ++b)
    {
        fillBassLine (buffer, (juce::int64) b * blockSize);

        if (probeLock)
        {
            const auto start = Clock::now();
            processor.analyserLock.enter();
            const auto waited = microsecondsSince (start);
            processor.analyserLock.exit();

            result.longestLockWaitUs = std::max (result.longestLockWaitUs, waited);
            result.blocksThatWaited += waited > waitedThresholdUs ? 1 : 0;
        }

        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        const auto took = microsecondsSince (start);
        result.longestBlockUs = std::max (result.longestBlockUs, took);
        total += took;
    }

    result.meanBlockUs = total / blocksPerPhase;
    return result;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    QuorvexProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    // Fill the analysers so that the curves have something to draw.
    renderPhase (processor, false);
    const auto baseline = renderPhase (processor, true);

    std::atomic<bool> drawing { true };
    std::atomic<int> plots { 0 };
    std::atomic<double> longestPlotUs { 0 }, totalPlotUs { 0 };

    std::thread view ([&] {
        juce::Path input, output;
        const juce::Rectangle<int> bounds (0, 0, 900, 420);

        while (drawing)
        {
            const auto start = Clock::now();
            processor.createAnalyserPlot (input, output, bounds);
            const auto took = microsecondsSince (start);

            if (took > longestPlotUs.load())
                longestPlotUs = took;

            totalPlotUs = totalPlotUs.load() + took;

            ++plots;
        }
    });

    const auto whileDrawing = renderPhase (processor, true);
    drawing = false;
    view.join();
    processor.releaseResources();

    const auto blockPeriodUs = 1.0e6 * blockSize / sampleRate;

    std::printf ("analyser lock wait, %d blocks of %d samples at %.0f Hz (block period %.0f us)\n", blocksPerPhase,
                 blockSize, sampleRate, blockPeriodUs);
    std::printf ("  curves built while rendering:       %d, mean %.1f us, longest %.1f us\n", plots.load(),
                 totalPlotUs.load() / juce::jmax (1, plots.load()), longestPlotUs.load());
    std::printf ("  blocking lock enter, no drawing:    longest %.1f us, %d blocks waited > %.0f us\n",
                 baseline.longestLockWaitUs, baseline.blocksThatWaited, waitedThresholdUs);
    std::printf ("  blocking lock enter, view drawing:  longest %.1f us, %d blocks waited > %.0f us\n",
                 whileDrawing.longestLockWaitUs, whileDrawing.blocksThatWaited, waitedThresholdUs);
    std::printf ("  processBlock, no drawing:           mean %.1f us, longest %.1f us\n", baseline.meanBlockUs,
                 baseline.longestBlockUs);
    std::printf ("  processBlock, view drawing:         mean %.1f us, longest %.1f us\n", whileDrawing.meanBlockUs,
                 whileDrawing.longestBlockUs);
    std::printf ("  ratio of longest processBlock, drawing / no drawing: %.2f\n",
                 whileDrawing.longestBlockUs / baseline.longestBlockUs);
    return 0;
}
