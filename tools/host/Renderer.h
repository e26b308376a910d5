#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::host
{
// `render SCENARIO.json`: renders the scenario's tracks through their plug-in chains on one
// timeline and writes outputs, mix, plot and a JSON report (stdout, or --report FILE).
int runRenderCommand (const juce::StringArray& args);
} // namespace kestrova::host
