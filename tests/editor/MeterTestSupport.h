#pragma once

#include "QuorvexProcessor.h"
#include "cmn_PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace meter_test
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

inline void pump (int ms = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The product's editor over the processor, as the host opens it.
inline std::unique_ptr<cmn::PluginEditor> createTestEditor (QuorvexProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    jassert (dynamic_cast<cmn::PluginEditor*> (editor.get()) != nullptr);
    return std::unique_ptr<cmn::PluginEditor> (static_cast<cmn::PluginEditor*> (editor.release()));
}

// Counts repaint requests without a window: a component with a cached image reports
// every invalidated area to it first.
struct RepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++whole; return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
    void releaseResources() override {}

    int total() const { return whole + areas.size(); }
    void clear() { whole = 0; areas.clear(); }

    int whole = 0;
    juce::Array<juce::Rectangle<int>> areas;
};

// Attaches a counter to a component for the lifetime of this object.
struct ScopedRepaintCounter
{
    explicit ScopedRepaintCounter (juce::Component& c) : component (c)
    {
        counter = new RepaintCounter();
        component.setCachedComponentImage (counter);
        counter->clear(); // attaching repaints once
    }

    ~ScopedRepaintCounter() { component.setCachedComponentImage (nullptr); }

    RepaintCounter* operator->() const { return counter; }

    juce::Component& component;
    RepaintCounter* counter = nullptr; // owned by the component
};

// A sine of the given peak on every channel, block after block.
struct SineSource
{
    float peak = 1.0f;
    double hz = 1000.0;
    double phase = 0.0;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        const auto step = juce::MathConstants<double>::twoPi * hz / sampleRate;
        double p = phase;

        for (int i = 0; i < buffer.getNumSamples(); ++i, p += step)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, peak * (float) std::sin (p));

        phase = std::fmod (p, juce::MathConstants<double>::twoPi);
    }
};

inline void renderBlocks (QuorvexProcessor& processor, SineSource& source, int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < numBlocks; ++i)
    {
        source.fill (buffer);
        processor.processBlock (buffer, midi);
    }
}

inline juce::File screenshotFile (const juce::String& name)
{
    const auto dir = juce::File (QUORVEX_BINARY_DIR).getChildFile ("screenshots");
    dir.createDirectory();
    return dir.getChildFile (name);
}

inline void saveScreenshot (juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    const auto file = screenshotFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace meter_test
