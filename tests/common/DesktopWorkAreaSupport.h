#pragma once

#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

// A desktop's work area published on an X display as a desktop's panels publish it: the
// root window's _NET_WORKAREA (x, y, width, height per virtual desktop) and, when given,
// _NET_CURRENT_DESKTOP; nothing is published for an empty list. Both are removed again when the object goes.
//
// An X server without -noreset resets itself, root properties included, once its last
// client has left: the connection passed in (or, in a GUI test process, the framework's own)
// must stay open for as long as the work area is needed.
namespace quorvex_test
{
// A connection of the test's own to an X display (the test process's own when no name is
// given), through which it publishes work areas or looks at windows; `display` is null when
// the display could not be opened.
class DisplayConnection
{
public:
    explicit DisplayConnection (const juce::String& name = {})
        : display (XOpenDisplay (name.isEmpty() ? nullptr : name.toRawUTF8()))
    {
    }

    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    ::Display* const display; // the X11 connection, not a display of the desktop's list

private:
    DisplayConnection (const DisplayConnection&) = delete;
    DisplayConnection& operator= (const DisplayConnection&) = delete;
};

class ScopedWorkArea
{
public:
    ScopedWorkArea (Display* connection, const std::vector<juce::Rectangle<int>>& perDesktop, int currentDesktop = -1)
        : display (connection)
    {
        std::vector<long> cardinals;

        for (const auto& area : perDesktop)
            cardinals.insert (cardinals.end(), { area.getX(), area.getY(), area.getWidth(), area.getHeight() });

        if (! cardinals.empty())
            set ("_NET_WORKAREA", cardinals);

        if (currentDesktop >= 0)
            set ("_NET_CURRENT_DESKTOP", { currentDesktop });
    }

    ~ScopedWorkArea()
    {
        for (const auto* name : { "_NET_WORKAREA", "_NET_CURRENT_DESKTOP" })
            XDeleteProperty (display, DefaultRootWindow (display), XInternAtom (display, name, False));

        XSync (display, False);
    }

    // Sets a root property of 32-bit cardinals (Xlib takes them as longs).
    void set (const char* name, const std::vector<long>& cardinals)
    {
        XChangeProperty (display, DefaultRootWindow (display), XInternAtom (display, name, False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (cardinals.data()), (int) cardinals.size());
        XSync (display, False);
    }

private:
    Display* display;

    ScopedWorkArea (const ScopedWorkArea&) = delete;
    ScopedWorkArea& operator= (const ScopedWorkArea&) = delete;
};
} // namespace quorvex_test
