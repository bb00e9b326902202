#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class PluginEditor;

// A plain right-hand panel with a close button that hides it. The editor keeps one,
// hidden, and gives it room in the layout only while it is visible.
class PluginRightPanel : public juce::Component
{
public:
    explicit PluginRightPanel (PluginEditor& editor);
    ~PluginRightPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::DrawableButton* getCloseButton() const noexcept { return closeButton.get(); }

private:
    std::unique_ptr<juce::DrawableButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRightPanel)
};
} // namespace cmn
