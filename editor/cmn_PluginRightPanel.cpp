/*
 * Builds a plain right-hand panel whose shared side-panel close button only hides the panel, not
 * deleting it. The button is placed again at the top right on every resize.
 */
#include "cmn_PluginRightPanel.h"

#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginSidePanel.h"

namespace cmn
{
namespace
{
constexpr int panelSize = 250;
constexpr int closeButtonSize = 26;
constexpr int closeButtonEdgeIndent = 7;
constexpr int closeButtonRightInset = 28;
constexpr int closeButtonTop = 2;
} // namespace

PluginRightPanel::PluginRightPanel (PluginEditor&)
{
    setOpaque (true);

    closeButton = PluginSidePanel::createCloseButton();
    closeButton->onClick = [this] { setVisible (false); };
    addAndMakeVisible (*closeButton);

    setSize (panelSize, panelSize);
}

PluginRightPanel::~PluginRightPanel() = default;

void PluginRightPanel::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().panelColour);
}

void PluginRightPanel::resized()
{
    closeButton->setEdgeIndent (closeButtonEdgeIndent);
    // The button is placed from the right edge: a 250 px panel puts the 26 px button at x 222, y
    // 2, with its icon 7 px inside.
    closeButton->setBounds (getWidth() - closeButtonRightInset, closeButtonTop, closeButtonSize, closeButtonSize);
}
} // namespace cmn
