#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// Tests wait for a condition, never for a fixed time: a loaded machine stalls for longer
// than any fixed wait, and a timer may fire early by up to its thread's last wait.
namespace quorvex_test
{
// The one deadline every waiting test uses unless it measures a deadline of its own.
constexpr int generousDeadlineMs = 20000;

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
