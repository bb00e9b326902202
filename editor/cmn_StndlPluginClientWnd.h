#pragma once

#include "cmn_StndlPluginHolder.h"

#include <memory>

namespace cmn
{
// The stand-alone application's window content: hosts the processor's editor at the
// editor's own size, hands out the plug-in holder (the toolbar's input-muted button finds
// it here), and shows that button while the holder mutes the audio input.
class StndlPluginClientWnd : public juce::Component,
                             private juce::Value::Listener,
                             private juce::ComponentListener
{
public:
    explicit StndlPluginClientWnd (StndlPluginHolder& holder);
    ~StndlPluginClientWnd() override;

    StndlPluginHolder& getPluginHolder() noexcept { return holder; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void valueChanged (juce::Value& value) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void updateInputMutedWarning();

    StndlPluginHolder& holder;
    juce::Value muteInput;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StndlPluginClientWnd)
};
} // namespace cmn
