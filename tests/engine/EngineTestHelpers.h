#pragma once

#include "QuorvexProcessor.h"

#include <atomic>
#include <functional>
#include <thread>

namespace quorvex_test
{
// A product processor with the helpers the engine tests share: parameters set in their
// own range, with whatever the message thread has pending run at once, a chosen channel
// layout, and blocks rendered through the real processBlock.
struct EngineHarness
{
    EngineHarness() { deliverParameterChanges(); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    // Sets a parameter in its own range (0..100 for the product's, 0..1 for the levels)
    // as an editor attachment would, then runs the message thread's pending update.
    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
        deliverParameterChanges();
    }

    void deliverParameterChanges() { processor.handleUpdateNowIfNeeded(); }

    void useChannels (int numChannels)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
    }

    void prepare (double sampleRate = 44100.0, int blockSize = 512) { processor.prepareToPlay (sampleRate, blockSize); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Renders the whole buffer in blocks of the given sizes, repeating the pattern.
    void processInBlocks (juce::AudioBuffer<float>& buffer, std::initializer_list<int> blockSizes)
    {
        int start = 0;

        while (start < buffer.getNumSamples())
        {
            for (auto size : blockSizes)
            {
                const auto n = juce::jmin (size, buffer.getNumSamples() - start);
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
                process (block);
                start += n;

                if (start >= buffer.getNumSamples())
                    break;
            }
        }
    }

    cmn::ParamSmoothedValue& smoothed (const juce::String& id) { return processor.smoothedValues.at (id); }

    QuorvexProcessor processor;
};

inline juce::AudioBuffer<float> makeBuffer (int numChannels, int numSamples,
                                            const std::function<float (int channel, int index)>& sample)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, sample (c, i));

    return buffer;
}

inline juce::AudioBuffer<float> makeConstant (int numChannels, int numSamples, float value)
{
    return makeBuffer (numChannels, numSamples, [value] (int, int) { return value; });
}

// Uniform noise in -amplitude..amplitude, the same for a given seed.
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    return makeBuffer (numChannels, numSamples,
                       [&] (int, int) { return amplitude * (2.0f * random.nextFloat() - 1.0f); });
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;

    return std::memcmp (a.getReadPointer (channelA), b.getReadPointer (channelB),
                        sizeof (float) * (size_t) a.getNumSamples()) == 0;
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (! bitIdentical (a, c, b, c))
            return false;

    return true;
}
// A host saving and restoring its project on a thread of its own: it saves the state 400
// times, hands each saved block's "otherState" to `inspect` and restores every third block;
// `done` is set when it has finished. Joined by the caller.
inline std::thread startHostSavingAndRestoring (cmn::PluginProcessor& processor, std::atomic<bool>& done,
                                                std::function<void (const juce::XmlElement& otherState)> inspect)
{
    return std::thread ([&processor, &done, inspect = std::move (inspect)] {
        juce::MemoryBlock block;

        for (int i = 0; i < 400; ++i)
        {
            processor.getStateInformation (block);

            if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
                if (auto* other = xml->getChildByName ("otherState"))
                    inspect (*other);

            if (i % 3 == 0)
                processor.setStateInformation (block.getData(), (int) block.getSize());
        }

        done = true;
    });
}
} // namespace quorvex_test
