#pragma once

// The message thread's queue, run by a test as the framework's own loop runs it (with modal loops
// off there is no public way to run the loop for a while): what a host's message thread does
// between its calls into a plug-in.

#include <juce_events/juce_events.h>

namespace juce
{
// The message loop's single step (the framework's own loop, and its plug-in message thread on
// Linux, are built from it).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestrova::test
{
// Delivers the messages waiting in the queue, and those they post in turn.
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Runs the message loop until the condition holds (or a generous time passed).
template <typename Condition>
bool runUntil (Condition condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace kestrova::test
