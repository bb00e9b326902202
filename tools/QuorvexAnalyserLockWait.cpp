// How long the audio thread can be held up by the analyser lock while the spectrum view draws.
//
// An audio thread renders 48 kHz stereo blocks of 512 samples (a bass-like signal) through
// the processor's processBlock, back to back, while a second thread stands in for the
// spectrum view and builds both curves with createAnalyserPlot (as the view's paint does)
// as fast as it can. Two figures come out of the same run:
// - the lock itself: before each block the audio thread also takes analyserLock in a plain
//   blocking enter (in a phase of its own), which is what a blocking analyser feed waits;
// - processBlock: its calls while the view draws (median, 99.9th percentile, longest),
//   against a first phase without drawing (the baseline), as ratios.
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
    std::vector<double> blockUs;
    double longestLockWaitUs = 0;
    int blocksThatWaited = 0;

    double percentile (double p) const
    {
        auto sorted = blockUs;
        std::sort (sorted.begin(), sorted.end());
        return sorted[(size_t) std::min ((double) sorted.size() - 1, p * (double) sorted.size())];
    }

    double longest() const { return *std::max_element (blockUs.begin(), blockUs.end()); }
};

// Renders blocks back to back and times each processBlock. With `probeLock` the thread
// first takes analyserLock in a plain blocking enter and times that wait instead.
PhaseResult renderPhase (QuorvexProcessor& processor, bool probeLock)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    PhaseResult result;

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
        result.blockUs.push_back (microsecondsSince (start));
    }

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
    const auto baseline = renderPhase (processor, false);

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

    const auto whileDrawing = renderPhase (processor, false);
    const auto lockWhileDrawing = renderPhase (processor, true);
    drawing = false;
    view.join();
    processor.releaseResources();

    const auto blockPeriodUs = 1.0e6 * blockSize / sampleRate;

    std::printf ("analyser lock wait, %d blocks of %d samples at %.0f Hz per phase (block period %.0f us)\n",
                 blocksPerPhase, blockSize, sampleRate, blockPeriodUs);
    std::printf ("  curves built while rendering:      %d, mean %.1f us, longest %.1f us\n", plots.load(),
                 totalPlotUs.load() / juce::jmax (1, plots.load()), longestPlotUs.load());
    std::printf ("  blocking lock enter, view drawing: longest %.1f us, %d of %d blocks waited > %.0f us\n",
                 lockWhileDrawing.longestLockWaitUs, lockWhileDrawing.blocksThatWaited, blocksPerPhase,
                 waitedThresholdUs);
    std::printf ("  processBlock, no drawing:          median %.1f us, 99.9%% %.1f us, longest %.1f us\n",
                 baseline.percentile (0.5), baseline.percentile (0.999), baseline.longest());
    std::printf ("  processBlock, view drawing:        median %.1f us, 99.9%% %.1f us, longest %.1f us\n",
                 whileDrawing.percentile (0.5), whileDrawing.percentile (0.999), whileDrawing.longest());
    std::printf ("  ratio drawing / no drawing:        99.9%% %.2f, longest %.2f\n",
                 whileDrawing.percentile (0.999) / baseline.percentile (0.999), whileDrawing.longest() / baseline.longest());
    return 0;
}
