#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::host
{
// `state BUNDLE STATE_FILE... [--sample-rate SR] [--block N] [--blocks N] [--long-block N]`: loads
// the bundle once and, for each file in turn, hands its bytes to the plug-in as its saved state
// (exactly as a host restoring a project does), plays `blocks` blocks of a -6 dBFS sine through it
// and reports, as JSON, whether every output sample was finite, the output's peak and every
// parameter as the host now sees it (parameterValues). With --long-block, one block of N samples,
// more than the plug-in was prepared for, is played at the end ("longBlock").
int runStateCommand (const juce::StringArray& args);
} // namespace kestrova::host
