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
    // Whether the block counts as played: it is part of an offline render, the play head says the
    // transport plays (or records), or the host says nothing about its transport at all (no play
    // head, no position, or a position with nothing but its place and a running clock: none of
    // the flags and musical facts a transport comes with). Hosts keep calling process while their
    // transport is stopped, so a block alone does not mean that audio plays; one that tells us
    // nothing is taken as playing, as if every block were.
    bool playing;
};

// Audio thread. `offline`: the host processes faster or slower than real time (a render).
HostTransport readHostTransport (juce::AudioPlayHead* playHead, double sampleRate, bool offline) noexcept;

// Audio thread: the processor's play head, sample rate and processing mode.
HostTransport readHostTransport (const juce::AudioProcessor& processor) noexcept;
} // namespace kestrova::common
