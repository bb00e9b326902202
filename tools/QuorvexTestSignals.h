#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Signals for the measurement tools.
struct QuorvexTestSignals
{
    // A plucked bass line at a playing level (peaks about 0.5), different on each channel.
    static juce::AudioBuffer<float> makeBassLine (double sampleRate, int numChannels, double seconds)
    {
        constexpr double pluckSeconds = 0.5, pluckDecay = 3.0;
        const auto numSamples = (int) (sampleRate * seconds);
        juce::AudioBuffer<float> audio (numChannels, numSamples);
        const auto twoPi = juce::MathConstants<double>::twoPi;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            const auto pluck = std::exp (-pluckDecay * std::fmod (t, pluckSeconds));

            for (int c = 0; c < numChannels; ++c)
            {
                const auto root = c == 0 ? 55.0 : 41.2;
                audio.setSample (c, i, (float) (pluck * (0.4 * std::sin (twoPi * root * t) + 0.1 * std::sin (twoPi * 3.0 * root * t))));
            }
        }

        return audio;
    }
};
