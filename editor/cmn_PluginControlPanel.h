#pragma once

#include "cmn_ParamControlBase.h"

namespace cmn
{
class PluginEditor;

// The plate that carries a product's knobs: floats over the spectrum view, shows the
// front-plate picture, lays its controls out from fractions of its own size and can be
// dragged inside the spectrum area (the position is kept in the processor).
class PluginControlPanel : public juce::Component,
                           public juce::Timer
{
public:
    explicit PluginControlPanel (PluginEditor& editor);
    ~PluginControlPanel() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Creates the controls; called once by the editor right after construction.
    virtual void initialize() = 0;
    // Context-menu hook: a popup-menu click or a long press on a touch screen.
    virtual void showPopupMenu() = 0;

    // The smallest integer rectangle holding `relative` scaled by width x height.
    static juce::Rectangle<int> getControlBounds (const juce::Rectangle<double>& relative, int width, int height);

    PluginEditor& editor;
    juce::Point<int> dragAnchor;
    juce::Image backgroundImage;
    juce::OwnedArray<ParamControlBase> controls;

    static constexpr int longPressMs = 750;
    static constexpr int longPressMoveLimit = 6;
    static constexpr int menuDismissDelayMs = 250;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginControlPanel)
};
} // namespace cmn
