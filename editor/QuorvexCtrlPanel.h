#pragma once

#include "cmn_PluginControlPanel.h"

// The product's control panel: the front plate with seven knobs.
class QuorvexCtrlPanel : public cmn::PluginControlPanel,
                         private juce::Slider::Listener
{
public:
    explicit QuorvexCtrlPanel (cmn::PluginEditor& editor);
    ~QuorvexCtrlPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void initialize() override;
    void showPopupMenu() override;

    struct KnobPlacement
    {
        const char* paramID;
        juce::Rectangle<double> relativeBounds; // fractions of the panel's width and height
        juce::Rectangle<int> frameOffset;       // film-strip shift and drawn frame size, frame pixels
    };

    static constexpr int knobStripResourceId = 31;
    static constexpr int frontPlateResourceId = 32;
    static constexpr float frontPlateScale = 0.4f;

    static const std::vector<KnobPlacement>& getKnobPlacements();

private:
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexCtrlPanel)
};
