#pragma once

#include "cmn_PluginPresetManager.h"

namespace cmn
{
// "Delete Preset": Ok deletes the user preset's file after loading its neighbour.
class PluginPresetManager::AskUserAboutDelete : public juce::Component
{
public:
    AskUserAboutDelete (PluginPresetManager* manager, const juce::String& guid, const juce::File& file = {});
    ~AskUserAboutDelete() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getQuestionText() const;

    juce::WeakReference<PluginPresetManager> manager;
    juce::String guid;
    juce::File file; // the preset's own file, among several listed with its uid
    juce::String presetName;
    juce::TextButton okButton { "Ok" }, cancelButton { "Cancel" };

    static constexpr int width = 500, height = 180;

private:
    void okClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AskUserAboutDelete)
};
} // namespace cmn
