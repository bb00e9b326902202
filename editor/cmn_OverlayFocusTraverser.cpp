#include "cmn_OverlayFocusTraverser.h"

#include <algorithm>

namespace cmn
{
OverlayFocusTraverser::OverlayFocusTraverser (juce::Component& overlayToUse)
    : overlay (overlayToUse)
{
}

void OverlayFocusTraverser::keepFocusInside (juce::Component& overlay)
{
    overlay.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

juce::Component* OverlayFocusTraverser::getDefaultComponent (juce::Component* parentComponent)
{
    return juce::KeyboardFocusTraverser().getDefaultComponent (parentComponent);
}

std::vector<juce::Component*> OverlayFocusTraverser::getAllComponents (juce::Component* parentComponent)
{
    return juce::KeyboardFocusTraverser().getAllComponents (parentComponent);
}

juce::Component* OverlayFocusTraverser::getNextComponent (juce::Component* current)
{
    return step (current, true);
}

juce::Component* OverlayFocusTraverser::getPreviousComponent (juce::Component* current)
{
    return step (current, false);
}

juce::Component* OverlayFocusTraverser::step (juce::Component* current, bool forwards)
{
    const auto focusable = getAllComponents (&overlay);

    // Never no answer: the framework would then carry on in the window behind the overlay.
    // With nothing to go to the focus stays; from the overlay itself it goes to an end.
    if (focusable.empty())
        return current != nullptr ? current : &overlay;

    const auto found = std::find (focusable.begin(), focusable.end(), current);

    if (found == focusable.end())
        return forwards ? focusable.front() : focusable.back();

    if (forwards)
        return std::next (found) != focusable.end() ? *std::next (found) : focusable.front();

    return found != focusable.begin() ? *std::prev (found) : focusable.back();
}
} // namespace cmn
