#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "cmn_VUMeter.h"
#include "cmn_ParameterButtonAttachment.h"
#include "cmn_ParameterSliderAttachment.h"

#include <memory>

namespace cmn
{
class PluginEditor;

// The strip at the bottom of the editor: input meter, bypass switch, output meter. The
// meters' sliders are the "in_level" and "out_level" parameters, the switch is "bypass".
class PluginStatusBar : public juce::Component
{
public:
    // The bypass parameter as a two-state picture: the upper half of the image while off,
    // the lower half while bypassed, after its text.
    class BypassSwitch : public juce::ToggleButton
    {
    public:
        BypassSwitch (const juce::String& text, const juce::Image& image);

        void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        juce::Image image;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassSwitch)
    };

    explicit PluginStatusBar (PluginEditor& editor);
    ~PluginStatusBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PluginEditor& editor;
    std::unique_ptr<VUMeter> inputMeter;
    std::unique_ptr<VUMeter> outputMeter;
    std::unique_ptr<BypassSwitch> bypassSwitch;
    juce::OwnedArray<ParameterSliderAttachment> sliderAttachments;
    std::unique_ptr<ParameterButtonAttachment> bypassAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginStatusBar)
};
} // namespace cmn
