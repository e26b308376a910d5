#include "tools/host/TimelinePlayHead.h"

namespace kestrova::host
{
juce::Optional<juce::AudioPlayHead::PositionInfo> TimelinePlayHead::getPosition() const
{
    if (! enabled)
        return {};

    constexpr double bpm = 120.0;
    const auto samples = position.load (std::memory_order_relaxed);
    const auto seconds = (double) samples / sampleRate;
    const auto beats = seconds * bpm / 60.0;
    PositionInfo info;
    info.setTimeInSamples (samples);
    info.setTimeInSeconds (seconds);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (beats);
    info.setPpqPositionOfLastBarStart (std::floor (beats / 4.0) * 4.0);
    info.setIsPlaying (playing.load (std::memory_order_relaxed));
    return info;
}
} // namespace kestrova::host
