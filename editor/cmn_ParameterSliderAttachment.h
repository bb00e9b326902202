#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace cmn
{
// Binds a slider to a parameter of the tree as the framework's slider attachment does (the
// parameter's range and text conversions, double-click back to the default, host gestures,
// undo through the tree's undo manager), except that the slider is always set to the value
// the parameter holds. The framework's attachment sets it to the number the host handed the
// parameter instead: for NaN or an infinity that is not the value the parameter kept, and a
// slider holding NaN finds it unequal to itself and posts itself a change message for ever.
class ParameterSliderAttachment : private juce::Slider::Listener
{
public:
    ParameterSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                               juce::Slider& sliderToControl)
        : ParameterSliderAttachment (*state.getParameter (parameterID), sliderToControl, state.undoManager)
    {
    }

    ParameterSliderAttachment (juce::RangedAudioParameter& parameterToControl, juce::Slider& sliderToControl,
                               juce::UndoManager* undoManager)
        : slider (sliderToControl),
          parameter (parameterToControl),
          attachment (parameterToControl, [this] (float) { showParameterValue(); }, undoManager)
    {
        auto& param = parameter;
        slider.valueFromTextFunction = [&param] (const juce::String& text)
        { return (double) param.convertFrom0to1 (param.getValueForText (text)); };
        slider.textFromValueFunction = [&param] (double value) { return param.getText (param.convertTo0to1 ((float) value), 0); };
        slider.setDoubleClickReturnValue (true, param.convertFrom0to1 (param.getDefaultValue()));
        slider.setNormalisableRange (makeSliderRange (param.getNormalisableRange()));

        attachment.sendInitialUpdate();
        slider.valueChanged();
        slider.addListener (this);
    }

    ~ParameterSliderAttachment() override { slider.removeListener (this); }

private:
    // The parameter's range in double, mapped, normalised and snapped by the parameter's own range.
    static juce::NormalisableRange<double> makeSliderRange (juce::NormalisableRange<float> range)
    {
        auto withEnds = [range] (double start, double end) mutable
        {
            range.start = (float) start;
            range.end = (float) end;
            return range;
        };

        juce::NormalisableRange<double> sliderRange {
            (double) range.start, (double) range.end,
            [withEnds] (double s, double e, double v) mutable { return (double) withEnds (s, e).convertFrom0to1 ((float) v); },
            [withEnds] (double s, double e, double v) mutable { return (double) withEnds (s, e).convertTo0to1 ((float) v); },
            [withEnds] (double s, double e, double v) mutable { return (double) withEnds (s, e).snapToLegalValue ((float) v); }
        };
        sliderRange.interval = range.interval;
        sliderRange.skew = range.skew;
        sliderRange.symmetricSkew = range.symmetricSkew;
        return sliderRange;
    }

    void showParameterValue()
    {
        const juce::ScopedValueSetter<bool> svs (ignoreCallbacks, true);
        slider.setValue (parameter.convertFrom0to1 (parameter.getValue()), juce::sendNotificationSync);
    }

    void sliderValueChanged (juce::Slider*) override
    {
        if (! ignoreCallbacks)
            attachment.setValueAsPartOfGesture ((float) slider.getValue());
    }

    void sliderDragStarted (juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterSliderAttachment)
};
} // namespace cmn
