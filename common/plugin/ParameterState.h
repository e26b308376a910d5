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

// The parameter tree a saved state's XML restores. A "value" that does not read as a finite number
// ("nan", "inf", 1e999) is left out, so that its parameter gets what a state without that value
// gives (the framework then takes the parameter's default); every other value is kept as it stands.
juce::ValueTree readParameterState (const juce::XmlElement& xml);
} // namespace kestrova::common
