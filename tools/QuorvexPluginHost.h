#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A minimal offline host: creates our processor in-process, or loads a built VST3 or LV2
// bundle through JUCE's own plug-in hosting, brings it to a reproducible start and renders
// audio through it block by block. Used by the render tool and the host tests.
class QuorvexPluginHost
{
public:
    QuorvexPluginHost();
    ~QuorvexPluginHost();

    // Our processor, created by the plug-in factory in this process.
    static std::unique_ptr<juce::AudioProcessor> createInProcess();

    // Loads a plug-in: a .vst3 bundle, a .lv2 bundle (its folder) or an LV2 plug-in URI.
    // Returns null and sets error on failure. The host must outlive the instance.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& pathOrUri, double sampleRate,
                                                    int blockSize, juce::String& error);

    // The id a host sees: the processor's own id in-process, the format's id when hosted
    // (a number for VST3, the parameter's URI for LV2).
    static juce::String getParameterId (const juce::AudioProcessorParameter& parameter);

    // The number under which JUCE's VST3 wrapper publishes a parameter id.
    static juce::String getVst3ParameterId (const juce::String& parameterId);

    // Finds a parameter: "bypass" is the host's bypass control where the processor has
    // one; otherwise by exact id, then by the VST3 number of the id, then by id suffix
    // after ':' or '#' (LV2 URIs), then by name ignoring case.
    static juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor,
                                                         const juce::String& idOrName);

    // Sets a normalised value as a host would (and as the editor's attachments do).
    static void setNormalised (juce::AudioProcessorParameter& parameter, float normalisedValue);

    // Brings the processor to the same starting point in every host: chooses the layout
    // (mono or stereo on both sides), delivers pending parameter values to the plug-in,
    // lets its message thread publish them, then prepares it afresh. Nothing is rendered, so
    // the chain's noise generator stands where it stood. Returns false if the processor
    // refuses the layout.
    static bool prepareForRender (juce::AudioProcessor& processor, double sampleRate, int blockSize,
                                  int numChannels);

    // Starts a processor the way a freshly created instance may start: prepared before
    // its first parameter update, so the levels and every parameter ramp up from 0 over
    // the first 50 ms. JUCE's LV2 hosting creates a new plug-in instance on each prepare,
    // and that instance's first update runs on the plug-in's own message thread, before or
    // after its prepare: an LV2 render starts either this way or settled. Use it on a
    // processor just created in-process, before the message loop has run.
    static bool prepareFreshStart (juce::AudioProcessor& processor, double sampleRate, int blockSize,
                                   int numChannels);

    // Seeds the chain's noise generator of a processor created in this process, as srand()
    // seeds the C runtime's. A hosted plug-in's generator cannot be reached from here: each
    // new instance starts at the default seed (1). Returns false for a hosted plug-in.
    static bool seedNoise (juce::AudioProcessor& processor, unsigned int seed);

    // Both sides mono or both stereo.
    static bool setLayout (juce::AudioProcessor& processor, int numChannels);

    // Processes the audio in place in blocks of at most blockSize samples. The buffer
    // must have as many channels as the processor's widest side.
    static void render (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize);

    // Pumps this process's message loop for the given time.
    static void pumpMessages (int milliseconds);

    juce::AudioPluginFormatManager formatManager;

private:
    juce::AudioPluginFormat* findFormat (const juce::String& name) const;
    juce::String findLv2Uri (const juce::File& bundle, juce::String& error);

    JUCE_DECLARE_NON_COPYABLE (QuorvexPluginHost)
};
