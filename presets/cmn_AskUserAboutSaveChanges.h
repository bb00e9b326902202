#pragma once

#include "cmn_PluginPresetCombo.h"
#include "cmn_PluginPresetManager.h"

namespace cmn
{
// "Preset has changes": asked before going to another preset while the current one has
// unsaved changes. Yes saves (as a new preset when the current one is not a user preset)
// and then goes on, No goes on without saving, Cancel stays.
class PluginPresetManager::AskUserAboutSaveChanges : public juce::Component
{
public:
    AskUserAboutSaveChanges (PluginPresetManager* manager, int targetItemId, bool saveAsNew);
    ~AskUserAboutSaveChanges() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getQuestionText() const;

    juce::WeakReference<PluginPresetManager> manager;
    juce::Component::SafePointer<PluginPresetCombo> presetCombo;
    int targetItemId;
    bool saveAsNew;
    juce::TextButton yesButton { "Yes" }, noButton { "No" }, cancelButton { "Cancel" };

    static constexpr int width = 600, height = 180;

private:
    void yesClicked();
    void noClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AskUserAboutSaveChanges)
};
} // namespace cmn
