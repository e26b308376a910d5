// Some hosts never prepare a plug-in again after it reports a new latency. There the delay each
// plug-in applies must still equal the latency it reported: voice and ducked music line up sample
// for sample with the latencies the host compensates, exactly as in a host that prepares again.
#include "tests/e2e/DuckingScenario.h"

using namespace kestrova::test;

namespace
{
struct Pair
{
    Bundle send, receiver;
};

std::string pairName (const Pair& p)
{
    return pairLabel (p.send, p.receiver);
}

// As the test name: raw bytes would change the name from build to build.
void PrintTo (const Pair& p, std::ostream* os)
{
    *os << pairName (p);
}

class LatencyWithoutPrepare : public ::testing::TestWithParam<Pair>
{
};

void expectSameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, const char* what)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels()) << what;
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples()) << what;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << what << " channel " << c << " sample " << n;
}

// A short render with the voice on early, so a pass plus the follow stay brief.
DuckingScenario brief (const Pair& pair, int lookaheadChoice)
{
    auto s = DuckingScenario::between (pair.send, pair.receiver, lookaheadChoice);
    s.seconds = 1.6;
    s.voiceStartBlock = 20;
    s.voiceEndBlock = 60;
    return s;
}
} // namespace

TEST_P (LatencyWithoutPrepare, ProjectOpenedWithALookaheadLinesUpAsAfterAPrepare)
{
    ScratchFolder folder;
    const auto states = folder.file ("states");
    ASSERT_TRUE (states.createDirectory());

    // The project is saved with 100 ms, once the send has followed the receiver.
    auto saving = brief (GetParam(), 2);
    saving.settleMs = 3000; // the receiver claims its table entry within 1 s, the send follows 250 ms after it
    saving.saveStatesTo = states;
    const auto saved = renderDucking (folder, saving, "save");
    ASSERT_EQ (saved.result.run.exitCode, 0);
    ASSERT_EQ (reportedLatency (saved.result.report, "voice", 0, 0, "latencyAfterSettle"), saving.lookaheadSamples());

    // Opened: prepared with no lookahead, then the saved states restored; one host plays at once,
    // the other prepares again first.
    auto opening = DuckingScenario::between (GetParam().send, GetParam().receiver, 2);
    opening.receiverParameters = { { "lookahead", 0 } };
    opening.restoreStatesFrom = states;
    opening.prepareAgain = false;
    const auto once = renderDucking (folder, opening, "once");
    ASSERT_EQ (once.result.run.exitCode, 0);
    EXPECT_EQ (reportedLatency (once.result.report, "music", 0, 0, "latencyPrepared"), 4800);
    expectAlignedWithLookahead (once, opening, 0);

    opening.prepareAgain = true;
    const auto again = renderDucking (folder, opening, "again");
    ASSERT_EQ (again.result.run.exitCode, 0);
    expectSameAudio (once.voiceOut, again.voiceOut, "voice");
    expectSameAudio (once.musicOut, again.musicOut, "music");
}

TEST_P (LatencyWithoutPrepare, LookaheadChangedWhileStoppedLinesUpAtTheNextPlay)
{
    // Played at 100 ms; stopped, the receiver goes to 200 ms and the send follows it; played again.
    auto s = brief (GetParam(), 3);
    s.receiverParameters = { { "lookahead", 2 } };
    s.receiverStoppedChanges = { { "lookahead", 3 } };
    // The first pass publishes no voice (the gate stays shut): without a prepare the receiver also
    // reads that pass's bus entries at the same timeline positions.
    s.sendParameters = { { "gate", 0 } };
    s.sendStoppedChanges = { { "gate", -60 } };
    s.passes = 2;
    s.settleMs = 2500;
    s.prepareAgain = false;

    ScratchFolder folder;
    const auto r = renderDucking (folder, s);
    ASSERT_EQ (r.result.run.exitCode, 0);
    EXPECT_EQ (reportedLatency (r.result.report, "music", 0, 0, "latencyPrepared"), 4800);
    EXPECT_EQ (reportedLatency (r.result.report, "voice", 0, 0, "latencyPrepared"), 0);
    EXPECT_EQ (reportedLatency (r.result.report, "music", 0, 0, "latencyAfterSettle"), 9600);
    EXPECT_EQ (reportedLatency (r.result.report, "voice", 0, 0, "latencyAfterSettle"), 9600);
    expectAlignedWithLookahead (r, s, 1);
}

INSTANTIATE_TEST_SUITE_P (BothGenerations, LatencyWithoutPrepare,
                          ::testing::Values (Pair { Bundle::sendXenra, Bundle::receiverXenra },
                                             Pair { Bundle::send, Bundle::receiver }),
                          [] (const auto& info) { return pairName (info.param); });
