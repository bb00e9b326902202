#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "cmn_PluginProcessor.h"

namespace cmn
{
class PluginEditor;

// The spectra of input and output over a logarithmic frequency grid (20 Hz .. 20 kHz)
// and a decibel grid (+12 dB at the top of the plot, -96 dB at its bottom). Every 33 ms it
// asks the processor's analysers whether a new frame exists and repaints the plot if so.
class SpectrumPanel : public juce::Component,
                      public juce::Timer
{
public:
    struct GridItem
    {
        double dB = 0.0;
        float y = 0.0f;
        juce::String label;
        float alpha = 1.0f;
    };

    static constexpr int timerIntervalMs = 33;
    static constexpr int plotInset = 3;
    static constexpr double topDb = 12.0;
    static constexpr double bottomDb = -96.0;
    static constexpr double maxGridGap = 40.0; // pixels between lines before a gap is split

    // How often a gap is split at most, below the 0 dB line. Eight splits leave every gap of a
    // plot up to 11,520 pixels high at 40 pixels or less (the editor is at most 10,000 pixels
    // high); the grid has at most 2 + 2^9 - 1 = 513 lines whatever the height.
    static constexpr int maxGridGenerations = 8;
    static constexpr int maxGridItems = 2 + (1 << (maxGridGenerations + 1)) - 1;

    SpectrumPanel (PluginEditor& editor, PluginProcessor& processor);
    ~SpectrumPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Horizontal position of a frequency, and vertical position of a level, in the view.
    double getFrequencyX (double hz) const noexcept;
    double getDecibelY (double dB) const noexcept;

    PluginProcessor& processor;
    juce::Array<GridItem> gridItems;
    bool showFrequencyLabels = true;
    juce::Rectangle<int> plotArea;

private:
    void addDbGridValue (double dB, float alpha, int generation);
    void paintFrequencyGrid (juce::Graphics& g, const juce::Font& font);
    void paintDecibelGrid (juce::Graphics& g);
    void paintCurves (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumPanel)
};
} // namespace cmn
