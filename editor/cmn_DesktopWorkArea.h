#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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

// Keeps the window manager told the smallest and the largest size of a top-level window (its
// normal size hints) for as long as the object lives, so that no window manager sizes the
// window outside them; the position and size the framework wrote stay in the hints.
// The framework writes the hints anew, with the position and size only, whenever it places
// its native window: on each move and resize of its own and at the first paint after it has
// released its drawing buffer (3 s without a paint), so a few seconds after the window opens
// at the latest. A connection of the object's own to the X server sees each write of the
// hints (their PropertyNotify) and the limits are added back at once, through the framework's
// own connection, which orders them after every write of the framework's. Nothing happens
// for a window without a native X11 window of its own.
class WindowSizeLimits
{
public:
    explicit WindowSizeLimits (juce::Component& window);
    ~WindowSizeLimits();

    // Sets the limits, in the window's logical pixels, and tells them to the window manager.
    // The owner calls it again when the window has a new native window.
    void set (juce::Point<int> minimumSize, juce::Point<int> maximumSize);

private:
    class HintsWatch;

    // Adds the limits to the current native window's hints unless they hold them already.
    void tell();

    juce::Component& window;
    juce::Point<int> minimum, maximum;
    std::unique_ptr<HintsWatch> watch;

    JUCE_DECLARE_NON_COPYABLE (WindowSizeLimits)
};
} // namespace cmn
