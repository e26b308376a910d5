// A send that has stopped receiving blocks takes the lookahead of the receivers that played with
// it and reports it as latency; from then on its audio is delayed by exactly that much, after the
// next prepare or, in a host that never prepares again, at the next block; in one host process or
// across two.
#include "tests/e2e/DuckingScenario.h"

using namespace kestrova::test;

namespace
{
struct FollowCase
{
    Bundle send, receiver;
    bool twoProcesses;
    bool prepareAgain = true;
};

std::string caseName (const FollowCase& c)
{
    return pairLabel (c.send, c.receiver)
         + (c.twoProcesses ? "_TwoProcesses" : "_OneProcess") + (c.prepareAgain ? "" : "_NeverPreparedAgain");
}

// As the test name: raw bytes would change the name from build to build.
void PrintTo (const FollowCase& c, std::ostream* os)
{
    *os << caseName (c);
}

class LatencyFollow : public ::testing::TestWithParam<FollowCase>
{
};
} // namespace

TEST_P (LatencyFollow, SendFollowsReceiverLookaheadOnceIdleAndDelaysByIt)
{
    const auto& c = GetParam();
    auto scenario = DuckingScenario::between (c.send, c.receiver, 3); // 200 ms = 9600 samples
    scenario.passes = 2;
    scenario.settleMs = 3000; // the receiver claims its table entry within 1 s, the send follows 250 ms after it
    scenario.seconds = 1.6;
    scenario.voiceStartBlock = 20;
    scenario.voiceEndBlock = 60;
    scenario.prepareAgain = c.prepareAgain;

    if (! c.prepareAgain)
    {
        // Without a prepare the receiver also reads the first pass's bus entries at the same
        // timeline positions; that pass publishes none (the gate stays shut), so the second pass
        // compares with the model alone.
        scenario.sendParameters = { { "gate", 0 } };
        scenario.sendStoppedChanges = { { "gate", -60 } };
    }

    ScratchFolder folder;
    const auto r = c.twoProcesses ? renderDuckingInTwoProcesses (folder, scenario) : renderDucking (folder, scenario);
    ASSERT_EQ (r.result.run.exitCode, 0);

    const int L = scenario.lookaheadSamples();
    const auto& report = r.result.report;
    EXPECT_EQ (reportedLatency (report, "music", 0, 0, "latencyPrepared"), L);
    EXPECT_EQ (reportedLatency (report, "voice", 0, 0, "latencyPrepared"), 0);
    EXPECT_EQ (reportedLatency (report, "voice", 0, 0, "latencyAfterSettle"), L);
    EXPECT_EQ (reportedLatency (report, "voice", 0, 1, "latencyPrepared"), L);
    EXPECT_EQ (reportedLatency (report, "voice", 0, 1, "latencyAfterSettle"), L);

    // Second pass: the send's audio is its input delayed by the followed lookahead, so the host's
    // delay compensation keeps voice and ducked music aligned; the music still follows the model.
    expectDelayedCopy (r.voiceIn, r.voiceOut, L);
    expectGainFollowsModel (r, scenario);
}

INSTANTIATE_TEST_SUITE_P (Pairs, LatencyFollow,
                          ::testing::Values (FollowCase { Bundle::sendXenra, Bundle::receiverXenra, false },
                                             FollowCase { Bundle::sendXenra, Bundle::receiverXenra, true },
                                             FollowCase { Bundle::send, Bundle::receiverXenra, false },
                                             FollowCase { Bundle::sendXenra, Bundle::receiver, true },
                                             FollowCase { Bundle::send, Bundle::receiver, false },
                                             FollowCase { Bundle::sendXenra, Bundle::receiverXenra, false, false },
                                             FollowCase { Bundle::send, Bundle::receiver, true, false }),
                          [] (const auto& info) { return caseName (info.param); });
