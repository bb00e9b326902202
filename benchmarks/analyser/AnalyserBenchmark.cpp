// What the level meters and the spectrum analysers cost, next to the tone and drive chain
// they watch (48 kHz, stereo, 512-sample blocks):
// - Chain: QuorvexProcessor::handleProcessBlock, the product's signal chain alone.
// - AudioThreadAdded: what processBlock does for the meters and analysers: the input copy,
//   both level measurers (one meter registered on each) and both analyser feeds under the lock.
// - WorkerFrame: one frame of the analyser's worker (ring-buffer read, window, transform,
//   magnitudes, averaging), FftForward the transform alone.
// - ProcessBlockWhole: the processor's whole processBlock with both analyser threads running.
// After the table, the figures are printed as ratios to the chain.

#include "QuorvexProcessor.h"
#include "FftAnalyser.h"
#include "Fft.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr int numAnalysers = 2;

// A bass-like test signal: a 55 Hz tone, two partials and a little noise.
void fillTestSignal (juce::AudioBuffer<float>& buffer, juce::int64 startSample)
{
    juce::Random random (1234 + startSample);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (startSample + i) / benchRate;
            const auto tone = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t)
                              + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                              + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 165.0 * t);
            data[i] = (float) tone + 0.01f * (random.nextFloat() - 0.5f);
        }
    }
}

// An analyser whose worker is stopped, so that the benchmark runs its analysis step itself.
class SteppedAnalyser : public FftAnalyser<float>
{
public:
    SteppedAnalyser()
    {
        prepareToPlay (benchRate, blockSize);
        stop();
    }

    using FftAnalyser<float>::analyseNextFrame;

    // Empties the ring buffer through the analysis step, as the worker would.
    void drain()
    {
        while (analyseNextFrame())
        {
        }
    }
};

struct ProcessorSetUp
{
    ProcessorSetUp()
    {
        processor.setPlayConfigDetails (numChannels, numChannels, benchRate, blockSize);
        processor.handleAsyncUpdate(); // first smoothing targets, as the message thread would set them
        processor.prepareToPlay (benchRate, blockSize);
        fillTestSignal (input, 0);
    }

    ~ProcessorSetUp() { processor.releaseResources(); }

    QuorvexProcessor processor;
    juce::AudioBuffer<float> input { numChannels, blockSize };
    juce::AudioBuffer<float> buffer { numChannels, blockSize };
    juce::MidiBuffer midi;
};

void Chain (benchmark::State& state)
{
    ProcessorSetUp setUp;
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        setUp.buffer.makeCopyOf (setUp.input, true);
        setUp.processor.handleProcessBlock (setUp.buffer, setUp.midi);
        benchmark::DoNotOptimize (setUp.buffer.getReadPointer (0));
    }
}

void AudioThreadAdded (benchmark::State& state)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize), inputCopy (numChannels, blockSize);
    fillTestSignal (buffer, 0);

    cmn::LevelMeasurer::Ptr inputMeasurer = new cmn::LevelMeasurer(), outputMeasurer = new cmn::LevelMeasurer();
    cmn::LevelMeasurer::Client inputMeter, outputMeter;
    inputMeasurer->addClient (inputMeter);
    outputMeasurer->addClient (outputMeter);

    SteppedAnalyser inputAnalyser, outputAnalyser;
    juce::CriticalSection analyserLock;

    for (auto _ : state)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            inputCopy.copyFrom (channel, 0, buffer, channel, 0, blockSize);

        inputMeasurer->processBuffer (inputCopy, blockSize);
        outputMeasurer->processBuffer (buffer, blockSize);

        {
            const juce::ScopedLock sl (analyserLock);
            inputAnalyser.addAudioData (inputCopy, numChannels);
            outputAnalyser.addAudioData (buffer, numChannels);
        }

        // Keep the ring buffers from filling up (a full one would drop blocks and cost less).
        if (inputAnalyser.getFifoCapacity() - inputAnalyser.getNumSamplesWaiting() < 2 * blockSize)
        {
            state.PauseTiming();
            inputAnalyser.drain();
            outputAnalyser.drain();
            state.ResumeTiming();
        }
    }

    inputMeasurer->removeClient (inputMeter);
    outputMeasurer->removeClient (outputMeter);
}

