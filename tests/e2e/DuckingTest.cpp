// A voice through a send and music through a receiver on one timeline: the music is ducked by
// `amount` while the voice is above the threshold, released after, and the lookahead moves the
// duck earlier by exactly the lookahead. Every generation pairing speaks the same bus.
#include "tests/e2e/DuckingScenario.h"

using namespace kestrova::test;

namespace
{
struct DuckCase
{
    Bundle send, receiver;
    int lookaheadChoice;
};

std::vector<DuckCase> duckCases()
{
    std::vector<DuckCase> cases;

    for (auto [send, receiver] : { std::pair { Bundle::sendXenra, Bundle::receiverXenra },
                                   std::pair { Bundle::sendXenra, Bundle::receiver },
                                   std::pair { Bundle::send, Bundle::receiverXenra },
                                   std::pair { Bundle::send, Bundle::receiver } })
        for (int choice : { 0, 2, 4 }) // OFF, 100 ms, 500 ms
            cases.push_back ({ send, receiver, choice });

    return cases;
}

std::string caseName (const DuckCase& c)
{
    return pairLabel (c.send, c.receiver) + "_lookahead" + std::to_string (c.lookaheadChoice);
}

// As the test name: raw bytes would change the name from build to build.
void PrintTo (const DuckCase& c, std::ostream* os)
{
    *os << caseName (c);
}

class Ducking : public ::testing::TestWithParam<DuckCase>
{
};
} // namespace

TEST_P (Ducking, MusicFollowsTheModelledGainCurveOnTheSharedTimeline)
{
    const auto& c = GetParam();
    const auto scenario = DuckingScenario::between (c.send, c.receiver, c.lookaheadChoice);

    ScratchFolder folder;
    const auto r = renderDucking (folder, scenario);
    ASSERT_EQ (r.result.run.exitCode, 0);
    ASSERT_EQ (r.musicOut.getNumSamples(), scenario.numSamples());

    const auto settings = scenario.settings();
    const int L = scenario.lookaheadSamples(), B = settings.blockSize, N = scenario.numSamples();
    EXPECT_EQ (reportedLatency (r.result.report, "music", 0, 0, "latencyPrepared"), L);

    // The receiver's own delay: silence until its lookahead has passed.
    for (int n = 0; n < L; ++n)
        ASSERT_EQ (r.musicOut.getSample (0, n), 0.0f) << "sample " << n;

    // The duck starts in the output block where the send first publishes the voice. The output
    // is the music delayed by L, so on the music's own timeline the duck comes exactly L before
    // the voice.
    const int voiceStart = scenario.voiceStartBlock * B;
    const int onsetOnMusicTimeline = r.firstDuckedBlockStart (B) - L;
    EXPECT_EQ (voiceStart - onsetOnMusicTimeline, L);

    // Full duck by `amount` where the voice ends on the aligned timeline, and back to unity at the end.
    const float fullDuck = std::pow (10.0f, -15.0f / 20.0f);
    EXPECT_NEAR (r.gainAt (scenario.voiceEndBlock * B - 1 + L), fullDuck, 1.0e-4f);
    EXPECT_NEAR (r.gainAt (N - 1), 1.0f, 1.0e-4f);

    // Sample by sample, the gain follows the independent model.
    expectGainFollowsModel (r, scenario);
}

INSTANTIATE_TEST_SUITE_P (Pairs, Ducking, ::testing::ValuesIn (duckCases()),
                          [] (const auto& info) { return caseName (info.param); });

// Only the distance between the send's and the receiver's positions matters: the same render an
// hour into the timeline gives the same audio.
TEST (Ducking, SameResultAnywhereOnTheTimeline)
{
    auto scenario = DuckingScenario::between (Bundle::sendXenra, Bundle::receiverXenra, 2);
    ScratchFolder folder;
    const auto atStart = renderDucking (folder, scenario, "start");
    scenario.startSample = 48000LL * 3600;
    const auto later = renderDucking (folder, scenario, "later");
    ASSERT_EQ (atStart.result.run.exitCode, 0);
    ASSERT_EQ (later.result.run.exitCode, 0);
    ASSERT_EQ (atStart.musicOut.getNumSamples(), later.musicOut.getNumSamples());

    for (int n = 0; n < later.musicOut.getNumSamples(); ++n)
        ASSERT_EQ (later.musicOut.getSample (0, n), atStart.musicOut.getSample (0, n)) << "sample " << n;
}

// The model's release shape against the figures published for the gain curve table.
TEST (DuckModel, ReleaseShapeMatchesThePublishedCurvePoints)
{
    EXPECT_NEAR (releaseShape (256.0 / 1024.0), 0.41655, 1.0e-5);
    EXPECT_NEAR (releaseShape (512.0 / 1024.0), 0.78658, 1.0e-5);
    EXPECT_NEAR (releaseShape (768.0 / 1024.0), 0.95571, 1.0e-5);
    EXPECT_NEAR (releaseShape (1.0), 1.0, 1.0e-12);
    EXPECT_NEAR (attackSamplesFor ({ 48000.0, 512, 70.0 }), 0.408879 * 48000.0, 0.05);
}
