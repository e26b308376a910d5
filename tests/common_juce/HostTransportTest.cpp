// Which blocks count as played: what the play head says, what a host that says nothing about its
// transport is taken to mean, and an offline render.
#include "bus/SharedAudioBusConnection.h"
#include "common/plugin/HostPosition.h"

#include <gtest/gtest.h>

#include <functional>

using kestrova::common::readHostTransport;

namespace
{
// Hands back one fixed position, or none when given an empty Optional, so each case controls
// exactly which fields the host reported.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    explicit FixedPlayHead (juce::Optional<PositionInfo> p) : position (std::move (p)) {}
    juce::Optional<PositionInfo> getPosition() const override { return position; }

private:
    juce::Optional<PositionInfo> position;
};

using Info = juce::AudioPlayHead::PositionInfo;

// Sets only the sample time and lets more add fields; with no more, the position says nothing
// about the transport.
Info at (int64_t samples, std::function<void (Info&)> more = {})
{
    Info info;
    info.setTimeInSamples (samples);
    if (more)
        more (info);
    return info;
}
} // namespace

TEST (HostTransport, PlayingIsWhatThePlayHeadSaysOrAnythingWhenItSaysNothing)
{
    struct Case
    {
        const char* what;
        Info info;
        bool offline;
        bool playing;
    };
    // Tempo, time signature, musical position and an explicit stop: a transport that says it is
    // stopped.
    const auto stoppedDaw = [] (Info& i)
    {
        i.setBpm (120.0);
        i.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        i.setPpqPosition (2.0);
        i.setIsPlaying (false);
    };
    // Time in seconds, host time and frame rate: a clock with no transport fields.
    const auto clock = [] (Info& i)
    {
        i.setTimeInSeconds (0.01);
        i.setHostTimeNs (123456789u);
        i.setFrameRate (juce::AudioPlayHead::fps25);
    };
    // Any transport field (tempo, time signature, musical position, bar start, loop points,
    // looping) without playing or recording means stopped; a position alone, or with only clock
    // fields, counts as playing; every offline case counts as playing, even with the transport
    // stopped.
    const Case cases[] = {
        { "only a position: no word on the transport", at (480), false, true },
        { "playing", at (480, [] (Info& i) { i.setIsPlaying (true); }), false, true },
        { "recording", at (480, [] (Info& i) { i.setIsRecording (true); }), false, true },
        { "stopped, with a tempo", at (480, [] (Info& i) { i.setBpm (120.0); }), false, false },
        { "stopped, with a time signature", at (480, [] (Info& i) { i.setTimeSignature (juce::AudioPlayHead::TimeSignature {}); }), false, false },
        { "stopped, with a musical position", at (480, [] (Info& i) { i.setPpqPosition (2.0); }), false, false },
        { "stopped, with a bar start", at (480, [] (Info& i) { i.setPpqPositionOfLastBarStart (0.0); }), false, false },
        { "stopped, with loop points", at (480, [] (Info& i) { i.setLoopPoints (juce::AudioPlayHead::LoopPoints {}); }), false, false },
        { "stopped, looping", at (480, [] (Info& i) { i.setIsLooping (true); }), false, false },
        { "a frame rate: a clock, no transport", at (480, [] (Info& i) { i.setFrameRate (juce::AudioPlayHead::fps25); }), false, true },
        { "the host's time: a clock, no transport", at (480, [] (Info& i) { i.setHostTimeNs (1000u); }), false, true },
        { "a live host's clock and nothing else", at (480, clock), false, true },
        { "a clock beside a stopped transport", at (480, [&] (Info& i) { clock (i); stoppedDaw (i); }), false, false },
        { "playing, with everything", at (480, [] (Info& i) { i.setBpm (90.0); i.setPpqPosition (1.0); i.setIsPlaying (true); }), false, true },
        { "offline, the transport stopped: a render", at (480, stoppedDaw), true, true },
        { "offline, playing", at (480, [] (Info& i) { i.setBpm (90.0); i.setIsPlaying (true); }), true, true },
        { "offline, only a position", at (480), true, true },
    };

    for (const auto& c : cases)
    {
        FixedPlayHead head (c.info);
        // The sample position comes straight from the time in samples, so it is 480 in every case.
        const auto t = readHostTransport (&head, 48000.0, c.offline);
        EXPECT_EQ (t.playing, c.playing) << c.what;
        EXPECT_EQ (t.positionSamples, 480) << c.what;
    }
}

TEST (HostTransport, NoPlayHeadOrNoPositionCountsAsPlayingAtAnUnknownPlace)
{
    for (const bool offline : { false, true })
    {
        // No play head: playing, at the bus's unknown-position marker, online and offline alike.
        const auto none = readHostTransport (nullptr, 48000.0, offline);
        EXPECT_TRUE (none.playing);
        EXPECT_EQ (none.positionSamples, kestrova::bus::kUnknownPosition);

        // An empty Optional is a play head without a position, treated the same as no play head.
        FixedPlayHead empty ({});
        const auto nothing = readHostTransport (&empty, 48000.0, offline);
        EXPECT_TRUE (nothing.playing);
        EXPECT_EQ (nothing.positionSamples, kestrova::bus::kUnknownPosition);
    }
}
