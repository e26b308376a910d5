#include "common/dsp/LookaheadDelayLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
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

namespace
{
// One block through the line; returns the output.
std::vector<float> run (LookaheadDelayLine& line, std::vector<float> block)
{
    float* ch[] = { block.data() };
    line.process (ch, 1, static_cast<int> (block.size()), 1);
    return block;
}
} // namespace

TEST (LookaheadDelayLine, NewDelayTakesEffectAtTheNextBlockFromAClearedRing)
{
    LookaheadDelayLine line;
    line.prepare (8, 10);
    EXPECT_EQ (line.getMaxDelaySamples(), 10);
    run (line, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }); // the ring is full of input

    // Each change starts from silence: nothing of the old ring (also beyond the new length) leaks.
    const struct { int delay; std::vector<float> in, out; } steps[] = {
        { 3, { 21, 22, 23, 24, 25 }, { 0, 0, 0, 21, 22 } },
        { 3, { 26, 27 }, { 23, 24 } }, // the same length again: the line runs on
        { 0, { 31, 32 }, { 31, 32 } },
        { 8, { 41, 42, 43, 44, 45, 46, 47, 48, 49, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0, 41, 42 } },
        { 1, { 51, 52 }, { 0, 51 } },
    };
    for (const auto& s : steps)
    {
        line.setDelay (s.delay);
        EXPECT_EQ (run (line, s.in), s.out) << "delay " << s.delay;
        EXPECT_EQ (line.getDelaySamples(), s.delay);
    }
}

TEST (LookaheadDelayLine, DelayBeyondThePreparedSizeGetsWhatFitsUntilPrepared)
{
    LookaheadDelayLine line;
    line.prepare (1, 4);
    line.setDelay (100);
    EXPECT_EQ (run (line, { 1, 2, 3, 4, 5, 6 }), (std::vector<float> { 0, 0, 0, 0, 1, 2 }));
    // Taken once: the next block continues the same line.
    EXPECT_EQ (run (line, { 7, 8 }), (std::vector<float> { 3, 4 }));
    EXPECT_EQ (line.getDelaySamples(), 4);

    // Prepare sets its own delay, also over one asked for before it.
    line.setDelay (2);
    line.prepare (5, 0);
    EXPECT_EQ (run (line, { 1, 2, 3, 4, 5, 6 }), (std::vector<float> { 0, 0, 0, 0, 0, 1 }));
    EXPECT_EQ (line.getMaxDelaySamples(), 5);
}

TEST (LookaheadDelayLine, DelaySetFromAnotherThreadWhileBlocksRun)
{
    // Under ThreadSanitizer this shows the hand-over is race-free; in any build each block is
    // its input delayed by one of the two delays, or silence after a change.
    constexpr int kBlock = 64;
    constexpr int kDelays[] = { 5, 70 };
    LookaheadDelayLine line;
    line.prepare (kDelays[0], kDelays[1]);
    std::atomic<bool> done { false };
    std::thread changer ([&] {
        for (int i = 0; ! done.load(); ++i)
            line.setDelay (kDelays[i % 2]);
    });

    // What the line has had since its last change, after d zeros.
    std::vector<float> history (static_cast<size_t> (kDelays[0]), 0.0f);
    int changes = 0, last = kDelays[0];
    float next = 1.0f;
    bool aligned = true;
    for (int b = 0; aligned && changes < 50 && b < 10000000; ++b)
    {
        std::vector<float> block (kBlock);
        std::iota (block.begin(), block.end(), next);
        next += kBlock;
        const auto out = run (line, block);
        const auto d = line.getDelaySamples();
        if (d != last)
        {
            ++changes;
            last = d;
            history.assign (static_cast<size_t> (d), 0.0f);
        }
        history.insert (history.end(), block.begin(), block.end());
        const auto first = history.size() - static_cast<size_t> (kBlock + d);
        for (int j = 0; j < kBlock && aligned; ++j)
        {
            aligned = out[static_cast<size_t> (j)] == history[first + static_cast<size_t> (j)];
            EXPECT_TRUE (aligned) << "block " << b << " sample " << j << " delay " << d;
        }
        if (history.size() > 4096)
            history.erase (history.begin(), history.end() - 1024);
        if (next > 1.0e6f)
            next = 1.0f; // stays exact in float
    }
    done = true;
    changer.join();
    EXPECT_EQ (changes, 50);
}
