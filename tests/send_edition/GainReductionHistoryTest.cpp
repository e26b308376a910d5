#include "send_edition/dsp/GainReductionHistory.h"

#include <gtest/gtest.h>

using kestrova::send_edition::GainReductionHistory;

TEST (GainReductionHistory, ShowsTheValueFromOneDelayAgo)
{
    GainReductionHistory h;
    // Blocks of 100 samples with reductions 1, 2, 3, ... ; delay 250 samples.
    float shown[8] {};
    for (int b = 0; b < 8; ++b)
    {
        const float current = float (b + 1);
        h.push (100, current);
        shown[b] = h.delayed (250, current);
    }
    // count = 100..800; target = count - 250. Nothing before target > 0; then the first block
    // whose end reached the target.
    const float expected[8] = { 0, 0, 1, 2, 3, 4, 5, 6 };
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (shown[b], expected[b]) << b;
}

TEST (GainReductionHistory, NoDelayShowsCurrentAndResetRestarts)
{
    GainReductionHistory h;
    h.push (64, 2.0f);
    EXPECT_EQ (h.delayed (0, 5.0f), 5.0f);
    h.reset();
    EXPECT_EQ (h.samplesProcessed(), 0);
    h.push (64, 2.0f);
    EXPECT_EQ (h.delayed (100, 5.0f), 0.0f);
}

TEST (GainReductionHistory, FullRingDropsOldestAndFallsBackToCurrent)
{
    GainReductionHistory h;
    for (int i = 0; i < GainReductionHistory::capacity + 10; ++i)
        h.push (1, float (i));
    // Entries older than the ring are gone: a delay beyond them shows the oldest kept entry.
    EXPECT_EQ (h.delayed (GainReductionHistory::capacity + 5, -1.0f), 11.0f);
}
