/*
 * Builds each plug-in's position from the shared atomic sample count. none gives no position, and
 * clock gives samples, seconds and a steady-clock host time. transport adds a fixed 120 bpm 4/4
 * grid and the playing flag.
 */
#include "tools/host/TimelinePlayHead.h"

#include <chrono>

namespace kestrova::host
{
juce::Optional<juce::AudioPlayHead::PositionInfo> TimelinePlayHead::getPosition() const
{
    if (kind == PlayHeadKind::none)
        return {};

    constexpr double bpm = 120.0;
    const auto samples = position.load (std::memory_order_relaxed);
    const auto seconds = (double) samples / sampleRate;
    PositionInfo info;
    info.setTimeInSamples (samples);
    info.setTimeInSeconds (seconds);

    if (kind == PlayHeadKind::clock)
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        info.setHostTimeNs ((juce::uint64) std::chrono::duration_cast<std::chrono::nanoseconds> (now).count());
        return info;
    }

    const auto beats = seconds * bpm / 60.0;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (beats);
    // Bars are four beats long: at 5 s, beats = 10, so the last bar started at beat 8.
    info.setPpqPositionOfLastBarStart (std::floor (beats / 4.0) * 4.0);
    info.setIsPlaying (playing.load (std::memory_order_relaxed));
    return info;
}
} // namespace kestrova::host
