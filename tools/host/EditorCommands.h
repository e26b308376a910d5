#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::host
{
// `snapshot BUNDLE.vst3 OUT.png [--settle-ms N]`: opens the bundle's editor through the VST3
// wrapper in a window of its own, lets it paint and writes the window's pixels as a PNG. Needs an
// X display (scripts/with-display.sh gives a private one).
int runSnapshotCommand (const juce::StringArray& args);

// `editor-cycles BUNDLE.vst3 [--cycles N] [--open-ms N]`: plays audio through the plug-in on a
// thread of its own, paced like a real device, while the message thread opens and closes its
// editor N times; prints a JSON report (blocks played, samples that were no finite number,
// resident memory after the first cycles and at the end, and what the bundle's code did inside its
// process calls: heap calls, mutex locks). Fails (1) when an editor did not open or the audio
// thread allocated or locked (beyond the wrapper's own callback lock). Needs an X display.
int runEditorCyclesCommand (const juce::StringArray& args);
} // namespace kestrova::host
