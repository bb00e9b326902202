// quorvex_bench: processBlock throughput of the in-process processor at 48 kHz stereo,
// against the bypassed processBlock measured in the same run; several instances each
// rendering on its own thread, against one instance in the same run; and the chain's
// extended-precision sines against faster candidates. A measurement, not a test.

#include "QuorvexPluginHost.h"
#include "QuorvexSineCandidates.h"
#include "QuorvexTestSignals.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <utility>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int signalSeconds = 2;
constexpr int numSineArguments = 4096;
constexpr int numVerifiedArguments = 2000000;
constexpr int parallelBlockSize = 512;

void runProcessBlock (benchmark::State& state, bool bypassed)
{
    const auto blockSize = (int) state.range (0);
    auto processor = QuorvexPluginHost::createInProcess();

    if (bypassed)
        QuorvexPluginHost::setNormalised (*QuorvexPluginHost::findParameter (*processor, "bypass"), 1.0f);

    QuorvexPluginHost::prepareForRender (*processor, sampleRate, blockSize, numChannels);

    static const auto source = QuorvexTestSignals::makeBassLine (sampleRate, numChannels, signalSeconds);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > source.getNumSamples())
            position = 0;

        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);

        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    // Seconds of audio per second of processing: the multiple of real time.
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
    processor->releaseResources();
}

void BM_ProcessBlock (benchmark::State& state) { runProcessBlock (state, false); }
void BM_ProcessBlockBypassed (benchmark::State& state) { runProcessBlock (state, true); }

BENCHMARK (BM_ProcessBlock)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockBypassed)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

//==============================================================================
// N instances, each rendering the whole bass line on a thread of its own, as a host runs
// instances on parallel audio threads. The time of one iteration is from the moment all
// threads are released until the last one has finished; the speed is per instance.
class ParallelInstances
{
public:
    explicit ParallelInstances (int numInstances)
        : source (QuorvexTestSignals::makeBassLine (sampleRate, numChannels, signalSeconds))
    {
        for (int i = 0; i < numInstances; ++i)
        {
            auto& instance = instances.emplace_back();
            instance.processor = QuorvexPluginHost::createInProcess();
            QuorvexPluginHost::prepareForRender (*instance.processor, sampleRate, parallelBlockSize, numChannels);
            instance.audio.makeCopyOf (source);
        }
    }

    ~ParallelInstances()
    {
        for (auto& instance : instances)
            instance.processor->releaseResources();
    }

    // Renders once on every instance at the same time; returns the wall time in seconds.
    double renderAll()
    {
        std::atomic<int> ready { 0 };
        std::atomic<bool> go { false };
        std::vector<std::thread> threads;

        for (auto& instance : instances)
        {
            instance.audio.makeCopyOf (source, true);
            threads.emplace_back ([&instance, &ready, &go]
            {
                ready.fetch_add (1);

                while (! go.load())
                    std::this_thread::yield();

                QuorvexPluginHost::render (*instance.processor, instance.audio, parallelBlockSize);
            });
        }

        while (ready.load() < (int) threads.size())
            std::this_thread::yield();

        const auto start = juce::Time::getHighResolutionTicks();
        go.store (true);

        for (auto& thread : threads)
            thread.join();

        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    }

    double audioSeconds() const { return source.getNumSamples() / sampleRate; }

private:
    struct Instance
    {
        std::unique_ptr<juce::AudioProcessor> processor;
        juce::AudioBuffer<float> audio;
    };

    const juce::AudioBuffer<float> source;
    std::vector<Instance> instances;
};

