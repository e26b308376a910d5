#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova::common
{
// A parameter's value in its own units, snapped (a choice reads its index, a switch 0 or 1);
// 0 for a missing parameter.
float readPlainValue (const juce::RangedAudioParameter* parameter) noexcept;

// Sets a parameter to a plain value inside a change gesture, unless it is already within 0.001
// of the normalised range. Message thread.
void applyPlainValue (juce::RangedAudioParameter* parameter, float plainValue);
} // namespace kestrova::common
