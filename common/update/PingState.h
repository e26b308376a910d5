#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kestrova::common
{
// What the update check remembers per user and product between host processes.
struct PingState
{
    juce::String lastPingDate;  // local day of the last report, "YYYY-MM-DD"
    juce::String latestVersion; // the service's last answer
    juce::String updateUrl;

    bool operator== (const PingState&) const = default;
};

// <application data>/KestrovaDSP/usage_ping_<productId>.json; a file with an empty path when the
// application-data folder is unknown (then nothing is read or written).
juce::File getPingStateFile (const juce::File& applicationDataFolder, const juce::String& productId);

// The stored state; empty texts when the file is missing, not a regular file, too large, nested
// too deeply, no JSON or no object. Over-long values read as empty.
PingState loadPingState (const juce::File& file);

// Replaces the file whole through a hidden temporary file beside it, so that a reader never sees
// half a file. False when nothing could be written.
bool savePingState (const juce::File& file, const PingState& state);

// The file's exact bytes.
std::string serialisePingState (const PingState& state);
} // namespace kestrova::common
