#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace kestrova::common
{
// The host timeline position of the current block in samples, kUnknownPosition without a usable
// play head. Audio thread.
int64_t getHostPositionSamples (juce::AudioPlayHead* playHead, double sampleRate) noexcept;
} // namespace kestrova::common
