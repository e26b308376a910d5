#pragma once

#include <juce_graphics/juce_graphics.h>

// The four windows' backgrounds, drawn in editor pixels: the product name, panels grouping the
// controls and, where the window has no caption components, a caption for every control, all
// placed from the editors' layout tables.

namespace kestrova::artwork
{

void drawReceiverEditionBackground (juce::Graphics& g);
void drawSendEditionBackground (juce::Graphics& g);
void drawReceiverBackground (juce::Graphics& g);
void drawSendBackground (juce::Graphics& g);

} // namespace kestrova::artwork
