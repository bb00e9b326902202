#pragma once

#include "MessageLoopSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse and key events delivered through a desktop window's peer, as the windowing system
// would: hit-testing, modal blocking and focus all take their real paths.
namespace mouse_injection
{
inline juce::int64 nextEventTime()
{
    // Events far enough apart that no two presses count as a double click.
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 1000;
    return time;
}

inline void send (juce::Component& top, juce::Point<float> position, juce::ModifierKeys mods, juce::int64 time)
{
    auto* peer = top.getPeer();
    jassert (peer != nullptr);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

inline juce::Point<float> toTop (juce::Component& top, juce::Component& target, juce::Point<int> local)
{
    return top.getLocalPoint (&target, local).toFloat();
}

// Press and release at a point given in target's coordinates.
inline void click (juce::Component& top, juce::Component& target, juce::Point<int> local)
{
    const auto pos = toTop (top, target, local);
    const auto t = nextEventTime();
    send (top, pos, {}, t);
    send (top, pos, juce::ModifierKeys::leftButtonModifier, t + 1);
    send (top, pos, {}, t + 2);
}

inline void doubleClick (juce::Component& top, juce::Component& target, juce::Point<int> local)
{
    const auto pos = toTop (top, target, local);
    const auto t = nextEventTime();
    send (top, pos, {}, t);
    send (top, pos, juce::ModifierKeys::leftButtonModifier, t + 1);
    send (top, pos, {}, t + 2);
    send (top, pos, juce::ModifierKeys::leftButtonModifier, t + 50);
    send (top, pos, {}, t + 51);
}

// Press at from, move in a few steps to to, release there (both in target's coordinates).
inline void drag (juce::Component& top, juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    const auto start = toTop (top, target, from);
    const auto end = toTop (top, target, to);
    auto t = nextEventTime();
    send (top, start, {}, t);
    send (top, start, juce::ModifierKeys::leftButtonModifier, ++t);

    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
        send (top, start + (end - start) * ((float) i / steps), juce::ModifierKeys::leftButtonModifier, t += 20);

    send (top, end, {}, ++t);
}

// Makes `top`'s window the one with the keyboard focus on this test's own display, as a click
// on it under a window manager would, and waits until the display says so: a window that is
// not mapped yet cannot take it. False when it never gets it.
inline bool activateWindow (juce::Component& top)
{
    auto* peer = top.getPeer();
    jassert (peer != nullptr);
    return quorvex_test::pumpUntil ([peer]
    {
        if (! peer->isFocused())
            peer->grabFocus();

        return peer->isFocused();
    });
}

inline bool pressKey (juce::Component& top, const juce::KeyPress& key)
{
    auto* peer = top.getPeer();
    jassert (peer != nullptr);
    return peer->handleKeyPress (key);
}
} // namespace mouse_injection
