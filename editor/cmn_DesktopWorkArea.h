#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
// What the desktop leaves to windows, and what a window tells the desktop about itself.
// On X11 the framework reports each screen's whole area as its user area; a desktop with
// panels publishes the area they leave free as the root window's _NET_WORKAREA (one
// x, y, width, height per virtual desktop, in physical pixels).

// The part of `display` that windows may cover: where the desktop publishes a work area,
// the part of the current virtual desktop's work area that lies on the display; otherwise
// (no work area, one that misses the display, a platform other than X11) the display's
// user area.
juce::Rectangle<int> getDesktopWorkArea (const juce::Displays::Display& display);

// The work area of the display that `component` is on: the display under its window once
// it is on screen, the main display before. Empty when there is no display at all.
juce::Rectangle<int> getDesktopWorkAreaFor (const juce::Component& component);

// Tells the window manager the smallest and the largest size of a top-level window (its
// normal size hints), so that it never sizes the window outside them; the position and
// size the framework asked for stay in the hints. Nothing happens for a window without a
// native X11 window of its own. The framework rewrites the hints whenever it moves or
// sizes the window, so the owner calls this again after each move and resize.
void publishWindowSizeLimits (juce::Component& window, juce::Point<int> minimumSize, juce::Point<int> maximumSize);
} // namespace cmn
