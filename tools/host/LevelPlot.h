#pragma once

#include "tools/host/Scenario.h"
#include "tools/host/TrackAnalysis.h"

namespace kestrova::host
{
// Draws one panel per series (level or gain in dB over time) into a PNG with JUCE's software
// renderer; no display is needed.
juce::Result drawLevelPlot (const PlotSpec& spec, const std::vector<RenderedTrack>& tracks, double sampleRate);
} // namespace kestrova::host
