#pragma once

#include "MessageLoopSupport.h"
#include "MouseInjection.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Helpers of the side-panel, main-menu and stand-alone settings tests: pumping the message
// loop until something has happened, and mouse events delivered through a window's peer as
// the windowing system would deliver them (hit-testing, global listeners, modal blocking).
namespace menu_test
{
using quorvex_test::pumpUntil;

inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline bool slideHasEnded (juce::Component& panel)
{
    return ! juce::Desktop::getInstance().getAnimator().isAnimating (&panel);
}

using mouse_injection::nextEventTime;
using mouse_injection::pressKey;

inline void sendMouse (juce::Component& window, juce::Point<int> position, juce::ModifierKeys mods, juce::int64 time)
{
    mouse_injection::send (window, position.toFloat(), mods, time);
}

// A click at a point in the window's coordinates.
inline void click (juce::Component& window, juce::Point<int> position)
{
    const auto t = nextEventTime();
    sendMouse (window, position, {}, t);
    sendMouse (window, position, juce::ModifierKeys::leftButtonModifier, t + 1);
    sendMouse (window, position, {}, t + 2);
}

// Press at `from`, move in steps to each point of `path`, release at the last one; all in
// the window's coordinates.
inline void drag (juce::Component& window, juce::Point<int> from, std::initializer_list<juce::Point<int>> path)
{
    auto t = nextEventTime();
    sendMouse (window, from, {}, t);
    sendMouse (window, from, juce::ModifierKeys::leftButtonModifier, ++t);

    auto last = from;

    for (auto point : path)
    {
        sendMouse (window, point, juce::ModifierKeys::leftButtonModifier, t += 20);
        last = point;
    }

    sendMouse (window, last, {}, ++t);
}

// A top-level window on the desktop, for components that need a peer.
class TestWindow : public juce::Component
{
public:
    TestWindow (int width, int height)
    {
        setOpaque (true);
        setBounds (0, 0, width, height);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~TestWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// A component that counts the presses it receives.
class PressCounter : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};
} // namespace menu_test
