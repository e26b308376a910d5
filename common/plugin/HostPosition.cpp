#include "common/plugin/HostPosition.h"

#include "bus/SharedAudioBusConnection.h"

namespace kestrova::common
{
namespace
{
// A VST3 host's process context arrives through the wrapper as these flags and optional values;
// a context without any of them (or none at all, which the wrapper turns into zeros) says
// nothing about whether the transport runs.
bool describesTransport (const juce::AudioPlayHead::PositionInfo& p) noexcept
{
    return p.getIsPlaying() || p.getIsRecording() || p.getIsLooping() || p.getBpm().hasValue()
           || p.getTimeSignature().hasValue() || p.getPpqPosition().hasValue()
           || p.getPpqPositionOfLastBarStart().hasValue() || p.getLoopPoints().hasValue()
           || p.getFrameRate().hasValue() || p.getHostTimeNs().hasValue();
}
} // namespace

HostTransport readHostTransport (juce::AudioPlayHead* playHead, double sampleRate) noexcept
{
    if (playHead == nullptr)
        return { bus::kUnknownPosition, true };
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return { bus::kUnknownPosition, true };

    std::optional<int64_t> samples;
    std::optional<double> seconds;
    if (const auto s = position->getTimeInSamples())
        samples = *s;
    if (const auto t = position->getTimeInSeconds())
        seconds = *t;

    const bool playing = position->getIsPlaying() || position->getIsRecording() || ! describesTransport (*position);
    return { bus::hostPositionFrom (samples, seconds, sampleRate), playing };
}
} // namespace kestrova::common
