#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

// PLACEHOLDER until the analyser lands: the interface the processor base feeds and plots.
template <typename SampleType>
class FftAnalyser : public juce::Thread
{
public:
    FftAnalyser() : juce::Thread ("Freq-FftAnalyser") {}
    ~FftAnalyser() override { stopThread (1000); }

    void prepareToPlay (double, int) {}
    void addAudioData (const juce::AudioBuffer<SampleType>&, int) {}
    void createPath (juce::Path& path, const juce::Rectangle<float>& bounds, float, float)
    {
        path.clear();
        path.startNewSubPath (bounds.getX(), bounds.getBottom());
    }

    void run() override {}

    std::atomic<bool> newDataAvailable { false };
};
