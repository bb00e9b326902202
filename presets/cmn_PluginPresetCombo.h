#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
class PluginEditor;

// The toolbar's preset selector. The preset manager fills its items; the selector paints
// itself with a "*" while the current preset has unsaved changes and hands every choice
// from its popup and from the arrow keys to the preset manager, which may first ask about
// those changes.
class PluginPresetCombo : public juce::ComboBox,
                          public juce::ChangeBroadcaster
{
public:
    explicit PluginPresetCombo (PluginEditor& editor);
    ~PluginPresetCombo() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void showPopup() override;
    bool keyPressed (const juce::KeyPress& key) override;

    static void comboBoxPopupMenuFinishedCallback (int result, PluginPresetCombo* combo);

    PluginEditor& editor;
    bool modified = false;

    static constexpr int textIndent = 20;

private:
    juce::Label* findTextLabel() const;
    int findNeighbourItemId (int step) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetCombo)
};
} // namespace cmn
