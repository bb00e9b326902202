/*
 * Hosts a product's parameter controls on a plate that can be dragged. resized places each control
 * from its strip's relative bounds through getControlBounds, and paint stretches the background
 * picture over the plate. A press records the plate centre on screen; a drag adds the pointer's
 * offset to it and hands the result to the editor, which stores it in the processor and moves the
 * plate. A popup-menu click or, on a touch screen, a long press held without moving calls the
 * subclass's showPopupMenu.
 */
#include "cmn_PluginControlPanel.h"

#include "cmn_PluginEditor.h"
#include "cmn_PluginUtils.h"

#include <cmath>
#include <limits>

namespace cmn
{
namespace
{
// Floor and ceiling into int, saturating at the int limits.
int floorToIntSaturated (double v)
{
    if (v <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    if (v >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    return (int) std::floor (v);
}

int ceilToIntSaturated (double v)
{
    if (v <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    if (v >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    return (int) std::ceil (v);
}
} // namespace

PluginControlPanel::PluginControlPanel (PluginEditor& e)
    : editor (e)
{
}

PluginControlPanel::~PluginControlPanel()
{
    // Stopping the long-press timer first keeps timerCallback from running while the panel is
    // being destroyed.
    stopTimer();
    controls.clear(); // last to first
}

juce::Rectangle<int> PluginControlPanel::getControlBounds (const juce::Rectangle<double>& relative, int width, int height)
{
    const auto w = (double) width;
    const auto h = (double) height;

    // Left and top are rounded down and right and bottom up, so the rectangle covers the whole
    // scaled area: (0.1, 0.2, 0.3, 0.25) at 200 x 100 gives left 20, top 20, right ceil(80) = 80,
    // bottom ceil(45) = 45, that is 20, 20, 60 x 25.
    const auto left = floorToIntSaturated (relative.getX() * w);
    const auto top = floorToIntSaturated (relative.getY() * h);
    const auto right = ceilToIntSaturated (relative.getWidth() * w + relative.getX() * w);
    const auto bottom = ceilToIntSaturated (relative.getHeight() * h + relative.getY() * h);

    return { left, top, right - left, bottom - top };
}

void PluginControlPanel::resized()
{
    for (auto* control : controls)
    {
        if (control->strip != nullptr)
            control->setBounds (getControlBounds (control->strip->relativeBounds, getWidth(), getHeight()));
        else
            control->setBounds ({});
    }
}

void PluginControlPanel::paint (juce::Graphics& g)
{
    if (! backgroundImage.isValid())
    {
        // Without a background picture the plate is filled with a plain colour.
        g.fillAll (juce::Colours::khaki);
        return;
    }

    if (g.isClipEmpty())
        return;

    const auto imageWidth = backgroundImage.getWidth();
    const auto imageHeight = backgroundImage.getHeight();

    // Stretched independently in x and y over the whole panel.
    const auto transform = imageWidth > 0 && imageHeight > 0
                               ? juce::AffineTransform::scale ((float) getWidth() / (float) imageWidth,
                                                               (float) getHeight() / (float) imageHeight)
                               : juce::AffineTransform();
    g.drawImageTransformed (backgroundImage, transform, false);
}

void PluginControlPanel::mouseMove (const juce::MouseEvent&) {}

void PluginControlPanel::mouseExit (const juce::MouseEvent&) {}

void PluginControlPanel::mouseDown (const juce::MouseEvent& e)
{
    // The centre in screen coordinates, so that the drag offset keeps applying correctly while the
    // plate itself moves.
    dragAnchor = localPointToGlobal (juce::Point<int> (getWidth() / 2, getHeight() / 2));
    toFront (true);

    if (PluginUtils::isOnTouchDevice())
    {
        startTimer (longPressMs);
        // On touch the context menu only comes from the long-press timer, not from the press.
        return;
    }

    if (e.mods.isPopupMenu())
        showPopupMenu();
}

void PluginControlPanel::mouseDrag (const juce::MouseEvent& e)
{
    // Moving six pixels or more cancels the pending long press.
    if (PluginUtils::isOnTouchDevice() && e.getDistanceFromDragStart() >= longPressMoveLimit)
        stopTimer();

    if (e.mods.isPopupMenu())
        return;

    const auto newCentre = dragAnchor + e.getOffsetFromDragStart();
    editor.pluginProcessor.setControlPanelPosition (editor.getControlPanelPosition (newCentre));
    editor.updateControlPanelPosition();
}

void PluginControlPanel::mouseUp (const juce::MouseEvent&)
{
    if (! PluginUtils::isOnTouchDevice())
        return;

    stopTimer();
    juce::Timer::callAfterDelay (menuDismissDelayMs, [] { juce::PopupMenu::dismissAllActiveMenus(); });
}

void PluginControlPanel::timerCallback()
{
    // One-shot: the timer is stopped first, so a single long press opens the menu only once.
    stopTimer();
    showPopupMenu();
}
} // namespace cmn
