#include "tools/host/TimelinePlayHead.h"

namespace kestrova::host
{
juce::Optional<juce::AudioPlayHead::PositionInfo> TimelinePlayHead::getPosition() const
{
    if (! enabled)
        return {};

    PositionInfo info;
    info.setTimeInSamples (position);
    info.setTimeInSeconds ((double) position / sampleRate);
    info.setIsPlaying (playing);
    return info;
}
} // namespace kestrova::host
