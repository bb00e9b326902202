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

    juce::uint32 ditherState = 0;
    long double bandInput[numChannels][numStateGroups][numBands][inputHistory] {};
    long double bandOutput[numChannels][numStateGroups][numBands][outputHistory] {};
    bool flip = false;
    long double prevNoiseL = 0, prevNoiseR = 0;

private:
    // The smoothed values the chain reads, resolved once at construction.
    struct ChainValues
    {
        cmn::ParamSmoothedValue *drive, *blend, *bass, *middle, *treble, *presence, *level, *overdrive;
    };

    ChainValues chainValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexProcessor)
};
