#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::host
{
// `info BUNDLE`: loads the bundle and prints its identity, buses, parameters and latency as JSON.
int runInfoCommand (const juce::StringArray& args);

// VST3 parameter IDs of JUCE plug-ins are the hash of the string ID (top bit cleared); the host
// uses it to find a parameter by the ID the plug-in declares.
juce::String vst3ParamIdFor (const juce::String& stringId);
} // namespace kestrova::host
