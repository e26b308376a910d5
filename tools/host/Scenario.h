#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kestrova::host
{
// One parameter setting: a plain value (a choice's index, a switch's 0/1, a float in its units),
// the plug-in's own text for it ("200 ms", "on", "2.5k") or a normalised 0..1 value.
struct ParameterSetting
{
    enum class Form { plain, text, normalised };

    juce::String id;
    Form form = Form::plain;
    double number = 0.0;
    juce::String text;
};

// Settings made part-way through a render, before the block that holds `seconds` (counted from
// the render's first sample), as a user at the plug-in's controls would make them.
struct TimedChange
{
    double seconds = 0.0;
    std::vector<ParameterSetting> parameters;
};

// Settings made while the transport is stopped, after a pass has settled, as a user would make
// them between two plays.
struct StoppedChange
{
    int afterPass = 0;
    std::vector<ParameterSetting> parameters;
};

struct PluginSpec
{
    juce::File bundle;
    std::vector<ParameterSetting> parameters;
    std::vector<TimedChange> changes; // in time order
    std::vector<StoppedChange> stoppedChanges;
    juce::File restoreState; // a state saved by "saveState", restored after the first prepare
    juce::File saveState;    // the plug-in's state, written once the last pass has settled
};

// A track's input: a generated signal or a WAV file, optionally gated to on-segments (seconds).
struct SignalSpec
{
    juce::String type = "silence"; // silence, dc, sine, noise, voice, music, wav
    double levelDb = -12.0;        // peak level in dBFS
    double frequency = 440.0;      // sine
    juce::File file;               // wav
    double startSeconds = 0.0;     // wav: where on the timeline the file starts
    std::vector<std::pair<double, double>> segments; // on-intervals; empty = always on
    double rampMs = 0.0;           // fade at segment edges
    juce::uint32 seed = 1;
};

struct TrackSpec
{
    juce::String name;
    SignalSpec input;
    std::vector<PluginSpec> chain;
    juce::File output;    // the track's output WAV (float), written from the last pass
    juce::File inputCopy; // optional copy of the generated input
    int channels = 2;
};

struct MixSpec
{
    juce::File file;
    juce::StringArray tracks; // empty = every track
};

struct PlotSeries
{
    juce::String label;
    juce::String track;
    juce::String measure; // inputDb, outputDb, gainDb
    juce::String minus;   // optional track whose gainDb is subtracted (carve = total - broadband)
    juce::String colour;
    double minDb = -60.0, maxDb = 0.0;
    std::optional<double> markDb; // a dashed reference line (a threshold, a target)
    juce::String markLabel;
};

struct PlotSpec
{
    juce::File file;
    juce::String title;
    double windowMs = 10.0;
    std::vector<PlotSeries> series;
};

// What the host's play head tells its plug-ins.
enum class PlayHeadKind
{
    none,      // no position at all: a host that has none, and says nothing about its transport
    transport, // a DAW's: the position with the transport's state and the musical facts (120 bpm in 4/4)
    clock      // a live host's without a transport: the position and its clock (the host's time) only
};

// How the host keeps tracks with different latencies in line.
enum class LatencyCompensation
{
    mix,      // every plug-in reads its input at the play head; the mix moves each track back by
              // its latency
    readAhead // each track reads its input ahead by its latency while the play head shows the
              // transport's position, so its output leaves in line (as some DAWs do)
};

// A latency the stopped stretch before a pass waits for (see stoppedProcessingMs).
struct LatencyAwait
{
    int beforePass = 0;
    int samples = 0;
};

struct Scenario
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 0.0; // 0 = the longest WAV input
    juce::int64 startSample = 0;
    PlayHeadKind playHead = PlayHeadKind::transport; // "playHead": true, false (none) or "clock"
    bool realtime = false;          // tell the plug-ins they run in real time (and pace blocks so)
    bool paced = false;             // pace blocks in real time; defaults to `realtime`
    std::optional<juce::uint32> shuffleSeed; // randomise which track runs first in each block
    int passes = 1;                 // render again (after preparing again, see prepareAgain)
    bool prepareAgain = true;       // false: prepare once, before the first pass, and never again,
                                    // as hosts that leave re-activation after a latency change out
    int settleMs = 0;               // idle time after each pass (lets sends follow receivers)
    int stoppedProcessingMs = 0;    // above 0: the engine keeps calling process with the transport
                                    // stopped (silence, position frozen) from the first prepare on,
                                    // for at least this long before the first pass and after each
                                    // pass, settle times included, as most DAWs do
    LatencyCompensation latencyCompensation = LatencyCompensation::mix; // "mix" or "readAhead"
    // Empty: every block in one process call. Otherwise the sizes of the pieces a pass's blocks are
    // played in, laid along the timeline from the pass's first sample and repeated; a block's end
    // also ends a piece (see pieceAt). The plug-ins stay prepared with blockSize.
    std::vector<int> pieces;
    std::optional<LatencyAwait> awaitLatency; // the stretch before that pass also lasts until every
                                              // plug-in reports this latency (a minute at most)
    std::vector<TrackSpec> tracks;
    std::optional<MixSpec> mix;
    std::optional<PlotSpec> plot;
};

// The piece that starts at `position` (counted from the pass's first sample) in a block that ends
// at `blockEnd`: its length, up to the next cut of `pieces` (which must not be empty) or the block's
// end, whichever comes first.
int pieceAt (const std::vector<int>& pieces, juce::int64 position, juce::int64 blockEnd);

// Parses a scenario file; relative paths are taken from the scenario file's folder. Throws
// std::runtime_error with a readable message on a malformed file.
Scenario loadScenario (const juce::File& file);
} // namespace kestrova::host
