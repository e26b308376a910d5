#include "common/plugin/HostPosition.h"

#include "bus/SharedAudioBusConnection.h"

namespace kestrova::common
{
int64_t getHostPositionSamples (juce::AudioPlayHead* playHead, double sampleRate) noexcept
{
    if (playHead == nullptr)
        return bus::kUnknownPosition;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return bus::kUnknownPosition;

    std::optional<int64_t> samples;
    std::optional<double> seconds;
    if (const auto s = position->getTimeInSamples())
        samples = *s;
    if (const auto t = position->getTimeInSeconds())
        seconds = *t;
    return bus::hostPositionFrom (samples, seconds, sampleRate);
}
} // namespace kestrova::common
