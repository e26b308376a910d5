#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace kestrova::host
{
// The shared host timeline: every track's plug-ins see the same position for the same block, with
// the transport's state and the musical facts a DAW sends along (120 bpm in 4/4), so that a stopped
// transport reaches a VST3 plug-in as stopped. With the timeline off it reports no position at all
// (a host that has none, and says nothing about its transport).
class TimelinePlayHead : public juce::AudioPlayHead
{
public:
    TimelinePlayHead (double sampleRate, bool enabled) : sampleRate (sampleRate), enabled (enabled) {}

    void setPosition (juce::int64 samples) noexcept { position.store (samples, std::memory_order_relaxed); }
    void setPlaying (bool isPlaying) noexcept { playing.store (isPlaying, std::memory_order_relaxed); }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate;
    bool enabled;
    std::atomic<juce::int64> position { 0 };
    std::atomic<bool> playing { true };
};
} // namespace kestrova::host
