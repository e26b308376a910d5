#pragma once

#include "tests/e2e/DuckModel.h"
#include "tests/tools/HostProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace kestrova::test
{
// One voice track (a 1 kHz sine at -12 dBFS, on for whole blocks) through a send and one music
// track (a constant -6 dBFS, so output / input is the receiver's gain) through a receiver, on one
// 48 kHz timeline in blocks of 512 samples unless told otherwise (and silent voice tracks beside
// the first, see sendBuses); optionally a second music track through another receiver. The voice
// tracks are listed first, so in a one-process render the sends write each block before the
// receivers read it.
struct DuckingScenario
{
    Bundle send = Bundle::sendXenra;
    Bundle receiver = Bundle::receiverXenra;
    int lookaheadChoice = 0; // index into OFF, 50, 100, 200, 500, 1000 ms
    // 0 or more: a second music track, "musicB", after the first ("music"), through a receiver of
    // the same bundle at this lookahead choice.
    int secondLookaheadChoice = -1;
    int blockSize = 512;
    int voiceStartBlock = 80, voiceEndBlock = 120; // voice on for blocks [start, end)
    std::vector<std::pair<int, int>> laterPhrases;  // more voice, each on for blocks [start, end)
    // "mix" (the host moves each output back by its latency) or "readAhead" (each track reads its
    // input ahead by its latency and leaves in line; see the host's latencyCompensation).
    juce::String latencyCompensation = "mix";
    double seconds = 2.5;
    int passes = 1;
    int settleMs = 0;
    std::optional<int> shuffleSeed;
    juce::int64 startSample = 0; // timeline position of the first block
    std::vector<std::pair<juce::String, juce::var>> sendParameters, receiverParameters; // beyond the defaults
    // Made while stopped after the first pass (with passes > 1).
    std::vector<std::pair<juce::String, juce::var>> sendStoppedChanges, receiverStoppedChanges;
    // Made at this many seconds into every pass, while the transport plays.
    std::optional<double> receiverChangeSeconds;
    std::vector<std::pair<juce::String, juce::var>> receiverPlayingChanges;
    // Above 0: the host keeps calling process with its transport stopped (see the host's
    // stoppedProcessingMs).
    int stoppedProcessingMs = 0;
    // The host's "playHead": true (a DAW's transport), false (none) or "clock" (a live host's).
    juce::var playHead = true;
    // The plug-ins are told they run in real time; otherwise the host renders offline. The
    // passes are never paced, only the stopped blocks.
    bool realtime = false;
    // With stoppedProcessingMs: the stopped stretch before this pass also lasts until both plug-ins
    // report the lookahead's latency (see the host's awaitLatency); -1: no such wait.
    int awaitLatencyBeforePass = -1;
    bool prepareAgain = true; // false: the host prepares once and never again
    // The bus choice (0 to 3: the bus number less one) of the send on each voice track ("voice",
    // "voice2", ...). Only the first track's voice speaks (unless everySendSpeaks); the others are
    // silent, and their sends publish that silence. Empty: one voice track, whose send takes its
    // number from the counter.
    std::vector<int> sendBuses;
    // Every voice track of sendBuses hears the first one's voice, at the same times.
    bool everySendSpeaks = false;
    // The host's "pieces": every block played in process calls of these sizes (a number or a list)
    // while the plug-ins stay prepared with blockSize; void: whole blocks.
    juce::var pieces;
    // Folders for the plug-ins' states ("voice.state", "music.state"): written once the last pass
    // has settled, or restored after the first prepare.
    juce::File saveStatesTo, restoreStatesFrom;

    static DuckingScenario between (Bundle sendBundle, Bundle receiverBundle, int lookahead)
    {
        DuckingScenario s;
        s.send = sendBundle;
        s.receiver = receiverBundle;
        s.lookaheadChoice = lookahead;
        return s;
    }

    int numReceivers() const { return secondLookaheadChoice >= 0 ? 2 : 1; }
    static juce::String receiverTrack (int receiver) { return receiver == 0 ? "music" : "musicB"; }
    // What the model needs of one receiver: its own lookahead and the latency it delays by.
    DuckSettings settings (int receiver = 0) const;
    // The first receiver's lookahead, at most 240 blocks (a bus slot holds 256).
    int lookaheadSamples() const;
    int lookaheadSamplesOf (int receiver) const;
    // The latency every plug-in reports and the delay each applies, once the send has followed:
    // the largest of the receivers' lookaheads.
    int latencySamples() const;
    int numSamples() const { return (int) std::lround (seconds * 48000.0); }
    bool readsAhead() const { return latencyCompensation == "readAhead"; }
    // The voice's phrases as [start, end) in blocks of the input's timeline.
    std::vector<std::pair<int, int>> phrases() const;
    // Per block of the send, whether the bus entry it writes carries the voice: with readAhead the
    // send reads the voice one latency ahead of the position it stamps.
    std::vector<bool> loudSendBlocks() const;

    // The voice tracks' names, joined by commas (what --only takes).
    juce::String voiceTracks() const;

    juce::var toJson() const;
};

struct DuckingRender
{
    RenderResult result;
    juce::AudioBuffer<float> voiceIn, voiceOut, musicIn, musicOut, musicBOut;

    const juce::AudioBuffer<float>& receiverOut (int receiver) const { return receiver == 0 ? musicOut : musicBOut; }
    // The receiver's linear gain per output sample (output over the constant input, which both
    // music tracks share).
    float gainAt (int n, int receiver = 0) const { return receiverOut (receiver).getSample (0, n) / musicIn.getSample (0, 0); }
    // The gain on the music at sample t of the input's timeline, as the host lines the tracks up.
    float alignedGainAt (const DuckingScenario& scenario, int t, int receiver = 0) const
    {
        return gainAt (scenario.readsAhead() ? t : t + scenario.latencySamples(), receiver);
    }
    // First sample of the first output block in which the gain drops below unity. (The raised
    // cosine starts so gently that its first few samples still round to unity in float.)
    int firstDuckedBlockStart (int blockSize) const;
};

// Renders in one process; trackOnly/barrier arguments go to the host as they are.
DuckingRender renderDucking (const ScratchFolder& folder, const DuckingScenario& scenario,
                             const juce::String& name = "duck");

// Renders the voice track and the music track in two host processes kept in step by a barrier.
DuckingRender renderDuckingInTwoProcesses (const ScratchFolder& folder, const DuckingScenario& scenario,
                                           const juce::String& name = "duck2");

// Asserts that every receiver's gain follows the independent model from the end of its delay on,
// with the send writing each block before the receivers read it.
void expectGainFollowsModel (const DuckingRender& render, const DuckingScenario& scenario);

// Asserts that every track leaves delayed by exactly the latency the host compensates in `pass`
// (the largest lookahead): the voice is its input delayed, the music is silent for that delay and
// then ducked where the model puts the voice on that shared timeline.
void expectAlignedWithLookahead (const DuckingRender& render, const DuckingScenario& scenario, int pass);

// Asserts that out is in delayed by exactly `delay` samples (silence before), on every channel.
void expectDelayedCopy (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int delay);

// Asserts what a listener hears of every phrase on the lined-up tracks: the music is fully ducked
// from the phrase's start to its end and back at unity within the release (and the window's
// margin) after it.
void expectDuckedThroughEveryPhrase (const DuckingRender& render, const DuckingScenario& scenario);

// Asserts that on the lined-up tracks every receiver's duck starts its own lookahead before each
// phrase, give or take the window's margin of one and a half blocks.
void expectDuckLeadsEveryPhrase (const DuckingRender& render, const DuckingScenario& scenario);

const char* bundleLabel (Bundle b);
// "<send>_to_<receiver>", the start of a pair's test name.
std::string pairLabel (Bundle send, Bundle receiver);
} // namespace kestrova::test
