// Steady-state reductions from golden/eq_compressor_golden.py: the gain curve gives
// (1 - 1/ratio) * over beyond the knee and (1 - 1/ratio) * (over + 4)² / 16 inside it; run sample by
// sample in float32 the smoothing stalls a few 1e-4 dB short of it (0.6179, 6.1800, 8.9995).
#include "send_edition/dsp/Compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kestrova::send_edition;

namespace
{
// Runs `seconds` of a constant (DC) level, whose RMS equals its amplitude, in 512-sample blocks.
float settleOnLevel (CompressorState& c, float levelDb, const CompressorSettings& s, float seconds = 10.0f)
{
    c.prepare (48000.0);
    const float amplitude = std::pow (10.0f, levelDb / 20.0f);
    std::vector<float> block (512);
    const int blocks = static_cast<int> (seconds * 48000.0f / 512.0f);
    for (int b = 0; b < blocks; ++b)
    {
        std::fill (block.begin(), block.end(), amplitude);
        float* ch[] = { block.data() };
        c.process (ch, 1, 512, s);
    }
    return c.gainReductionDb;
}
} // namespace

TEST (Compressor, ThresholdMapping)
{
    struct Case { float amount, db; };
    for (auto c : { Case { 0.0f, -3.0f }, Case { 40.0f, -21.8f }, Case { 100.0f, -50.0f } })
        EXPECT_NEAR (CompressorState::thresholdDbFor (c.amount), c.db, 1e-5f) << c.amount;
}

TEST (Compressor, CoefficientsAt48k)
{
    CompressorState c;
    c.prepare (48000.0);
    c.process (nullptr, 0, 0, {});
    EXPECT_NEAR (c.rmsCoeff, 1.0 - std::exp (-1.0 / (48000.0 * 0.03)), 1e-9);
    EXPECT_NEAR (c.attackCoeff, 0.0020811, 1e-7);
    EXPECT_NEAR (c.releaseFastCoeff, 0.00020831, 1e-8);
    EXPECT_NEAR (c.releaseSlowCoeff, 0.000052082, 1e-9);
}

TEST (Compressor, SteadyStateGainReduction)
{
    struct Case { float overDb; bool limit; float expectedDb; float tolerance; };
    const Case cases[] = {
        { 0.0f, false, 0.61795f, 2e-4f },
        { 10.0f, false, 6.17996f, 2e-4f },
        { 10.0f, true, 8.99945f, 2e-4f },
        { -5.0f, false, 0.0f, 1e-6f },
        { 2.0f, false, 1.390565f, 1e-3f }, // inside the knee: 0.618029 * 36 / 16
    };
    for (const auto& c : cases)
    {
        CompressorState comp;
        CompressorSettings s;
        s.compLimit = c.limit;
        const float threshold = CompressorState::thresholdDbFor (s.compThreshold);
        EXPECT_NEAR (settleOnLevel (comp, threshold + c.overDb, s), c.expectedDb, c.tolerance)
            << "over " << c.overDb << " limit " << c.limit;
    }
}

TEST (Compressor, ZeroChannelsRewritesParametersOnly)
{
    CompressorState c;
    c.meanSquare = 0.5f;
    c.gainReductionDb = 3.0f;
    CompressorSettings s;
    s.compThreshold = 0.0f;
    s.compLimit = true;
    s.compMakeup = 6.0f;
    c.process (nullptr, 0, 64, s);
    EXPECT_FLOAT_EQ (c.thresholdDb, -3.0f);
    EXPECT_FLOAT_EQ (c.ratio, 10.0f);
    EXPECT_NEAR (c.makeupGain, 1.99526f, 1e-5f);
    EXPECT_EQ (c.meanSquare, 0.5f);
    EXPECT_EQ (c.gainReductionDb, 3.0f);
}

TEST (Compressor, SilenceStaysSilentAndReleases)
{
    CompressorState c;
    c.prepare (48000.0);
    c.gainReductionDb = 6.0f;
    std::vector<float> x (48000, 0.0f);
    float* ch[] = { x.data() };
    c.process (ch, 1, 48000, {});
    for (float v : x)
        ASSERT_EQ (v, 0.0f);
    EXPECT_LT (c.gainReductionDb, 6.0f * std::exp (-1.0f / 0.45f)); // slower than 400 ms only briefly
    EXPECT_GE (c.gainReductionDb, 0.0f);
}

TEST (Compressor, MakeupFarBelowThreshold)
{
    CompressorState c;
    c.prepare (48000.0);
    CompressorSettings s;
    s.compMakeup = 6.0f;
    std::vector<float> x (256, 0.001f); // -60 dB
    float* ch[] = { x.data() };
    c.process (ch, 1, 256, s);
    EXPECT_NEAR (x.back(), 0.001f * 1.99526f, 1e-7f);
}

TEST (Compressor, OppositePhaseChannelsAreNotCompressed)
{
    CompressorState c;
    c.prepare (48000.0);
    std::vector<float> left (4800, 0.9f), right (4800, -0.9f);
    float* ch[] = { left.data(), right.data() };
    c.process (ch, 2, 4800, {});
    EXPECT_EQ (c.gainReductionDb, 0.0f);
    EXPECT_FLOAT_EQ (left.back(), 0.9f);
}

TEST (Compressor, RecoversAfterNonFiniteSample)
{
    CompressorState c;
    c.prepare (48000.0);
    std::vector<float> x (512, 0.5f);
    x[10] = std::numeric_limits<float>::infinity();
    x[20] = std::nanf ("");
    float* ch[] = { x.data() };
    c.process (ch, 1, 512, {});
    EXPECT_TRUE (std::isfinite (c.meanSquare));
    EXPECT_TRUE (std::isfinite (c.gainReductionDb));
    EXPECT_TRUE (std::isfinite (x[21]));

    std::vector<float> y (512, 0.5f);
    float* ch2[] = { y.data() };
    c.process (ch2, 1, 512, {});
    for (float v : y)
        ASSERT_TRUE (std::isfinite (v));
}

// The smoothing step against its formula written out plainly: attack while the target lies above,
// otherwise the release blended from 100 ms (small) to 400 ms (6 dB or more) by (g - t) / 6.
TEST (Compressor, SmoothingStepFollowsTheFormula)
{
    CompressorState c;
    c.prepare (48000.0);
    c.beginBlock ({});
    auto smoothing = c.smoother();
    float g = 0.0f;
    int steps = 0;
    // Targets far above (attack), just above, a little below (fast release), far below (slow).
    for (float target : { 90.0f, 90.5f, 89.0f, 30.0f, 0.0f, 3.0f, 2.9f, 0.0f, 12.0f })
        for (int i = 0; i < 3000; ++i, ++steps)
        {
            if (target > g)
                g = g + (target - g) * c.attackCoeff;
            else
            {
                const float blend = std::clamp ((g - target) / 6.0f, 0.0f, 1.0f);
                g = g + (c.releaseFastCoeff + (c.releaseSlowCoeff - c.releaseFastCoeff) * blend) * (target - g);
            }
            ASSERT_NEAR (smoothing.step (target), g, 1e-5f * std::max (1.0f, g)) << "step " << steps;
        }
}
