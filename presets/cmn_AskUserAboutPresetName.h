#pragma once

#include "cmn_PluginPresetManager.h"

namespace cmn
{
// "Save Preset As": asks for the name of a new user preset. Ok saves it (and then tells
// the callback), Cancel or any other close deletes the callback without calling it.
class PluginPresetManager::AskUserAboutPresetName : public juce::Component
{
public:
    AskUserAboutPresetName (PluginPresetManager* manager, const juce::String& name,
                            juce::ModalComponentManager::Callback* callback);
    ~AskUserAboutPresetName() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    juce::WeakReference<PluginPresetManager> manager;
    juce::String name;
    juce::Label label;
    juce::TextEditor nameEditor;
    juce::TextButton okButton { "Ok" }, cancelButton { "Cancel" };

    static constexpr int width = 400, height = 180;

private:
    void okClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AskUserAboutPresetName)
};
} // namespace cmn
