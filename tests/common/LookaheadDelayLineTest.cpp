#include "common/dsp/LookaheadDelayLine.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using kestrova::common::LookaheadDelayLine;

namespace
{
// Runs a ramp 1..total through a fresh line split into the given block lengths (cycled), on two
// channels (the second negated); returns the output of channel 0 and checks channel 1 mirrors it.
std::vector<float> runSplit (int delay, int total, const std::vector<int>& blocks)
{
    LookaheadDelayLine line;
    line.prepare (delay);
    std::vector<float> left (static_cast<size_t> (total)), right (static_cast<size_t> (total));
    std::iota (left.begin(), left.end(), 1.0f);
    for (size_t i = 0; i < right.size(); ++i)
        right[i] = -left[i];

    int pos = 0;
    for (size_t b = 0; pos < total; ++b)
    {
        const auto n = std::min (blocks[b % blocks.size()], total - pos);
        float* ch[] = { left.data() + pos, right.data() + pos };
        line.process (ch, 2, n, 2);
        pos += n;
    }
    for (size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ (right[i], -left[i]) << i;
    return left;
}
} // namespace

TEST (LookaheadDelayLine, DelaysByExactlyTheDelayAcrossBlocks)
{
    LookaheadDelayLine line;
    line.prepare (3);
    std::vector<float> a { 1, 2, 3, 4, 5, 6 };
    float* ch[] = { a.data() };
    line.process (ch, 1, 6, 2);
    EXPECT_EQ (a, (std::vector<float> { 0, 0, 0, 1, 2, 3 }));

    std::vector<float> b { 7, 8 };
    float* ch2[] = { b.data() };
    line.process (ch2, 1, 2, 2);
    EXPECT_EQ (b, (std::vector<float> { 4, 5 }));
}

TEST (LookaheadDelayLine, OutputIndependentOfBlockSplitting)
{
    for (const auto delay : { 1, 3, 7, 64 })
    {
        const auto whole = runSplit (delay, 300, { 300 });
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ (whole[i], i < static_cast<size_t> (delay) ? 0.0f : static_cast<float> (i + 1 - static_cast<size_t> (delay)));

        // Blocks shorter and longer than the ring.
        for (const auto& split : std::vector<std::vector<int>> { { 1, 2, 3 }, { 5 }, { 100, 1 }, { 129 } })
            EXPECT_EQ (runSplit (delay, 300, split), whole) << "delay " << delay;
    }
}

TEST (LookaheadDelayLine, ZeroDelayLeavesAudioUntouched)
{
    LookaheadDelayLine line;
    line.prepare (0);
    std::vector<float> a { 0.25f, -1.5f, 1.0e-30f };
    const auto before = a;
    float* ch[] = { a.data() };
    line.process (ch, 1, 3, 1);
    EXPECT_EQ (a, before);

    line.prepare (-5);
    EXPECT_EQ (line.getDelaySamples(), 0);
    EXPECT_EQ (line.getBufferLength(), 1);
}

TEST (LookaheadDelayLine, ChannelsBeyondTwoOrTheLimitAreNotDelayed)
{
    LookaheadDelayLine line;
    line.prepare (2);
    std::vector<std::vector<float>> data (4, std::vector<float> { 1, 2, 3 });
    float* ch[] = { data[0].data(), data[1].data(), data[2].data(), data[3].data() };
    line.process (ch, 4, 3, 4);
    EXPECT_EQ (data[0], (std::vector<float> { 0, 0, 1 }));
    EXPECT_EQ (data[1], (std::vector<float> { 0, 0, 1 }));
    EXPECT_EQ (data[2], (std::vector<float> { 1, 2, 3 }));

    // A channel limit of 1 (mono input) delays only channel 0.
    line.prepare (2);
    std::vector<std::vector<float>> two (2, std::vector<float> { 1, 2, 3 });
    float* ch2[] = { two[0].data(), two[1].data() };
    line.process (ch2, 2, 3, 1);
    EXPECT_EQ (two[1], (std::vector<float> { 1, 2, 3 }));
}

TEST (LookaheadDelayLine, PrepareClearsThePast)
{
    LookaheadDelayLine line;
    line.prepare (2);
    std::vector<float> a { 9, 9, 9 };
    float* ch[] = { a.data() };
    line.process (ch, 1, 3, 1);
    line.prepare (2);
    std::vector<float> b { 1, 2, 3 };
    float* ch2[] = { b.data() };
    line.process (ch2, 1, 3, 1);
    EXPECT_EQ (b, (std::vector<float> { 0, 0, 1 }));
}