void WorkerFrame (benchmark::State& state)
{
    SteppedAnalyser analyser;
    juce::AudioBuffer<float> block (1, blockSize);
    juce::int64 position = 0;
    const juce::ScopedNoDenormals noDenormals; // as in the worker's loop

    auto refill = [&]
    {
        while (analyser.getFifoCapacity() - 1 - analyser.getNumSamplesWaiting() >= blockSize)
        {
            fillTestSignal (block, position);
            position += blockSize;
            analyser.addAudioData (block, 1);
        }
    };

    refill();

    for (auto _ : state)
    {
        if (analyser.getNumSamplesWaiting() < FftAnalyser<float>::fftSize)
        {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }

        benchmark::DoNotOptimize (analyser.analyseNextFrame());
    }
}

void FftForward (benchmark::State& state)
{
    FftImpl fft;
    juce::AudioBuffer<float> frame (1, (int) fft.getSize());
    fillTestSignal (frame, 0);

    for (auto _ : state)
    {
        fft.forward (frame.getReadPointer (0));
        benchmark::DoNotOptimize (fft.re.data());
    }
}

void ProcessBlockWhole (benchmark::State& state)
{
    ProcessorSetUp setUp;
    cmn::LevelMeasurer::Client inputMeter, outputMeter;
    setUp.processor.inputLevelMeasurer->addClient (inputMeter);
    setUp.processor.outputLevelMeasurer->addClient (outputMeter);

    for (auto _ : state)
    {
        setUp.buffer.makeCopyOf (setUp.input, true);
        setUp.processor.processBlock (setUp.buffer, setUp.midi);
        benchmark::DoNotOptimize (setUp.buffer.getReadPointer (0));
    }

    setUp.processor.inputLevelMeasurer->removeClient (inputMeter);
    setUp.processor.outputLevelMeasurer->removeClient (outputMeter);
}

BENCHMARK (Chain)->Unit (benchmark::kMicrosecond);
BENCHMARK (AudioThreadAdded)->Unit (benchmark::kMicrosecond);
BENCHMARK (WorkerFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (FftForward)->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessBlockWhole)->Unit (benchmark::kMicrosecond);

// Keeps each benchmark's wall time per iteration (the median when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.iterations <= 0)
                continue;

            const auto name = run.run_name.function_name;
            const auto isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

            if (run.run_type == Run::RT_Iteration && medians.count (name) == 0)
                seconds[name] = run.real_accumulated_time / (double) run.iterations;
            else if (isMedian)
            {
                seconds[name] = run.GetAdjustedRealTime() * 1.0e-6; // the table's unit is microseconds
                medians[name] = true;
            }
        }
    }

    std::map<std::string, double> seconds;
    std::map<std::string, bool> medians;
};

void printRatios (const std::map<std::string, double>& s)
{
    auto get = [&] (const char* name) { const auto it = s.find (name); return it != s.end() ? it->second : 0.0; };

    const auto chain = get ("Chain"), added = get ("AudioThreadAdded"), frame = get ("WorkerFrame");
    const auto fft = get ("FftForward"), whole = get ("ProcessBlockWhole");

    if (chain <= 0.0)
        return;

    const auto blockSeconds = blockSize / benchRate;
    const auto blocksPerSecond = benchRate / blockSize;
    const auto framesPerSecond = benchRate / FftAnalyser<float>::hopSize;

    std::printf ("\nPer block of %d samples at %.0f Hz, stereo (%.3f ms of audio):\n", blockSize, benchRate, blockSeconds * 1e3);
    std::printf ("  chain                          %9.3f us   %8.1f x real time\n", chain * 1e6, blockSeconds / chain);
    std::printf ("  audio thread, meters+analysers %9.3f us   = %6.4f x chain\n", added * 1e6, added / chain);
    if (whole > 0.0)
        std::printf ("  whole processBlock             %9.3f us   = %6.4f x chain\n", whole * 1e6, whole / chain);

    std::printf ("Worker, per frame of %d samples (one every %d):\n", FftAnalyser<float>::fftSize, FftAnalyser<float>::hopSize);
    std::printf ("  frame                          %9.3f us   = %6.4f x chain block\n", frame * 1e6, frame / chain);
    std::printf ("  of which the transform         %9.3f us\n", fft * 1e6);
    std::printf ("Per second of audio (both analysers, %.2f frames/s each, %.2f blocks/s):\n", framesPerSecond, blocksPerSecond);
    std::printf ("  chain                          %9.3f ms CPU\n", chain * blocksPerSecond * 1e3);
    std::printf ("  audio thread added             %9.3f ms CPU  = %6.4f x chain\n",
                 added * blocksPerSecond * 1e3, added / chain);
    std::printf ("  workers                        %9.3f ms CPU  = %6.4f x chain\n",
                 numAnalysers * frame * framesPerSecond * 1e3,
                 (numAnalysers * frame * framesPerSecond) / (chain * blocksPerSecond));
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    printRatios (reporter.seconds);
    return 0;
}
