#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "cmn_LevelMeasurer.h"
#include "cmn_LevelRange.h"
#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
class PluginEditor;

// A peak meter with one bar per channel, read from a level measurer every 33 ms, and a
// level slider over its bars. Bars and slider share the slider-position scale of the
// level law, so a bar and the thumb line up at the same decibel value.
class VUMeter : public juce::Component,
                public juce::Timer,
                public LevelMeasurer::Client
{
public:
    // The level slider: draws only its thumb image, snaps to tenths of a decibel with a
    // catch zone around 0 dB, and returns to 0 dB on a double click.
    class VolumeSlider : public juce::Slider,
                         public PluginLookAndFeel::ThumbImageSlider
    {
    public:
        VolumeSlider();

        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        juce::String getTextFromValue (double value) override;
        double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;
        juce::Image getThumbImage() const override { return thumbImage; }

        juce::Image thumbImage;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeSlider)
    };

    static constexpr int numMeterChannels = LevelMeasurer::maxChannels;
    static constexpr int timerIntervalMs = 33;

    VUMeter (PluginEditor& editor, bool isInput);
    ~VUMeter() override;

    // Attaches the meter to a measurer, or detaches it (back to idle) with a null pointer.
    void setLevelMeasurer (juce::ReferenceCountedObjectPtr<LevelMeasurer> measurer);
    int getLabelWidth() const;

    // The range of the level parameters and of the level sliders: 0..1, every mapping
    // a clamp into the range.
    template <typename ValueType>
    static juce::NormalisableRange<ValueType> getNormalisableRange()
    {
        return makeLevelRange<ValueType>();
    }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The bar area: it spans the travel of the thumb's centre.
    juce::Rectangle<float> getBarArea() const;

    juce::ReferenceCountedObjectPtr<LevelMeasurer> levelMeasurer;
    float displayLevels[numMeterChannels] {};
    float clipLevels[numMeterChannels] {};
    std::unique_ptr<VolumeSlider> volumeSlider;
    juce::Image litBarImage;
    bool isInput;

private:
    void advanceChannel (int channel, bool& needsRepaint);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
} // namespace cmn
