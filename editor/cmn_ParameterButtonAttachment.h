#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace cmn
{
// Binds a toggle button to a parameter of the tree as the framework's button attachment does
// (a click is one complete gesture, undo through the tree's undo manager), except that the
// button always shows the value the parameter holds. The framework's attachment shows the
// number the host handed the parameter instead: NaN reads as off and an infinity as on,
// whatever the parameter kept, and the next click then sets the state it already had.
class ParameterButtonAttachment : private juce::Button::Listener
{
public:
    ParameterButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                               juce::Button& buttonToControl)
        : ParameterButtonAttachment (*state.getParameter (parameterID), buttonToControl, state.undoManager)
    {
    }

    ParameterButtonAttachment (juce::RangedAudioParameter& parameterToControl, juce::Button& buttonToControl,
                               juce::UndoManager* undoManager)
        : button (buttonToControl),
          parameter (parameterToControl),
          attachment (parameterToControl, [this] (float) { showParameterValue(); }, undoManager)
    {
        attachment.sendInitialUpdate();
        button.addListener (this);
    }

    ~ParameterButtonAttachment() override { button.removeListener (this); }

private:
    // On from the middle of the normalised range up, as the framework's attachment reads it.
    static constexpr float onThreshold = 0.5f;

    void showParameterValue()
    {
        const juce::ScopedValueSetter<bool> svs (ignoreCallbacks, true);
        button.setToggleState (parameter.getValue() >= onThreshold, juce::sendNotificationSync);
    }

    void buttonClicked (juce::Button*) override
    {
        if (! ignoreCallbacks)
            attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
    }

    juce::Button& button;
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterButtonAttachment)
};
} // namespace cmn
