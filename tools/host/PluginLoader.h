#pragma once

#include "tools/host/HeapCalls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace kestrova::host
{
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Finds the first plug-in class of a VST3 bundle. JUCE's scan creates (and drops) one instance to
// learn its buses. Must run on the message thread. A missing path, a folder that is not a bundle,
// a binary that does not load or a factory without an audio effect all come back as a failed
// Result with a readable message; nothing is thrown.
juce::Result scanVst3Bundle (const juce::File& bundle, juce::PluginDescription& out);

// Scans each bundle in a child process of our own (`kestrova_host describe`) under a private
// KESTROVA_SHM_PREFIX, all at once, as a host whose plug-in list is already known: the instance a
// scan creates must never meet the render's plug-ins (it would draw a number from their shared
// counters). Call from a worker thread; `out` follows the order of `bundles`.
juce::Result scanVst3BundlesOutOfProcess (const std::vector<juce::File>& bundles, std::vector<juce::PluginDescription>& out);

// `describe BUNDLE.vst3 [--shm-prefix P]`: prints the bundle's plug-in description as XML.
int runDescribeCommand (const juce::StringArray& args);

// Creates an instance of a scanned plug-in. Must run on the message thread.
juce::Result createVst3Instance (const juce::PluginDescription& description, double sampleRate, int blockSize,
                                 LoadedPlugin& out);

// scanVst3Bundle and createVst3Instance in one (the scan's instance lives in this process).
juce::Result loadVst3Bundle (const juce::File& bundle, double sampleRate, int blockSize, LoadedPlugin& out);

// A plug-in reports a new latency from its own message thread, and JUCE's host side takes it on
// the host's message thread; both hops are asynchronous. Call from a worker thread after preparing:
// returns once the latencies have stayed the same for 100 ms (at most 2 s).
void waitForLatencyReports (const std::vector<juce::AudioPluginInstance*>& plugins);

// Where the plug-in's bundle lies in memory, for counting what its code does.
LoadedModule bundleCodeOf (juce::AudioPluginInstance& plugin);

// The heap calls a bundle's code made, as a report's JSON object ("allocations", "frees").
juce::var heapCallsReport (const HeapCalls& calls);

// The .vst3 bundle folder that holds a plug-in binary (Contents/<arch>/Name.so), or the path
// itself when it is not inside one.
juce::File bundleForPath (const juce::File& path);
} // namespace kestrova::host
