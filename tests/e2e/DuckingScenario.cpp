/*
 * Describes a ducking render as host JSON, runs it in one or two host processes, reads the WAV
 * outputs back and checks them against DuckModel. DuckingScenario turns lookahead choices into
 * samples and the shared latency, and from these derives settings for the model. loudSendBlocks
 * shifts the phrases by any read-ahead, and toJson writes the voice tracks first, then "music",
 * then the optional "musicB". renderDucking and renderDuckingInTwoProcesses write scenario.json,
 * run the host and collect the outputs through readOutputs. The expect functions then compare
 * those outputs with the model and the report.
 */
#include "tests/e2e/DuckingScenario.h"

#include "tests/e2e/MultiProcessRender.h"

#include <cmath>

namespace kestrova::test
{
namespace
{
// Fixed here while blockSize varies per scenario; numSamples in the header also assumes 48000.
constexpr double sampleRate = 48000.0;
// Milliseconds indexed by lookaheadChoice and secondLookaheadChoice.
constexpr int lookaheadMs[] = { 0, 50, 100, 200, 500, 1000 };
// With 512-sample blocks the cap is 122880 samples, above the 48000 of the 1000 ms choice; with
// 64-sample blocks it is 15360, which clips the 500 ms choice's 24000.
constexpr int capBlocks = 240;

// A track that read its input ahead by the delay: in line with it once the delay has passed.
void expectInLineAfterTheDelay (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int delay)
{
    ASSERT_EQ (in.getNumSamples(), out.getNumSamples());

    for (int c = 0; c < in.getNumChannels(); ++c)
        for (int n = 0; n < out.getNumSamples(); ++n)
            ASSERT_EQ (out.getSample (c, n), n < delay ? 0.0f : in.getSample (c, n)) << "channel " << c << " sample " << n;
}
} // namespace

const char* bundleLabel (Bundle b)
{
    switch (b)
    {
        case Bundle::receiverXenra: return "ReceiverXenra";
        case Bundle::sendXenra: return "SendXenra";
        case Bundle::receiver: return "Receiver";
        case Bundle::send: return "Send";
    }

    // Reached only for a value outside the four named enumerators.
    return "?";
}

std::string pairLabel (Bundle send, Bundle receiver)
{
    // For example, "SendXenra_to_Receiver".
    return std::string (bundleLabel (send)) + "_to_" + bundleLabel (receiver);
}

int DuckingScenario::lookaheadSamples() const
{
    return lookaheadSamplesOf (0);
}

int DuckingScenario::lookaheadSamplesOf (int receiver) const
{
    // Receiver 0 takes the first choice; every other index takes the second.
    const int choice = receiver == 0 ? lookaheadChoice : secondLookaheadChoice;
    // Choice 2 gives 100 ms, which is llrint(4800.0) = 4800 samples, well under the cap.
    return (int) std::min<long long> (std::llrint (lookaheadMs[choice] * 0.001 * sampleRate),
                                      (long long) capBlocks * blockSize);
}

// With choices 2 and 4 on the two receivers, this is 24000; with one receiver at OFF, it is 0.
int DuckingScenario::latencySamples() const
{
    int largest = 0;
    for (int i = 0; i < numReceivers(); ++i)
        largest = std::max (largest, lookaheadSamplesOf (i));
    return largest;
}

DuckSettings DuckingScenario::settings (int receiver) const
{
    DuckSettings s;
    s.sampleRate = sampleRate;
    s.blockSize = blockSize;
    s.attackMs = 5.0;
    s.releaseMs = 50.0;
    s.amountDb = 15.0;
    s.lookaheadSamples = lookaheadSamplesOf (receiver);
    // The shared latency, not this receiver's own lookahead, so a receiver with the smaller
    // lookahead sits behind by the difference in duckingBlocks.
    s.delaySamples = latencySamples();
    return s;
}

std::vector<std::pair<int, int>> DuckingScenario::phrases() const
{
    auto all = laterPhrases;
    // The main phrase goes first, and later phrases follow in the order given.
    all.insert (all.begin(), { voiceStartBlock, voiceEndBlock });
    return all;
}

std::vector<bool> DuckingScenario::loudSendBlocks() const
{
    // Rounds up: 2.5 s is 120000 samples, and 120000 / 512 = 234.375 gives 235 blocks.
    const int blocks = (numSamples() + blockSize - 1) / blockSize;
    // The model counts whole blocks: a read-ahead of part of a block would split the voice's.
    const int ahead = readsAhead() ? latencySamples() / blockSize : 0;
    // A non-fatal check; with a partial block, the integer division drops the remainder and the
    // test goes on.
    EXPECT_TRUE (! readsAhead() || latencySamples() % blockSize == 0) << "read ahead by whole blocks only";
    std::vector<bool> loud ((size_t) blocks, false);

    // With B = 480 and a latency of 4800, ahead is 10, so the phrase [80, 120) marks blocks 70 to
    // 109; both ends are clamped to the timeline.
    for (auto [start, end] : phrases())
        for (int k = std::max (0, start - ahead); k < std::min (blocks, end - ahead); ++k)
            loud[(size_t) k] = true;

    return loud;
}

juce::String DuckingScenario::voiceTracks() const
{
    // One name per sendBuses entry, as "voice", "voice2" and so on, and just "voice" when
    // sendBuses is empty.
    juce::StringArray names { "voice" };

    for (size_t i = 1; i < sendBuses.size(); ++i)
        names.add ("voice" + juce::String (i + 1));

    return names.joinIntoString (",");
}

juce::var DuckingScenario::toJson() const
{
    const auto s = settings();
    auto sendParams = obj ({});
    // "lookahead" carries the choice index, not samples; threshold -35 is fixed here.
    auto receiverParams = obj ({ { "attack", s.attackMs }, { "release", s.releaseMs }, { "amount", s.amountDb },
                                 { "threshold", -35 }, { "lookahead", lookaheadChoice } });

    // setProperty replaces an existing id, so an extra parameter with a default's id overrides
    // that default.
    for (auto& [id, value] : sendParameters)
        sendParams.getDynamicObject()->setProperty (id, value);

    for (auto& [id, value] : receiverParameters)
        receiverParams.getDynamicObject()->setProperty (id, value);

    // Builds the one-plugin list for a track; its state file names come from the track name, and
    // timed changes are written only when receiverChangeSeconds is set.
    const auto plugin = [this] (Bundle bundle, const juce::var& parameters, const juce::String& track,
                                const std::vector<std::pair<juce::String, juce::var>>& stoppedChanges,
                                const std::vector<std::pair<juce::String, juce::var>>& playingChanges)
    {
        auto p = obj ({ { "bundle", bundlePath (bundle).getFullPathName() }, { "parameters", parameters } });
        auto* o = p.getDynamicObject();
        const auto settings = [] (const std::vector<std::pair<juce::String, juce::var>>& changes)
        {
            auto changed = obj ({});
            for (auto& [id, value] : changes)
                changed.getDynamicObject()->setProperty (id, value);
            return changed;
        };
        juce::Array<juce::var> changes;

        if (! stoppedChanges.empty())
            changes.add (obj ({ { "afterPass", 0 }, { "parameters", settings (stoppedChanges) } }));

        if (! playingChanges.empty() && receiverChangeSeconds.has_value())
            changes.add (obj ({ { "seconds", *receiverChangeSeconds }, { "parameters", settings (playingChanges) } }));

        if (! changes.isEmpty())
            o->setProperty ("changes", changes);

        // A default-constructed File means no folder was asked for.
        if (saveStatesTo != juce::File())
            o->setProperty ("saveState", saveStatesTo.getChildFile (track + ".state").getFullPathName());

        if (restoreStatesFrom != juce::File())
            o->setProperty ("restoreState", restoreStatesFrom.getChildFile (track + ".state").getFullPathName());

        return list ({ p });
    };

    juce::Array<juce::var> segments;

    for (auto [start, end] : phrases())
        segments.add (list ({ start * blockSize / sampleRate, end * blockSize / sampleRate }));

    juce::Array<juce::var> tracks;
    const auto voiceNames = juce::StringArray::fromTokens (voiceTracks(), ",", {});

    const auto voice = obj ({ { "type", "sine" }, { "frequency", 1000 }, { "levelDb", -12 }, { "segments", segments } });

    for (int i = 0; i < voiceNames.size(); ++i)
    {
        // Cloned so that setting one track's "bus" does not land in the shared send parameters.
        auto params = sendParams.clone();
        if (! sendBuses.empty())
            params.getDynamicObject()->setProperty ("bus", sendBuses[(size_t) i]);

        // Only the first voice track writes voice_in.wav and voice_out.wav, which readOutputs
        // reads back.
        if (i == 0)
            tracks.add (obj ({ { "name", voiceNames[i] }, { "input", voice },
                               { "plugins", plugin (send, params, voiceNames[i], sendStoppedChanges, {}) },
                               { "inputCopy", "voice_in.wav" }, { "output", "voice_out.wav" } }));
        else
            tracks.add (obj ({ { "name", voiceNames[i] },
                               { "input", everySendSpeaks ? voice.clone() : obj ({ { "type", "silence" } }) },
                               { "plugins", plugin (send, params, voiceNames[i], sendStoppedChanges, {}) } }));
    }

    // A constant input, so output divided by input is the receiver's gain at each sample.
    tracks.add (obj ({ { "name", "music" },
                       { "input", obj ({ { "type", "dc" }, { "levelDb", -6 } }) },
                       { "plugins", plugin (receiver, receiverParams, "music", receiverStoppedChanges, receiverPlayingChanges) },
                       { "inputCopy", "music_in.wav" }, { "output", "music_out.wav" } }));

    // The second receiver gets no changes and no input copy; gainAt divides its output by the
    // music track's input.
    if (secondLookaheadChoice >= 0)
    {
        auto secondParams = receiverParams.clone();
        secondParams.getDynamicObject()->setProperty ("lookahead", secondLookaheadChoice);
        tracks.add (obj ({ { "name", "musicB" },
                           { "input", obj ({ { "type", "dc" }, { "levelDb", -6 } }) },
                           { "plugins", plugin (receiver, secondParams, "musicB", {}, {}) },
                           { "output", "musicB_out.wav" } }));
    }

    auto root = obj ({
        { "sampleRate", sampleRate }, { "blockSize", blockSize }, { "seconds", seconds },
        { "passes", passes }, { "settleMs", settleMs }, { "startSample", startSample },
        { "prepareAgain", prepareAgain }, { "stoppedProcessingMs", stoppedProcessingMs }, { "playHead", playHead },
        { "realtime", realtime }, { "paced", false }, { "latencyCompensation", latencyCompensation },
        { "tracks", tracks } });

    if (! pieces.isVoid())
        root.getDynamicObject()->setProperty ("pieces", pieces);

    // The host waits for the plug-ins to report latencySamples() before the given pass.
    if (awaitLatencyBeforePass >= 0)
        root.getDynamicObject()->setProperty ("awaitLatency", obj ({ { "beforePass", awaitLatencyBeforePass },
                                                                     { "samples", latencySamples() } }));

    if (shuffleSeed.has_value())
        root.getDynamicObject()->setProperty ("shuffleSeed", *shuffleSeed);

    return root;
}

// The nonzero check skips the leading silence of the delay, and the index rounds down to its
// block: n = 41100 with B = 512 gives 40960. Returns -1 when no sample ducks.
int DuckingRender::firstDuckedBlockStart (int blockSize) const
{
    for (int n = 0; n < musicOut.getNumSamples(); ++n)
        if (musicOut.getSample (0, n) != 0.0f && gainAt (n) < 1.0f)
            return n / blockSize * blockSize;

    return -1;
}

void expectGainFollowsModel (const DuckingRender& r, const DuckingScenario& scenario)
{
    const int N = scenario.numSamples();

    for (int i = 0; i < scenario.numReceivers(); ++i)
    {
        SCOPED_TRACE ("track " + scenario.receiverTrack (i));
        const auto settings = scenario.settings (i);
        // The model assumes the send wrote each block before the receiver read it, as in a
        // one-process render with the voice tracks first.
        const auto expected = expectedGain (settings, duckingBlocks (settings, scenario.loudSendBlocks(), true), N);
        ASSERT_EQ (r.receiverOut (i).getNumSamples(), N);

        // Starts at the delay, because the output before it is silence rather than ducked music.
        for (int n = settings.delaySamples; n < N; ++n)
            ASSERT_NEAR (r.gainAt (n, i), expected[(size_t) n], 2.0e-4f) << "output sample " << n;
    }
}

void expectAlignedWithLookahead (const DuckingRender& r, const DuckingScenario& scenario, int pass)
{
    const int L = scenario.latencySamples();
    // Every track must report the same latency, the largest lookahead, for this pass.
    EXPECT_EQ (reportedLatency (r.result.report, "voice", 0, pass, "latencyPrepared"), L);

    for (int i = 0; i < scenario.numReceivers(); ++i)
        EXPECT_EQ (reportedLatency (r.result.report, scenario.receiverTrack (i), 0, pass, "latencyPrepared"), L)
            << scenario.receiverTrack (i);

    // A read-ahead voice leaves in line with its input after L; otherwise it leaves delayed by L.
    if (scenario.readsAhead())
        expectInLineAfterTheDelay (r.voiceIn, r.voiceOut, L);
    else
        expectDelayedCopy (r.voiceIn, r.voiceOut, L);

    // Every receiver's output is exactly zero through the shared delay, whatever its own
    // lookahead.
    for (int i = 0; i < scenario.numReceivers(); ++i)
        for (int c = 0; c < r.receiverOut (i).getNumChannels(); ++c)
            for (int n = 0; n < L; ++n)
                ASSERT_EQ (r.receiverOut (i).getSample (c, n), 0.0f)
                    << scenario.receiverTrack (i) << " channel " << c << " sample " << n;

    expectGainFollowsModel (r, scenario);
}

void expectDuckedThroughEveryPhrase (const DuckingRender& r, const DuckingScenario& scenario)
{
    const auto settings = scenario.settings();
    const int B = scenario.blockSize, L = scenario.latencySamples();
    // At 15 dB this is about 0.1778.
    const float fullDuck = (float) std::pow (10.0, -settings.amountDb / 20.0);
    // The release, its 5 ms smoothing and the window's margin of one and a half blocks after the
    // voice's last block.
    const int smoothed = (int) (0.005 * sampleRate * 6);
    // With the defaults: 8893 + 1440 + 1024 = 11357 samples.
    const int releasedWithin = (int) std::ceil (releaseSamplesFor (settings)) + smoothed + 2 * B;
    // A lookahead shorter than the attack and its smoothing reaches the full duck that much into
    // the phrase.
    const int attackedWithin = (int) std::ceil (attackSamplesFor (settings)) + smoothed;
    // In "mix", alignedGainAt reads L samples later, so t must stay below the output's length less
    // L.
    const int last = r.musicOut.getNumSamples() - (scenario.readsAhead() ? 0 : L);

    for (int i = 0; i < scenario.numReceivers(); ++i)
        for (auto [start, end] : scenario.phrases())
        {
            SCOPED_TRACE ("track " + scenario.receiverTrack (i) + ", the phrase from block " + std::to_string (start)
                          + " to " + std::to_string (end));

            for (int t = start * B + std::max (0, attackedWithin - scenario.lookaheadSamplesOf (i)); t < end * B; ++t)
                ASSERT_NEAR (r.alignedGainAt (scenario, t, i), fullDuck, 1.0e-3f) << "ducked while the voice speaks, sample " << t;

            int back = end * B;
            // Walks forward until the gain reaches 0.999 or the timeline runs out.
            while (back < last && r.alignedGainAt (scenario, back, i) < 0.999f)
                ++back;
            EXPECT_LT (back - end * B, releasedWithin) << "back at unity " << back - end * B << " samples after the voice";
        }
}

void expectDuckLeadsEveryPhrase (const DuckingRender& r, const DuckingScenario& scenario)
{
    // 768 samples at 512-sample blocks, matching the model's window tolerance.
    const int B = scenario.blockSize, margin = 3 * B / 2;
    // On the lined-up timeline the output starts with the plug-ins' delay.
    const int first = scenario.readsAhead() ? scenario.latencySamples() : 0;

    for (int i = 0; i < scenario.numReceivers(); ++i)
        for (auto [start, end] : scenario.phrases())
        {
            SCOPED_TRACE ("track " + scenario.receiverTrack (i) + ", the phrase from block " + std::to_string (start));
            const int lookahead = scenario.lookaheadSamplesOf (i);
            // Needs room for the walk back: phrase 80 at 512 with a 4800 lookahead gives 40960 -
            // 4800 - 1536 = 34624 samples, above the first usable one.
            ASSERT_GE (start * B - lookahead - 2 * margin, first) << "the phrase starts too early to see its duck begin";

            int onset = start * B;
            // Walks back while the gain is below exactly unity, so even a tiny leading dip counts
            // as the onset.
            while (onset > first && r.alignedGainAt (scenario, onset - 1, i) < 1.0f)
                --onset;
            // The onset lies its own lookahead before the phrase, within the 1.5-block margin
            // either way.
            EXPECT_NEAR (start * B - onset, lookahead, margin) << "the duck starts " << start * B - onset
                                                               << " samples before the voice";
        }
}

void expectDelayedCopy (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int delay)
{
    ASSERT_EQ (in.getNumSamples(), out.getNumSamples());

    for (int c = 0; c < in.getNumChannels(); ++c)
        for (int n = 0; n < out.getNumSamples(); ++n)
            ASSERT_EQ (out.getSample (c, n), n < delay ? 0.0f : in.getSample (c, n - delay)) << "channel " << c << " sample " << n;
}

namespace
{
DuckingRender readOutputs (const juce::File& dir, RenderResult result)
{
    DuckingRender r;
    r.result = std::move (result);
    r.voiceIn = readWav (dir.getChildFile ("voice_in.wav"));
    r.voiceOut = readWav (dir.getChildFile ("voice_out.wav"));
    r.musicIn = readWav (dir.getChildFile ("music_in.wav"));
    r.musicOut = readWav (dir.getChildFile ("music_out.wav"));
    // The second receiver's buffer stays empty unless the host wrote musicB_out.wav.
    if (const auto second = dir.getChildFile ("musicB_out.wav"); second.existsAsFile())
        r.musicBOut = readWav (second);
    return r;
}
} // namespace

DuckingRender renderDucking (const ScratchFolder& folder, const DuckingScenario& scenario, const juce::String& name)
{
    const auto dir = folder.file (name);
    dir.createDirectory();
    const auto file = dir.getChildFile ("scenario.json");
    file.replaceWithText (juce::JSON::toString (scenario.toJson()));

    RenderResult result;
    const auto report = dir.getChildFile ("report.json");
    // The report is parsed and the outputs read even when the host fails; callers check exitCode.
    result.run = runHost ({ "render", file.getFullPathName(), "--report", report.getFullPathName() });
    result.report = juce::JSON::parse (report.loadFileAsString());
    return readOutputs (dir, std::move (result));
}

DuckingRender renderDuckingInTwoProcesses (const ScratchFolder& folder, const DuckingScenario& scenario, const juce::String& name)
{
    const auto dir = folder.file (name);
    dir.createDirectory();
    const auto file = dir.getChildFile ("scenario.json");
    file.replaceWithText (juce::JSON::toString (scenario.toJson()));

    // The first process runs every voice track, and the second runs "music" plus "musicB" when
    // there is a second receiver.
    const auto parts = renderInProcesses (file, { { scenario.voiceTracks(), {} }, { scenario.numReceivers() > 1 ? "music,musicB" : "music", {} } });
    RenderResult result;
    // The voice process's run when it failed, otherwise the music process's.
    result.run = parts[0].run.exitCode != 0 ? parts[0].run : parts[1].run;

    // One report with both tracks, as a one-process render gives.
    auto voice = parts[0].report, music = parts[1].report;

    // The merged report keeps the voice report's fields, with the music tracks appended; when
    // either report is not an object, the voice report goes through as it stands.
    if (voice.isObject() && music.isObject())
        if (auto* tracks = voice["tracks"].getArray())
            tracks->addArray (*music["tracks"].getArray());

    result.report = voice;
    return readOutputs (dir, std::move (result));
}
} // namespace kestrova::test
