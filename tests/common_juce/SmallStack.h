#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kestrova::testing
{
// Runs fn to its end on a thread with a 512 KiB stack, as some hosts give their worker threads: a
// parser that recurses too deeply crashes the test there instead of passing on the main thread's
// larger stack.
inline void runOnSmallStack (std::function<void()> fn)
{
    struct Runner : juce::Thread
    {
        explicit Runner (std::function<void()> f) : juce::Thread ("small stack", 512 * 1024), fn (std::move (f)) {}
        void run() override { fn(); }
        std::function<void()> fn;
    };

    Runner runner (std::move (fn));
    runner.startThread();
    runner.waitForThreadToExit (-1);
}
} // namespace kestrova::testing
