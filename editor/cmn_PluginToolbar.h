#pragma once

#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginPresetCombo.h"

#include <functional>
#include <memory>

namespace cmn
{
class PluginEditor;
class PluginPresetManager;

// The strip across the top of the editor: main menu, save, save as, undo, redo, previous
// preset, the preset selector, next preset and delete. The buttons follow the undo
// history and the preset selection.
class PluginToolbar : public juce::Component,
                      public juce::ChangeListener
{
public:
    // The look of the (stand-alone only) input-muted warning: a red rounded plate.
    class InputMutedButtonLF : public PluginLookAndFeel
    {
    public:
        void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down) override;
    };

    explicit PluginToolbar (PluginEditor& editor);
    ~PluginToolbar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    std::unique_ptr<PluginPresetCombo> presetCombo;
    PluginEditor& editor;
    std::unique_ptr<juce::DrawableButton> menuButton;
    std::unique_ptr<juce::DrawableButton> undoButton;
    std::unique_ptr<juce::DrawableButton> redoButton;
    std::unique_ptr<juce::DrawableButton> prevPresetButton;
    std::unique_ptr<juce::DrawableButton> nextPresetButton;
    std::unique_ptr<juce::DrawableButton> deletePresetButton;
    std::unique_ptr<juce::DrawableButton> savePresetButton;
    std::unique_ptr<juce::DrawableButton> savePresetAsButton;
    std::unique_ptr<InputMutedButtonLF> inputMutedLookAndFeel;
    std::unique_ptr<juce::DrawableButton> inputMutedButton;

    static constexpr int presetComboWidth = 260;

private:
    std::unique_ptr<juce::DrawableButton> makeButton (int iconId, const juce::String& tooltip, std::function<void()> action);
    void postToPresetManager (juce::Button& pressed, std::function<void (PluginPresetManager&)> action);
    void showAudioSettings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginToolbar)
};
} // namespace cmn
