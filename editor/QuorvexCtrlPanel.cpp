/*
 * Builds the product's front plate. The constructor loads the plate image and sizes the panel to
 * it at frontPlateScale. initialize walks the processor's parameters and creates a film-strip knob
 * for each one named in the placement table. Painting and layout go to the base panel, and the
 * popup menu and slider callbacks do nothing.
 */
#include "QuorvexCtrlPanel.h"

#include "cmn_ControlImageStrip.h"
#include "cmn_ParamRotaryKnob.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginUtils.h"

QuorvexCtrlPanel::QuorvexCtrlPanel (cmn::PluginEditor& e)
    : cmn::PluginControlPanel (e)
{
    setOpaque (false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    backgroundImage = cmn::PluginUtils::loadResourceImage (frontPlateResourceId);
    // For example, a plate image 2560 pixels wide gives a panel 1024 wide at scale 0.4; a null
    // image gives a 0 by 0 panel.
    setSize (juce::roundToInt ((float) backgroundImage.getWidth() * frontPlateScale),
             juce::roundToInt ((float) backgroundImage.getHeight() * frontPlateScale));
}

QuorvexCtrlPanel::~QuorvexCtrlPanel() = default;

// Built once on first call and shared by every panel; an id that matches no parameter id exactly
// gets no knob and no error.
const std::vector<QuorvexCtrlPanel::KnobPlacement>& QuorvexCtrlPanel::getKnobPlacements()
{
    // Knob places on the front plate; the big knobs carry their value below, the tone row to the right.
    static const std::vector<KnobPlacement> placements {
        { "drive",    { 0.0644783, 0.34466,  0.0855803, 0.504854 }, { 0, -14, 64, 64 } },
        { "blend",    { 0.196952,  0.436893, 0.0656506, 0.417476 }, { 0, -15, 64, 64 } },
        { "bass",     { 0.328253,  0.606796, 0.10551,   0.237864 }, { -25, 0, 64, 64 } },
        { "middle",   { 0.445487,  0.606796, 0.10551,   0.237864 }, { -25, 0, 64, 64 } },
        { "treble",   { 0.563892,  0.606796, 0.10551,   0.237864 }, { -25, 0, 64, 64 } },
        { "presence", { 0.681125,  0.606796, 0.10551,   0.237864 }, { -25, 0, 64, 64 } },
        { "level",    { 0.851114,  0.34466,  0.0855803, 0.504854 }, { 0, -14, 64, 64 } },
    };
    return placements;
}

void QuorvexCtrlPanel::paint (juce::Graphics& g)
{
    cmn::PluginControlPanel::paint (g);
}

void QuorvexCtrlPanel::resized()
{
    cmn::PluginControlPanel::resized();
}

void QuorvexCtrlPanel::initialize()
{
    auto& processor = editor.pluginProcessor;

    // Knobs are created in the processor's parameter order.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        // Only ranged parameters can drive a rotary knob; any others are skipped.
        if (ranged == nullptr)
            continue;

        for (const auto& placement : getKnobPlacements())
        {
            if (ranged->getParameterID() != placement.paramID)
                continue;

            auto* strip = new cmn::ControlImageStrip (knobStripResourceId, placement.relativeBounds, placement.frameOffset);
            auto* knob = new cmn::ParamRotaryKnob (processor, ranged, strip);
            knob->valueTextColour = juce::Colours::black;
            knob->slider->lookAndFeelChanged();

            controls.add (knob);
            addAndMakeVisible (knob);
            break;
        }
    }

    // Lays out again now that the knobs exist, since the constructor's setSize came before any
    // knob was added.
    resized();
}

void QuorvexCtrlPanel::showPopupMenu() {}

void QuorvexCtrlPanel::sliderValueChanged (juce::Slider*) {}

void QuorvexCtrlPanel::sliderDragStarted (juce::Slider*) {}

void QuorvexCtrlPanel::sliderDragEnded (juce::Slider*) {}
