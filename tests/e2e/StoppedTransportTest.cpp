// Most DAWs keep calling every plug-in's process while their transport is stopped. A lookahead
// chosen then (a project opened, a change at the receiver) must still become latency: the receiver
// reports it, the send follows, and the next play ducks ahead of the voice with both tracks lined
// up. A lookahead chosen while the transport plays waits for it to stop; a host that says nothing
// about its transport, or only runs a clock, counts as playing whenever blocks arrive, and so does
// an offline render whatever its play head says. In one host process and in two.
#include "tests/e2e/DuckingScenario.h"

#include <iostream>

using namespace kestrova::test;

namespace
{
// A user's wait between opening or changing a project and pressing play. The tests that expect the
// lookahead to be taken meanwhile also wait for the plug-ins to report it (a busy machine may hold
// the receiver's table entry, claimed within 1 s, and the send's follow, 250 ms after it, up).
constexpr int stoppedMs = 2500;

struct StoppedCase
{
    Bundle send, receiver;
    bool twoProcesses;
};

const StoppedCase pairs[] = {
    { Bundle::sendXenra, Bundle::receiverXenra, false },
    { Bundle::sendXenra, Bundle::receiverXenra, true },
    { Bundle::send, Bundle::receiver, false },
    { Bundle::send, Bundle::receiver, true },
};

std::string pairLabel (const StoppedCase& c)
{
    return kestrova::test::pairLabel (c.send, c.receiver) + (c.twoProcesses ? "_TwoProcesses" : "_OneProcess");
}

// As the test names: raw bytes would change the names from build to build.
void PrintTo (const StoppedCase& c, std::ostream* os)
{
    *os << pairLabel (c);
}

class StoppedTransportBase
{
protected:
    virtual ~StoppedTransportBase() = default;
    virtual const StoppedCase& pair() const = 0;

    DuckingRender render (const ScratchFolder& folder, const DuckingScenario& s, const juce::String& name)
    {
        return pair().twoProcesses ? renderDuckingInTwoProcesses (folder, s, name) : renderDucking (folder, s, name);
    }

    // A short render with the voice on early, in a host that keeps processing while stopped and
    // never prepares again (so only the latencies it is told about line the tracks up).
    DuckingScenario brief (int lookaheadChoice) const
    {
        auto s = DuckingScenario::between (pair().send, pair().receiver, lookaheadChoice);
        s.seconds = 1.6;
        s.voiceStartBlock = 20;
        s.voiceEndBlock = 60;
        s.prepareAgain = false;
        s.stoppedProcessingMs = stoppedMs;
        s.realtime = true; // a DAW's engine runs live, stopped or playing
        return s;
    }

    // Two plays, the receiver starting without lookahead; the change to 100 ms is the test's.
    DuckingScenario twoPlaysFromNoLookahead() const
    {
        auto s = brief (2);
        s.receiverParameters = { { "lookahead", 0 } };
        s.passes = 2;
        return s;
    }

    // Without a prepare between them the receiver reads the first pass's bus entries again at
    // the same timeline positions: that pass publishes no voice (the gate stays shut).
    static void shutGateForFirstPass (DuckingScenario& s)
    {
        s.sendParameters = { { "gate", 0 } };
        s.sendStoppedChanges = { { "gate", -60 } };
    }
};

class StoppedTransport : public StoppedTransportBase, public ::testing::TestWithParam<StoppedCase>
{
protected:
    const StoppedCase& pair() const override { return GetParam(); }
};

// Hosts whose blocks never tell of a stopped transport, each with its blocks still arriving
// between two plays.
struct SilentTransport
{
    const char* label;
    juce::var playHead;
    bool realtime;
};

const SilentTransport silentTransports[] = {
    { "NoPlayHead", false, true },
    { "ClockOnly", "clock", true },             // a live host: the position and its clock, no transport
    { "OfflineWhileStopped", true, false },     // a DAW's stopped transport, processed offline
};

void PrintTo (const SilentTransport& t, std::ostream* os)
{
    *os << t.label;
}

class TransportThatNeverStops : public StoppedTransportBase,
                                public ::testing::TestWithParam<std::tuple<StoppedCase, SilentTransport>>
{
protected:
    const StoppedCase& pair() const override { return std::get<0> (GetParam()); }
    const SilentTransport& host() const { return std::get<1> (GetParam()); }
};

// The longest time without a block for the track's plug-ins during the pass ("longestBlockGapMs")
// or in the stopped blocks after it ("longestStoppedBlockGapMs"), as its host process saw it.
double longestGapMs (const juce::var& report, const juce::String& track, int pass, const char* which)
{
    if (auto* tracks = report["tracks"].getArray())
        for (auto& t : *tracks)
            if (t["name"].toString() == track)
                return (double) t["passTimings"][pass][which];

    return 1.0e9;
}

// A thread held up for 250 ms between two blocks is a stopped transport to the plug-ins; where
// the machine did that, "nothing moved while blocks arrived" cannot be asked of them.
bool blocksKeptComing (const juce::var& report, const juce::String& track, int pass, const char* which)
{
    const auto gap = longestGapMs (report, track, pass, which);
    if (gap >= 250.0)
        std::cout << "note: " << track << " waited " << gap << " ms for a block; not checking what was held back\n";
    return gap < 250.0;
}

// A test whose check of what was held back could not be made ends as skipped (after all its
// other checks), so that a run where the machine stalled every time cannot pass unseen.
#define SKIP_UNLESS_DECIDED(decided) \
    if (! (decided)) \
        GTEST_SKIP() << "a host process waited 250 ms or more between two blocks: what was held back is undecided"

// Both tracks line up with the lookahead in `pass` (as after a prepare), and the duck starts
// exactly the lookahead before the voice.
void expectDuckedWithLookahead (const DuckingRender& r, const DuckingScenario& s, int pass)
{
    const int L = s.lookaheadSamples(), B = s.settings().blockSize;
    expectAlignedWithLookahead (r, s, pass);
    EXPECT_EQ (s.voiceStartBlock * B - (r.firstDuckedBlockStart (B) - L), L);
}

// Both took the lookahead in the stopped blocks after the first pass, and the second lines up.
void expectTakenWhileStopped (const DuckingRender& r, const DuckingScenario& s)
{
    EXPECT_EQ (reportedLatency (r.result.report, "music", 0, 0, "latencyAfterSettle"), s.lookaheadSamples());
    EXPECT_EQ (reportedLatency (r.result.report, "voice", 0, 0, "latencyAfterSettle"), s.lookaheadSamples());
    expectDuckedWithLookahead (r, s, 1);
}

// Neither plug-in of the first pass reported a latency by `when`, where its blocks kept coming
// (`gap` names the stretch of blocks, see blocksKeptComing). False when that was not so for one.
[[nodiscard]] bool expectNothingReported (const juce::var& report, const char* when, const char* gap)
{
    bool decided = true;
    for (const char* track : { "music", "voice" })
    {
        if (blocksKeptComing (report, track, 0, gap))
        {
            EXPECT_EQ (reportedLatency (report, track, 0, 0, when), 0) << track;
        }
        else
        {
            decided = false;
        }
    }
    return decided;
}
} // namespace

