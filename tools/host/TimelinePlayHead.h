#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrova::host
{
// The shared host timeline: every track's plug-ins see the same position for the same block.
// With the timeline off it reports no position at all (a host that is stopped or has none).
class TimelinePlayHead : public juce::AudioPlayHead
{
public:
    TimelinePlayHead (double sampleRate, bool enabled) : sampleRate (sampleRate), enabled (enabled) {}

    void setPosition (juce::int64 samples) noexcept { position = samples; }
    void setPlaying (bool isPlaying) noexcept { playing = isPlaying; }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate;
    bool enabled;
    juce::int64 position = 0;
    bool playing = true;
};
} // namespace kestrova::host
