// The order in which the host runs the tracks within a block, and whether they run in one
// process or two, changes nothing that a listener hears once a lookahead is set.
#include "tests/e2e/DuckingScenario.h"

using namespace kestrova::test;

namespace
{
DuckingScenario lookaheadScenario()
{
    DuckingScenario s;
    s.lookaheadChoice = 4; // 500 ms
    s.voiceStartBlock = 100;
    s.voiceEndBlock = 140;
    s.seconds = 2.5;
    return s;
}
} // namespace

// Two host processes in step on the same timeline produce exactly what one process produces.
TEST (ProcessOrder, TwoProcessesMatchOneProcessSampleForSample)
{
    for (int lookahead : { 0, 2 })
    {
        auto scenario = lookaheadScenario();
        scenario.lookaheadChoice = lookahead;
        ScratchFolder folder;
        const auto one = renderDucking (folder, scenario);
        const auto two = renderDuckingInTwoProcesses (folder, scenario);
        ASSERT_EQ (one.result.run.exitCode, 0);
        ASSERT_EQ (two.result.run.exitCode, 0);
        ASSERT_EQ (one.musicOut.getNumSamples(), two.musicOut.getNumSamples());

        for (int n = 0; n < one.musicOut.getNumSamples(); ++n)
            ASSERT_EQ (one.musicOut.getSample (0, n), two.musicOut.getSample (0, n)) << "lookahead " << lookahead << " sample " << n;
    }
}

// With a random track order per block, a receiver may see the voice's first block one block
// later (when it runs before the send). With a 500 ms lookahead that shift stays inside the
// lookahead: the music is fully ducked when the voice reaches the output, and from there on the
// output equals the fixed-order render sample for sample, release included.
TEST (ProcessOrder, RandomOrderPerBlockGivesTheSameDuckWhenALookaheadIsSet)
{
    const auto scenario = lookaheadScenario();
    const int L = scenario.lookaheadSamples(), B = 512;
    const int voiceAtOutput = scenario.voiceStartBlock * B + L;
    ScratchFolder folder;
    const auto fixed = renderDucking (folder, scenario, "fixed");
    ASSERT_EQ (fixed.result.run.exitCode, 0);

    std::set<int> onsets;

    for (int seed : { 1, 2, 3, 4 })
    {
        auto shuffled = scenario;
        shuffled.shuffleSeed = seed;
        const auto r = renderDucking (folder, shuffled, "seed" + juce::String (seed));
        ASSERT_EQ (r.result.run.exitCode, 0);

        const int onset = r.firstDuckedBlockStart (B);
        onsets.insert (onset);
        EXPECT_TRUE (onset == scenario.voiceStartBlock * B || onset == (scenario.voiceStartBlock + 1) * B) << "seed " << seed;
        EXPECT_NEAR (r.gainAt (voiceAtOutput), std::pow (10.0f, -15.0f / 20.0f), 1.0e-4f) << "seed " << seed;

        for (int n = voiceAtOutput; n < r.musicOut.getNumSamples(); ++n)
            ASSERT_EQ (r.musicOut.getSample (0, n), fixed.musicOut.getSample (0, n)) << "seed " << seed << " sample " << n;
    }

    // The seeds are chosen so that both orders occur in the voice's first block.
    EXPECT_EQ (onsets.size(), 2u);

    // Without the barrier's fixed order, the receiver can run first: the model's late onset.
    const auto settings = scenario.settings();
    const auto late = duckingBlocks (settings, scenario.loudSendBlocks(), false);
    EXPECT_TRUE (late[(size_t) scenario.voiceStartBlock + 1] && ! late[(size_t) scenario.voiceStartBlock]);
}
