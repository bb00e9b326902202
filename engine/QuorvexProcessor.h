#pragma once

#include "cmn_PluginProcessor.h"

// The product's processor: the tone and drive chain between the base's input and output levels.
class QuorvexProcessor : public cmn::PluginProcessor
{
public:
    QuorvexProcessor();
    ~QuorvexProcessor() override = default;

    juce::AudioProcessorEditor* createEditor() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void handlePrepareToPlay (double sampleRate, int samplesPerBlock) override;
    void handleReleaseResources() override;
    void handleProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    static constexpr int numChannels = 2;
    static constexpr int numStateGroups = 2;
    static constexpr int numBands = 4;       // presence, treble, middle, bass
    static constexpr int inputHistory = 6;   // newest last
    static constexpr int outputHistory = 4;  // newest last

    enum Band { presenceBand = 0, trebleBand, middleBand, bassBand };

    // The pre-stage's saturation for one overdrive fraction o (0..1): the depth (2·o)² is
    // consumed in passes of 0.6; what remains drives the final stage.
    struct Saturation
    {
        int passes = 0;
        double finalDepth = 0.0;

        static Saturation forOverdrive (float overdriveFraction) noexcept;

        // Clamps x to -1..1, runs the passes, then the final stage (no difference noise).
        long double apply (long double x) const noexcept;
    };

    // One step of a band filter on one state group's histories (newest last); returns y[n].
    static long double runBandFilter (Band band, long double u, long double (&in)[inputHistory],
                                      long double (&out)[outputHistory]) noexcept;

    // The C runtime's rand() sequence, made by the processor itself: glibc's default additive
    // feedback generator (31 words seeded by the 16807 congruential generator modulo 2^31 - 1,
    // 310 outputs discarded, then r[i] = r[i-3] + r[i-31] modulo 2^32, each result r[i] >> 1).
    // The runtime's rand() takes a process-wide lock on every call and shares its sequence with
    // every instance in the process; this one belongs to one processor and takes no lock.
    class RuntimeRandom
    {
    public:
        // A new generator stands where the runtime's stands before any srand(): at seed 1.
        RuntimeRandom() noexcept { seed (1); }

        // As srand(): seed 0 gives the sequence of seed 1.
        void seed (unsigned int newSeed) noexcept;

        // As rand(): the next number of the sequence, 0 to 2^31 - 1.
        int next() noexcept;

    private:
        static constexpr int degree = 31;
        static constexpr int separation = 3;
        static constexpr int discardedOutputs = 10 * degree;

        juce::uint32 table[degree] {};
        int front = separation, rear = 0;
    };

    juce::uint32 ditherState = 0;
    long double bandInput[numChannels][numStateGroups][numBands][inputHistory] {};
    long double bandOutput[numChannels][numStateGroups][numBands][outputHistory] {};
    bool flip = false;
    long double prevNoiseL = 0, prevNoiseR = 0;

    // The difference noise's generator. It runs on across prepares, as the runtime's sequence
    // did; seed it only while no block renders (the tools and tests do, before a render).
    RuntimeRandom noiseRandom;

private:
    // The smoothed values the chain reads, resolved once at construction.
    struct ChainValues
    {
        cmn::ParamSmoothedValue *drive, *blend, *bass, *middle, *treble, *presence, *level, *overdrive;
    };

    ChainValues chainValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexProcessor)
};
