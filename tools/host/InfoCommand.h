#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::host
{
// `info BUNDLE`: loads the bundle and prints its identity, buses, parameters and latency as JSON.
int runInfoCommand (const juce::StringArray& args);
} // namespace kestrova::host
