#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// Tests wait for a condition, never for a fixed time: a loaded machine stalls for longer
// than any fixed wait, and a timer may fire early by up to its thread's last wait.
namespace quorvex_test
{
// How many times longer than a Release build this build's tests may wait for anything:
// sanitizer builds run several times slower and define it (see the build flags).
#ifndef QUORVEX_TEST_DEADLINE_SCALE
 #define QUORVEX_TEST_DEADLINE_SCALE 1
#endif
constexpr int deadlineScale = QUORVEX_TEST_DEADLINE_SCALE;
static_assert (deadlineScale >= 1, "a deadline never shrinks");

// A deadline that a Release build meets many times over, as this build waits it. Every
// deadline of the tests goes through here, this file's own included.
constexpr int scaledDeadlineMs (int releaseBuildMs) { return releaseBuildMs * deadlineScale; }

// The one deadline every waiting test uses unless it measures a deadline of its own.
constexpr int generousDeadlineMs = scaledDeadlineMs (20000);

// Runs the message loop until `done` holds or `timeoutMs` has passed; returns `done()`.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = generousDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return done();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

// Runs the message loop until every call posted to it before this one has run. The loop is
// first in, first out, so a marker posted now runs after them; what they post in turn may
// still be queued behind the marker.
inline bool runPostedCalls (int timeoutMs = generousDeadlineMs)
{
    auto markerRan = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([markerRan] { *markerRan = true; });
    return pumpUntil ([markerRan] { return markerRan->load(); }, timeoutMs);
}
} // namespace quorvex_test
