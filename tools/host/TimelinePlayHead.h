#pragma once

#include "tools/host/Scenario.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace kestrova::host
{
// The shared host timeline: every track's plug-ins see the same position for the same block. With
// a transport, a stopped one reaches a VST3 plug-in as stopped.
class TimelinePlayHead : public juce::AudioPlayHead
{
public:
    TimelinePlayHead (double sampleRate, PlayHeadKind kind) : sampleRate (sampleRate), kind (kind) {}

    void setPosition (juce::int64 samples) noexcept { position.store (samples, std::memory_order_relaxed); }
    void setPlaying (bool isPlaying) noexcept { playing.store (isPlaying, std::memory_order_relaxed); }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate;
    PlayHeadKind kind;
    std::atomic<juce::int64> position { 0 };
    std::atomic<bool> playing { true };
};
} // namespace kestrova::host
