// quorvex_sine_study: which sine arguments the chain produces, and how fast the chain
// renders when its sines come from a faster way that returns the same bits.
//
// This program (and only this one) defines sinl itself, so the chain's calls land in a
// switchable wrapper that forwards to the C runtime's sinl, counts the arguments, or
// tries the candidate. The engine's code is the same as in the plug-in.

#include "QuorvexPluginHost.h"
#include "QuorvexSineCandidates.h"
#include "QuorvexTestSignals.h"

#include <array>
#include <cstdlib>
#include <dlfcn.h>
#include <iomanip>
#include <iostream>

namespace
{
// Selects what the sinl wrapper below does with each call.
enum class SineMode
{
    runtime,   // the C runtime's sinl
    census,    // the C runtime's sinl, counting arguments by range
    candidate  // QuorvexSineCandidates::reducedNearHalfPi over the C runtime's sinl
};

// Shared by render and the wrapper. render switches it only around the render call, so sines
// computed while creating and preparing the processor go straight to the runtime and are neither
// counted nor replaced.
SineMode sineMode = SineMode::runtime;
// Set in main before any processor exists; every mode forwards through it.
long double (*runtimeSinl) (long double) = nullptr;

// Indexed by rangeOf's result, so the order must match it.
const char* const rangeNames[] = { "[0,pi/4)", "[pi/4,pi/2-0.148)", "[pi/2-0.148,limit)", "limit", "other" };
std::array<std::uint64_t, 5> argumentCounts {};

// Example: 1.0 lies in [pi/4, nearQuarterTurn), with nearQuarterTurn about 1.4224, so it falls in
// range 1, while 1.5 falls in range 2. The clamp value is tested first because range 2 excludes
// it. Negatives, larger values and NaN land in range 4.
int rangeOf (long double x) noexcept
{
    using C = QuorvexSineCandidates;

    if (x == C::shaperLimit)
        return 3;

    if (x >= 0 && x < M_PIl / 4)
        return 0;

    if (x >= M_PIl / 4 && x < C::nearQuarterTurn)
        return 1;

    if (x >= C::nearQuarterTurn && x < C::shaperLimit)
        return 2;

    return 4;
}
} // namespace

extern "C" long double sinl (long double x) noexcept
{
    switch (sineMode)
    {
        case SineMode::census:
            // Arguments are counted only in census mode, so the timed renders pay no counting
            // cost.
            ++argumentCounts[(size_t) rangeOf (x)];
            return runtimeSinl (x);

        case SineMode::candidate:
            // The runtime's sinl serves as the candidate's fallback for arguments outside its two
            // special cases.
            return QuorvexSineCandidates::reducedNearHalfPi (x, runtimeSinl);

        case SineMode::runtime:
            break;
    }

    return runtimeSinl (x);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr double signalSeconds = 10.0;
constexpr int blockSize = 512;
constexpr int timedRuns = 3;

using Settings = std::vector<std::pair<const char*, float>>;

// Holds the output of the last run and the fastest time over all runs.
struct Render
{
    juce::AudioBuffer<float> audio;
    // Starts far above any real time, so the first run always replaces it.
    double bestSeconds = 1.0e9;
};

Render render (const Settings& settings, SineMode mode, int runs)
{
    Render result;

    for (int run = 0; run < runs; ++run)
    {
        // Each run gets a new processor and repeats the settings, preparation, fresh signal and
        // seed, so every run starts from the same state.
        auto processor = QuorvexPluginHost::createInProcess();

        for (const auto& [id, value] : settings)
            QuorvexPluginHost::setNormalised (*QuorvexPluginHost::findParameter (*processor, id), value);

        QuorvexPluginHost::prepareForRender (*processor, sampleRate, blockSize, numChannels);
        // The signal is regenerated on each run because render processes the buffer in place.
        result.audio = QuorvexTestSignals::makeBassLine (sampleRate, numChannels, signalSeconds);

        QuorvexPluginHost::seedNoise (*processor, 1);
        sineMode = mode;
        const auto start = juce::Time::getHighResolutionTicks();
        QuorvexPluginHost::render (*processor, result.audio, blockSize);
        const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        sineMode = SineMode::runtime;
        result.bestSeconds = std::min (result.bestSeconds, seconds);
    }

    return result;
}

// Compares exactly and counts every differing sample over all channels; both buffers come from the
// same generated signal, so their sizes match.
int countDifferingSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int differing = 0;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            differing += a.getSample (c, i) != b.getSample (c, i) ? 1 : 0;

    return differing;
}

void study (const char* name, const Settings& settings)
{
    argumentCounts = {};
    // One untimed census render gives the argument counts; its output is also kept to check that
    // renders repeat.
    const auto counted = render (settings, SineMode::census, 1);
    const auto frames = (double) counted.audio.getNumSamples();
    std::uint64_t total = 0;

    for (auto n : argumentCounts)
        total += n;

    // Calls per frame is total calls divided by frames, so calls for both channels count together.
    std::cout << "\n" << name << ": " << std::fixed << std::setprecision (2) << total / frames
              << " calls of sinl per stereo frame (of 12 sines: shapers at their clamp get the\n"
              << "  compiler's constant sin(limit) = 1 without a call)\n";

    for (size_t r = 0; r < argumentCounts.size(); ++r)
        std::cout << "  " << std::left << std::setw (20) << rangeNames[r] << std::right << std::setw (6)
                  << 100.0 * (double) argumentCounts[r] / (double) total << " %\n";

    const auto runtime = render (settings, SineMode::runtime, timedRuns);
    // Both modes render the same signal with the same seed, so any differing sample comes from the
    // sine values.
    const auto candidate = render (settings, SineMode::candidate, timedRuns);
    const auto audioSeconds = frames / sampleRate;

    std::cout << "  chain with the runtime's sinl: " << std::setprecision (1) << audioSeconds / runtime.bestSeconds
              << "x real time; with the candidate: " << audioSeconds / candidate.bestSeconds << "x ("
              << std::setprecision (2) << runtime.bestSeconds / candidate.bestSeconds << " times as fast)\n"
              << "  output samples that differ: " << countDifferingSamples (runtime.audio, candidate.audio) << " of "
              << runtime.audio.getNumChannels() * runtime.audio.getNumSamples()
              << (countDifferingSamples (counted.audio, runtime.audio) == 0 ? "" : " (renders do not repeat!)") << "\n";
}
} // namespace

int main()
{
    // RTLD_NEXT finds the next definition of sinl after this program's own, which is the C
    // runtime's.
    runtimeSinl = reinterpret_cast<long double (*) (long double)> (dlsym (RTLD_NEXT, "sinl"));

    if (runtimeSinl == nullptr)
    {
        std::cerr << "cannot find the C runtime's sinl\n";
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    std::cout << "Chain sines on a " << signalSeconds << " s plucked bass line, 48 kHz stereo, block " << blockSize
              << " (best of " << timedRuns << " renders each)\n";

    study ("default parameters", {});
    study ("driven (drive 90, overdrive 100, treble 80, presence 60)",
           { { "drive", 0.9f }, { "overdrive", 1.0f }, { "treble", 0.8f }, { "presence", 0.6f } });
    return 0;
}
