#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace kestrova::host
{
// The host's main thread runs JUCE's message loop (the hosted plug-ins post latency changes and
// parameter traffic to it); the command itself runs on a worker and hops onto the message thread
// for the calls that JUCE's VST3 hosting expects there (loading, parameter set-up, teardown).
int runWithMessageLoop (std::function<int()> command);

// Runs fn on the message thread and waits for it.
void callOnMessageThread (std::function<void()> fn);
} // namespace kestrova::host
