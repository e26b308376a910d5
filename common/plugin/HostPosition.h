#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace kestrova::common
{
// What a block learns from the host's play head, read once at the start of the block.
struct HostTransport
{
    // The host timeline position of the block in samples, kUnknownPosition without a usable play head.
    int64_t positionSamples;
    // Whether the block counts as played: the play head says the transport plays (or records),
    // or the host says nothing about its transport at all (no play head, no position, or a
    // position that carries none of the flags and musical facts a transport comes with). Hosts
    // keep calling process while their transport is stopped, so a block alone does not mean
    // that audio plays; one that tells us nothing is taken as playing, as if every block were.
    bool playing;
};

// Audio thread.
HostTransport readHostTransport (juce::AudioPlayHead* playHead, double sampleRate) noexcept;
} // namespace kestrova::common
