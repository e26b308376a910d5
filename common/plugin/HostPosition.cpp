#include "common/plugin/HostPosition.h"

#include "bus/SharedAudioBusConnection.h"

namespace kestrova::common
{
namespace
{
// A VST3 host's process context arrives through the wrapper as these flags and optional values;
// a context without any of them (or none at all, which the wrapper turns into zeros) says
// nothing about whether the transport runs. The host's time and a frame rate come with a running
// clock, which live hosts without a transport pass too, so they say nothing of it either.
bool describesTransport (const juce::AudioPlayHead::PositionInfo& p) noexcept
{
    return p.getIsPlaying() || p.getIsRecording() || p.getIsLooping() || p.getBpm().hasValue()
           || p.getTimeSignature().hasValue() || p.getPpqPosition().hasValue()
           || p.getPpqPositionOfLastBarStart().hasValue() || p.getLoopPoints().hasValue();
}
} // namespace

HostTransport readHostTransport (juce::AudioPlayHead* playHead, double sampleRate, bool offline) noexcept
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

    // An offline block is a render, whatever the play head says of the transport: nothing that
    // waits for a stop may happen in the middle of it.
    const bool playing = offline || position->getIsPlaying() || position->getIsRecording() || ! describesTransport (*position);
    return { bus::hostPositionFrom (samples, seconds, sampleRate), playing };
}

HostTransport readHostTransport (const juce::AudioProcessor& processor) noexcept
{
    return readHostTransport (processor.getPlayHead(), processor.getSampleRate(), processor.isNonRealtime());
}
} // namespace kestrova::common
