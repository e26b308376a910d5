#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace kestrova::host
{
// Writes 32-bit float WAV so that tests read back exactly what the plug-ins produced.
juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

// Reads a WAV (any format JUCE's basic formats read), mixes or duplicates it to numChannels,
// resamples it to sampleRate and pads or cuts it to numSamples. Throws std::runtime_error.
juce::AudioBuffer<float> readWavResampled (const juce::File& file, int numChannels, int numSamples, double sampleRate);

// Length of an audio file in samples at the given rate; 0 when it cannot be read.
juce::int64 readWavInfo (const juce::File& file, double sampleRate);
} // namespace kestrova::host
