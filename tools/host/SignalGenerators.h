#pragma once

#include "tools/host/Scenario.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrova::host
{
// Renders a whole track input: numChannels x numSamples at the sample rate. Generated signals
// are deterministic for a given seed; a WAV is read (and resampled when its rate differs).
// Throws std::runtime_error when a WAV cannot be read.
juce::AudioBuffer<float> renderSignal (const SignalSpec& spec, int numChannels, int numSamples, double sampleRate);

// Length in samples of a WAV at the given rate, for scenarios without a set length; 0 when unreadable.
juce::int64 wavLengthAt (const juce::File& file, double sampleRate);
} // namespace kestrova::host
