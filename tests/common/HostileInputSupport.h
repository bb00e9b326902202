#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace quorvex_test
{
// The text repeated, built outside juce::String, whose appends each measure the whole text so far.
inline juce::String repeated (const juce::String& text, int times)
{
    std::string result;
    result.reserve (text.getNumBytesAsUTF8() * (size_t) times);

    for (int i = 0; i < times; ++i)
        result += text.toRawUTF8();

    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

// Secondary threads get 512 KiB of stack on some systems, and hosts may restore state or
// open the editor on such a thread. Running a reader here shows that a bound in the reader,
// not the size of the main thread's stack, keeps deep input from overflowing it.
inline constexpr size_t smallThreadStackBytes = 512 * 1024;

// False when the thread could not be started (the work has not run then).
[[nodiscard]] inline bool runOnSmallStack (std::function<void()> work)
{
    struct Runner : juce::Thread
    {
        explicit Runner (std::function<void()> w) : juce::Thread ("small stack", smallThreadStackBytes), work (std::move (w)) {}
        void run() override { work(); }
        std::function<void()> work;
    };

    Runner runner (std::move (work));
    if (! runner.startThread())
        return false;

    runner.waitForThreadToExit (-1);
    return true;
}
} // namespace quorvex_test
