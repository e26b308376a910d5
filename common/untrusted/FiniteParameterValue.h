#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace kestrova::common
{
// A parameter's value as the processors read it. A host can automate a parameter to NaN (JUCE's
// VST3 wrapper hands the value to setValue as it comes); that reads as the parameter's default, so
// nothing downstream ever sees it. Every other value is the parameter's own, clamped as before.
inline float finiteNormalisedValue (const juce::AudioProcessorParameter& parameter) noexcept
{
    const auto value = parameter.getValue();
    return std::isfinite (value) ? value : parameter.getDefaultValue();
}

// The value in the parameter's own units (a choice's index, a switch's 0 or 1).
inline float finitePlainValue (const juce::RangedAudioParameter& parameter) noexcept
{
    return parameter.convertFrom0to1 (finiteNormalisedValue (parameter));
}

// A switch is on from 0.5.
inline bool finiteSwitchValue (const juce::RangedAudioParameter& parameter) noexcept
{
    return finitePlainValue (parameter) >= 0.5f;
}
} // namespace kestrova::common
