#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace cmn
{
// Keeps the keyboard focus inside a component that lies over the rest of its window, such as
// a slide-in panel or a modal dialog. Tab and Shift+Tab go round the focusable components the
// overlay holds, in the framework's order, and wrap at the ends; when it holds none, the focus
// stays where it is. Nothing behind the overlay is ever reached.
//
// The framework's own traversal walks every focusable component of the window. The overlay
// makes itself a keyboard focus container (so that the window's order passes over it as one
// stop) and returns this traverser from createKeyboardFocusTraverser(), which also serves the
// focus when it sits on the overlay itself.
class OverlayFocusTraverser : public juce::ComponentTraverser
{
public:
    explicit OverlayFocusTraverser (juce::Component& overlay);

    // Makes `overlay` a keyboard focus container; its constructor calls this.
    static void keepFocusInside (juce::Component& overlay);

    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

private:
    juce::Component* step (juce::Component* current, bool forwards);

    juce::Component& overlay;
};
} // namespace cmn
