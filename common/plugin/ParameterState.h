#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova::common
{
// Writes a copy of a parameter tree as the saved state of a processor: the framework's binary
// XML block, with one "PARAM" element per parameter in the order of the layout. JUCE 7's tree
// keeps those children in ID order, so the copy is reordered first; children that belong to no
// parameter of the layout stay behind them.
void writeParameterState (juce::ValueTree state, const juce::Array<juce::AudioProcessorParameter*>& layout,
                          juce::MemoryBlock& destination);
} // namespace kestrova::common
