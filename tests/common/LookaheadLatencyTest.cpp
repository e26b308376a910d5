/*
 * Tests the free functions that turn a lookahead choice into milliseconds, and milliseconds into
 * sample counts. The sample counts come in two forms: one capped for preparing the delay, and one
 * reported as latency. Each case table lists inputs with the exact result expected, including
 * out-of-range, fractional and NaN choices and zero or negative rates.
 */
#include "common/dsp/LookaheadLatency.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrova::common;

TEST (LookaheadLatency, ChoiceToMilliseconds)
{
    // Choices 0 to 5 give 0, 50, 100, 200, 500 and 1000 ms. Fractions round to nearest with halves
    // to even (2.5 → 100, 3.5 → 500, 1.4 → 50), out-of-range values clamp, and NaN gives 0.
    const struct { float value; int ms; } cases[] = {
        { 0.0f, 0 }, { 1.0f, 50 }, { 2.0f, 100 }, { 3.0f, 200 }, { 4.0f, 500 }, { 5.0f, 1000 },
        { -1.0f, 0 }, { 9.0f, 1000 }, { 2.5f, 100 }, { 3.5f, 500 }, { 1.4f, 50 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lookaheadMsForChoice (c.value), c.ms) << c.value;
}

TEST (LookaheadLatency, MillisecondsToSamplesRoundsHalvesToEven)
{
    // Negative milliseconds and a rate of 0 give 0; 1500 ms at 48000 Hz stops at 48000, the count
    // for 1000 ms.
    const struct { int ms; double rate; int64_t samples; } cases[] = {
        { 200, 48000.0, 9600 }, { 100, 44100.0, 4410 }, { 50, 44100.0, 2205 },
        { 1500, 48000.0, 48000 }, { -3, 48000.0, 0 }, { 1, 22050.0, 22 }, // 22.05 → 22
        { 1, 2500.0, 2 }, { 1, 3500.0, 4 },                                // 2.5 → 2, 3.5 → 4
        { 100, 0.0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lookaheadMsToSamples (c.ms, c.rate), c.samples) << c.ms << " ms at " << c.rate;
}

TEST (LookaheadLatency, PreparedDelayIsCappedAtTwoHundredFortyBlocks)
{
    // The cap is 240 × block size: with blocks of 64 it is 15360, below the 24000 that 500 ms
    // needs at 48000 Hz, so the cap wins; with blocks of 512 it is 122880 and the 24000 stands.
    const struct { int ms; double rate; int block; int64_t samples; } cases[] = {
        { 500, 48000.0, 512, 24000 },
        { 500, 48000.0, 64, 15360 },
        { 1000, 48000.0, 128, 30720 },
        { 1000, 48000.0, 512, 48000 },
        { 1000, 96000.0, 256, 61440 },
        { 1000, 48000.0, 0, 240 },   // block size 0 counts as 1
        { 200, 0.0, 512, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (preparedLookaheadSamples (c.ms, c.rate, c.block), c.samples) << c.ms << " ms, block " << c.block;
}

TEST (LookaheadLatency, ReportedLatencyKeepsToTheLastPreparedCap)
{
    // With no usable rate and no prepared block, 1000 ms is reported at the 48000 Hz fallback,
    // uncapped; otherwise the cap follows the prepared block, as in 240 × 128 = 30720.
    const struct { int ms; double rate; int preparedBlock; int64_t samples; } cases[] = {
        { 200, 44100.0, 512, 8820 },
        { 1000, 0.0, 0, 48000 },     // no prepare yet: the fallback rate, nothing to cap by
        { 1000, -1.0, 0, 48000 },
        { 1000, 48000.0, 128, 30720 },
        { 1000, 48000.0, 1024, 48000 },
        { 500, 44100.0, 64, 15360 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (reportedLookaheadSamples (c.ms, c.rate, c.preparedBlock), c.samples)
            << c.ms << " ms at " << c.rate << ", prepared block " << c.preparedBlock;
}
