#pragma once

#include "cmn_ParamControlBase.h"
#include "cmn_ParameterSliderAttachment.h"
#include "cmn_PluginLookAndFeel.h"

#include <memory>

namespace cmn
{
// A rotary knob bound to one processor parameter, drawn from a film strip. The slider
// child does all drawing and interaction; knobs without a text box show a value bubble
// while they are pressed.
class ParamRotaryKnob : public ParamControlBase,
                        public juce::Slider::Listener
{
public:
    class KnobSlider : public juce::Slider
    {
    public:
        // Knob text box: the framework's slider label in the normal font, no border, and a
        // narrower box than the slider's nominal text-box size.
        class KnobSliderLookAndFeel : public PluginLookAndFeel
        {
        public:
            explicit KnobSliderLookAndFeel (ParamRotaryKnob& owner);

            juce::Label* createSliderTextBox (juce::Slider& slider) override;
            juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

        private:
            ParamRotaryKnob& owner;
        };

        KnobSlider (ParamRotaryKnob& owner, juce::Slider::TextEntryBoxPosition textBoxPosition);
        ~KnobSlider() override;

        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        // The strip frame shown for the slider's current value.
        int getCurrentFrameIndex() const;
        // Opacity of the strip picture: dimmed while the pointer works the knob.
        float getStripOpacity() const;

        ParamRotaryKnob& owner;
        std::unique_ptr<KnobSliderLookAndFeel> lookAndFeel;
    };

    // The value bubble of a knob without a text box; one is shared by all knobs.
    class PopupDisplayComponent : public juce::BubbleComponent,
                                  public juce::Timer
    {
    public:
        class PopupLookAndFeel : public PluginLookAndFeel
        {
        public:
            void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
            void drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                             const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;
        };

        explicit PopupDisplayComponent (ParamRotaryKnob& owner);
        ~PopupDisplayComponent() override;

        void mouseUp (const juce::MouseEvent& e) override;
        void resized() override;
        bool canModalEventBeSentToComponent (const juce::Component* target) override;
        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics& g, int width, int height) override;
        void timerCallback() override;

        juce::Label label;
        ParamRotaryKnob& owner;
        juce::Font font;
        juce::String text;
        PopupLookAndFeel lookAndFeel;
    };

    ParamRotaryKnob (PluginProcessor& processor, juce::RangedAudioParameter* parameter, ControlImageStrip* strip);
    ~ParamRotaryKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* s) override;
    void sliderDragStarted (juce::Slider* s) override;
    void sliderDragEnded (juce::Slider* s) override;

    // The text box goes below the knob when the strip's frame is shifted vertically at
    // least as much as horizontally, to its right otherwise; no text box without a strip.
    static juce::Slider::TextEntryBoxPosition getTextBoxPositionFor (const ControlImageStrip* strip);
    // Frame of a strip with `numFrames` frames for `value` in [minimum, maximum]:
    // the linear proportion scaled to the last frame, rounded up.
    static int getFrameIndexFor (double value, double minimum, double maximum, int numFrames);

    std::unique_ptr<KnobSlider> slider;
    juce::Colour valueTextColour { juce::Colours::transparentWhite };
    juce::String textSuffix;
    int popupTimeout = 2000;
    juce::String paramID;
    juce::NormalisableRange<float> range;
    std::unique_ptr<ParameterSliderAttachment> attachment;
    bool popupAbove = true;

    static std::unique_ptr<PopupDisplayComponent> popupDisplay;

private:
    void showPopupDisplay();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamRotaryKnob)
};
} // namespace cmn