void BM_ParallelInstances (benchmark::State& state)
{
    ParallelInstances parallel ((int) state.range (0));

    for (auto _ : state)
        state.SetIterationTime (parallel.renderAll());

    // Seconds of audio each instance renders per second of wall time.
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * parallel.audioSeconds(),
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK (BM_ParallelInstances)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->UseManualTime()->Unit (benchmark::kMillisecond);

//==============================================================================
// Sine arguments in the ranges the chain's shapers produce; each has its own cost in glibc.
enum class SineRange
{
    belowQuarterPi,      // [0, pi/4): glibc's kernel directly
    aboveQuarterPi,      // [pi/4, pi/2 - 0.1484375): reduction, then the cosine kernel's table
    nearHalfPi,          // [pi/2 - 0.1484375, limit): reduction, then the cosine kernel's polynomial
    shaperLimit          // exactly the clamp
};

const char* const rangeNames[] = { "[0,pi/4)", "[pi/4,pi/2-0.148)", "[pi/2-0.148,limit)", "limit" };

// Uniform arguments with every one of the 64 mantissa bits random.
std::vector<long double> makeSineArguments (SineRange range, int count, std::uint64_t seed)
{
    using C = QuorvexSineCandidates;
    const long double bounds[][2] = { { 0.0L, M_PIl / 4 },
                                      { M_PIl / 4, C::nearQuarterTurn },
                                      { C::nearQuarterTurn, C::shaperLimit },
                                      { C::shaperLimit, C::shaperLimit } };
    const auto [low, high] = bounds[(int) range];
    std::mt19937_64 random (seed);
    std::vector<long double> arguments ((size_t) count);

    for (auto& x : arguments)
    {
        const auto unit = (long double) (random() >> 11) * 0x1p-53L + (long double) (random() >> 11) * 0x1p-106L;
        x = range == SineRange::shaperLimit ? C::shaperLimit : std::min (low + (high - low) * unit, high);

        if (x >= high && range != SineRange::shaperLimit)
            x = std::nextafter (high, low);
    }

    return arguments;
}

// Each argument is formed as the shapers form theirs, min(|v|·g, limit) in x87 registers,
// so that it reaches the sine the way the chain hands it over: stored from the x87 stack
// and read back at once by glibc's integer checks of the argument, a store the processor
// cannot forward. Arguments passed straight from memory look twice as fast in a loop
// like this one, but ordering the chain's calls that way gained only about 1 %.
template <long double (*sine) (long double)>
void runSine (benchmark::State& state)
{
    const auto arguments = makeSineArguments ((SineRange) state.range (0), numSineArguments, 1);
    state.SetLabel (rangeNames[state.range (0)]);
    long double gain = 1.0L;
    benchmark::DoNotOptimize (gain);

    for (auto _ : state)
        for (auto v : arguments)
            benchmark::DoNotOptimize (sine (std::min (std::fabs (v) * gain, QuorvexSineCandidates::shaperLimit)));

    state.SetItemsProcessed (state.iterations() * numSineArguments);
}

long double libmSine (long double x) noexcept { return sinl (x); }

void BM_Sinl (benchmark::State& state) { runSine<libmSine> (state); }

long double reducedNearHalfPi (long double x) noexcept { return QuorvexSineCandidates::reducedNearHalfPi (x); }

void BM_SineReducedNearHalfPi (benchmark::State& state) { runSine<reducedNearHalfPi> (state); }
void BM_SineX87 (benchmark::State& state) { runSine<QuorvexSineCandidates::x87Sine> (state); }

BENCHMARK (BM_Sinl)->DenseRange (0, 3);
BENCHMARK (BM_SineReducedNearHalfPi)->DenseRange (0, 3);
BENCHMARK (BM_SineX87)->DenseRange (0, 3);

//==============================================================================
// Counts the arguments per range where a candidate's bits differ from sinl's.
void printSineVerification()
{
    using Candidate = long double (*) (long double);
    const std::pair<const char*, Candidate> candidates[] = { { "reduced near pi/2", reducedNearHalfPi },
                                                             { "x87 fsin", QuorvexSineCandidates::x87Sine } };
    std::cout << "\nBit-identity with sinl (" << numVerifiedArguments << " random 64-bit arguments per range):\n";

    for (const auto& [name, candidate] : candidates)
    {
        std::cout << "  " << std::left << std::setw (18) << name;

        for (int r = 0; r < 4; ++r)
        {
            const auto count = r == (int) SineRange::shaperLimit ? 1 : numVerifiedArguments;
            int differing = 0;

            for (auto x : makeSineArguments ((SineRange) r, count, 2 + (std::uint64_t) r))
            {
                const auto expected = sinl (x), actual = candidate (x);
                differing += std::memcmp (&expected, &actual, 10) != 0 ? 1 : 0; // the 80 bits in use
            }

            std::cout << "  " << rangeNames[r] << ": " << differing << " of " << count;
        }

        std::cout << "\n";
    }
}

// Prints each run as usual and keeps the real-time multiples for the closing summaries.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // With --benchmark_repetitions the median stands for the benchmark.
        for (const auto& run : runs)
        {
            const auto it = run.counters.find ("x_realtime");

            if (it == run.counters.end())
                continue;

            const auto name = run.run_name.str();

            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians.insert (name);
            else if (run.run_type != Run::RT_Iteration || medians.count (name) > 0)
                continue;

            realTimeMultiples[name] = it->second.value;
        }
    }

    void printSummary() const
    {
        printProcessBlockSummary();
        printParallelSummary();
    }

private:
    void printProcessBlockSummary() const
    {
        bool headed = false;

        for (const auto* size : { "64", "512" })
        {
            const auto chain = realTimeMultiples.find (std::string ("BM_ProcessBlock/") + size);
            const auto bypass = realTimeMultiples.find (std::string ("BM_ProcessBlockBypassed/") + size);

            if (chain == realTimeMultiples.end() || bypass == realTimeMultiples.end())
                continue;

            if (! std::exchange (headed, true))
                std::cout << "\nprocessBlock at 48 kHz stereo, default parameters (multiple of real time):\n";

            std::cout << "  block " << std::setw (3) << size << ": chain " << std::fixed << std::setprecision (1)
                      << chain->second << "x, bypassed " << bypass->second << "x; the chain takes "
                      << bypass->second / chain->second << " times as long as the bypassed block\n";
        }

        std::cout.unsetf (std::ios::fixed);
    }

    void printParallelSummary() const
    {
        const auto one = realTimeMultiples.find ("BM_ParallelInstances/1/manual_time");

        if (one == realTimeMultiples.end())
            return;

        std::cout << "\nInstances each rendering on its own thread, block " << parallelBlockSize
                  << " (multiple of real time per instance):\n";

        for (const auto* count : { "1", "2", "4", "8" })
        {
            const auto n = realTimeMultiples.find (std::string ("BM_ParallelInstances/") + count + "/manual_time");

            if (n == realTimeMultiples.end())
                continue;

            std::cout << "  " << count << " instance(s): " << std::fixed << std::setprecision (1) << n->second
                      << "x each; " << std::setprecision (2) << n->second / one->second << " of one instance's speed\n";
        }

        std::cout.unsetf (std::ios::fixed);
    }

    std::map<std::string, double> realTimeMultiples;
    std::set<std::string> medians;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    printSineVerification();
    benchmark::Shutdown();
    return 0;
}