TEST_P (StoppedTransport, LookaheadRestoredWhileStoppedBlocksArriveLinesUpTheFirstPlay)
{
    ScratchFolder folder;
    const auto states = folder.file ("states");
    ASSERT_TRUE (states.createDirectory());

    // A project saved with the receiver at 100 ms.
    auto saving = brief (2);
    saving.stoppedProcessingMs = 0;
    saving.prepareAgain = true;
    saving.saveStatesTo = states;
    ASSERT_EQ (render (folder, saving, "save").result.run.exitCode, 0);

    // Opened: the engine runs with the transport stopped while the states are restored.
    auto opening = brief (2);
    opening.receiverParameters = { { "lookahead", 0 } };
    opening.restoreStatesFrom = states;
    opening.awaitLatencyBeforePass = 0;
    const auto r = render (folder, opening, "open");
    ASSERT_EQ (r.result.run.exitCode, 0);
    expectDuckedWithLookahead (r, opening, 0);
}

TEST_P (StoppedTransport, LookaheadChangedWhileStoppedBlocksArriveLinesUpTheNextPlay)
{
    // Played without lookahead; stopped, the receiver goes to 100 ms while blocks keep coming.
    auto s = twoPlaysFromNoLookahead();
    s.receiverStoppedChanges = { { "lookahead", 2 } };
    s.awaitLatencyBeforePass = 1;
    shutGateForFirstPass (s);

    ScratchFolder folder;
    const auto r = render (folder, s, "change");
    ASSERT_EQ (r.result.run.exitCode, 0);
    EXPECT_EQ (reportedLatency (r.result.report, "music", 0, 0, "latencyPrepared"), 0);
    EXPECT_EQ (reportedLatency (r.result.report, "voice", 0, 0, "latencyPrepared"), 0);
    expectTakenWhileStopped (r, s);
}

TEST_P (StoppedTransport, LookaheadChangedWhilePlayingWaitsForTheTransportToStop)
{
    auto s = twoPlaysFromNoLookahead();
    s.receiverChangeSeconds = 0.2;
    s.receiverPlayingChanges = { { "lookahead", 2 } };
    s.awaitLatencyBeforePass = 1;
    shutGateForFirstPass (s);

    ScratchFolder folder;
    const auto r = render (folder, s, "playing");
    ASSERT_EQ (r.result.run.exitCode, 0);

    // Nothing moves while the transport plays.
    const bool decided = expectNothingReported (r.result.report, "latencyAfterRender", "longestBlockGapMs");

    // Once it stops, with blocks still arriving, both take the new lookahead.
    expectTakenWhileStopped (r, s);
    SKIP_UNLESS_DECIDED (decided);
}

TEST_P (TransportThatNeverStops, EveryBlockCountsAsPlayingSoTheChangeWaitsForThePrepare)
{
    // Nothing tells the plug-ins that the transport stopped, so while blocks arrive the lookahead
    // chosen between the plays waits (for the prepare before the second play).
    auto s = twoPlaysFromNoLookahead();
    s.playHead = host().playHead;
    s.realtime = host().realtime;
    s.prepareAgain = true;
    s.receiverStoppedChanges = { { "lookahead", 2 } };

    ScratchFolder folder;
    const auto r = render (folder, s, "silent");
    ASSERT_EQ (r.result.run.exitCode, 0);

    const bool decided = expectNothingReported (r.result.report, "latencyAfterSettle", "longestStoppedBlockGapMs");

    EXPECT_EQ (reportedLatency (r.result.report, "music", 0, 1, "latencyPrepared"), s.lookaheadSamples());
    SKIP_UNLESS_DECIDED (decided);
}

INSTANTIATE_TEST_SUITE_P (Pairs, StoppedTransport, ::testing::ValuesIn (pairs),
                          [] (const auto& info) { return pairLabel (info.param); });

INSTANTIATE_TEST_SUITE_P (Pairs, TransportThatNeverStops,
                          ::testing::Combine (::testing::ValuesIn (pairs), ::testing::ValuesIn (silentTransports)),
                          [] (const auto& info)
                          {
                              return pairLabel (std::get<0> (info.param)) + "_" + std::get<1> (info.param).label;
                          });
