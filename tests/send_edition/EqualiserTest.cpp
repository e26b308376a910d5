// The whole equaliser measured on sines through the real filters, against the golden responses of
// golden/eq_compressor_golden.py.
#include "send_edition/dsp/Equaliser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace kestrova::send_edition;

namespace
{
double measuredGainDb (EqualiserSettings settings, double frequency, double fs = 48000.0)
{
    ThreeBandEqualiser eq;
    eq.prepare (fs, 1);
    const int n = static_cast<int> (fs); // 1 s; settle over the first half
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> (std::sin (2.0 * std::numbers::pi * frequency * i / fs));
    const std::vector<float> input = x;
    for (int start = 0; start < n; start += 512)
    {
        float* ch[] = { x.data() + start };
        eq.process (ch, 1, std::min (512, n - start), settings);
    }
    double inEnergy = 0, outEnergy = 0;
    for (int i = n / 2; i < n; ++i)
    {
        inEnergy += double (input[size_t (i)]) * input[size_t (i)];
        outEnergy += double (x[size_t (i)]) * x[size_t (i)];
    }
    return 10.0 * std::log10 (outEnergy / inEnergy);
}

EqualiserSettings flat()
{
    return {};
}
} // namespace

struct SineCase
{
    const char* name;
    EqualiserSettings settings;
    double frequency, expectedDb;
};

TEST (ThreeBandEqualiser, SineResponses)
{
    auto peak = flat();
    peak.peakGain = 6.0f;
    auto low = flat();
    low.lowShelfGain = 6.0f;
    auto high = flat();
    high.highShelfGain = -6.0f;

    const SineCase cases[] = {
        { "flat", flat(), 50.0, 0.0 },
        { "flat", flat(), 1000.0, 0.0 },
        { "flat", flat(), 12000.0, 0.0 },
        { "peak", peak, 1000.0, 6.000003 },
        { "peak", peak, 8000.0, 0.205143 },
        { "low shelf", low, 100.0, 3.0 },
        { "low shelf", low, 2000.0, 0.0 },
        { "high shelf", high, 8000.0, -3.0 },
        { "high shelf", high, 16000.0, -5.633668 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (measuredGainDb (c.settings, c.frequency), c.expectedDb, 0.02) << c.name << " at " << c.frequency;
}

TEST (ThreeBandEqualiser, ProcessBeforePrepareTouchesNothing)
{
    ThreeBandEqualiser eq;
    std::vector<float> x { 1.0f, 0.5f, -0.25f };
    const auto before = x;
    float* ch[] = { x.data() };
    eq.process (ch, 1, 3, flat());
    EXPECT_EQ (x, before);
}

TEST (ThreeBandEqualiser, FewerBufferChannelsThanPreparedIsSafe)
{
    ThreeBandEqualiser eq;
    eq.prepare (48000.0, 2);
    std::vector<float> x (64, 0.5f);
    float* ch[] = { x.data() };
    auto s = flat();
    s.peakGain = 6.0f;
    eq.process (ch, 1, 64, s); // reads one channel only
    for (float v : x)
        EXPECT_TRUE (std::isfinite (v));
}

TEST (ThreeBandEqualiser, LowSampleRatesStayFinite)
{
    for (double fs : { 8000.0, 11025.0 })
    {
        auto s = flat();
        s.highShelfFreq = 20000.0f;
        s.highShelfGain = 18.0f;
        s.peakFreq = 8000.0f;
        s.peakGain = -18.0f;
        s.lowShelfGain = 12.0f;
        const double db = measuredGainDb (s, 300.0, fs);
        EXPECT_TRUE (std::isfinite (db)) << fs;
    }
}

TEST (ThreeBandEqualiser, DecibelsToGain)
{
    EXPECT_NEAR (decibelsToGain (-18.0f), 0.125893f, 1e-6f);
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0f);
    EXPECT_FLOAT_EQ (decibelsToGain (0.0f), 1.0f);
}

// Channel pairs take the interleaved stereo path; it must match the single-channel path bit for bit.
TEST (ThreeBandEqualiser, StereoPathMatchesMonoPath)
{
    auto shaped = flat();
    shaped.peakGain = 7.0f;
    shaped.lowShelfGain = -3.0f;
    shaped.highShelfGain = 4.0f;
    // A peak this close to Nyquist gets no magnitude correction while the shelves keep theirs:
    // bands with and without it side by side in the stereo path.
    auto peakWithoutCorrection = shaped;
    peakWithoutCorrection.peakFreq = 19000.0f;
    peakWithoutCorrection.peakGain = -24.0f;
    peakWithoutCorrection.peakQ = 0.7f;
    const struct
    {
        double sampleRate;
        EqualiserSettings settings;
    } cases[] { { 44100.0, shaped }, { 22050.0, peakWithoutCorrection } };
    for (const auto& c : cases)
    {
        const auto& s = c.settings;
        ThreeBandEqualiser stereo, left, right;
        stereo.prepare (c.sampleRate, 2);
        left.prepare (c.sampleRate, 1);
        right.prepare (c.sampleRate, 1);
        // Short blocks too: the stereo path runs its bands skewed by a sample and fills and drains
        // that pipeline in every block.
        int t = 0;
        for (int n : { 300, 1, 2, 3, 300, 1, 300 })
        {
            std::vector<float> l (static_cast<size_t> (n)), r (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i, ++t)
            {
                l[size_t (i)] = std::sin (0.05f * float (t));
                r[size_t (i)] = 0.5f * std::cos (0.011f * float (t));
            }
            auto lm = l, rm = r;
            float* both[] = { l.data(), r.data() };
            float* onlyLeft[] = { lm.data() };
            float* onlyRight[] = { rm.data() };
            stereo.process (both, 2, n, s);
            left.process (onlyLeft, 1, n, s);
            right.process (onlyRight, 1, n, s);
            ASSERT_EQ (l, lm) << c.sampleRate << " " << t;
            ASSERT_EQ (r, rm) << c.sampleRate << " " << t;
        }
    }
}

// Designs are only recomputed when what they depend on changed: a new rate from prepare (with the
// same channel count, so the filters stay built) and a new setting must both reach the filters.
TEST (ThreeBandEqualiser, RedesignsWhenTheRateOrASettingChanges)
{
    auto expectBandsDesignedFor = [] (const ThreeBandEqualiser& eq, const EqualiserSettings& s, double fs) {
        const MatchedBiquad expected[3] = {
            designMatchedBiquad (s.lowShelfFreq, s.lowShelfGain, 0.71f, DesignType::lowShelf, fs),
            designMatchedBiquad (s.peakFreq, s.peakGain, s.peakQ, DesignType::peak, fs),
            designMatchedBiquad (s.highShelfFreq, s.highShelfGain, 0.71f, DesignType::highShelf, fs),
        };
        for (int b = 0; b < 3; ++b)
        {
            SvfCoefficients c;
            ASSERT_TRUE (makeSvfCoefficients (expected[b], c));
            const auto& actual = eq.band (b).filter.getCoefficients();
            // Near, not equal: the gain in dB comes back from its linear value within rounding.
            auto near = [] (float x) { return 1e-4f * std::abs (x) + 1e-9f; };
            EXPECT_NEAR (actual.g, c.g, near (c.g)) << b << " at " << fs;
            EXPECT_NEAR (actual.mBp, c.mBp, near (c.mBp)) << b << " at " << fs;
            EXPECT_NEAR (actual.c1, c.c1, near (c.c1)) << b << " at " << fs;
        }
    };
    ThreeBandEqualiser eq;
    std::vector<float> l (64, 0.1f), r (64, 0.1f);
    float* ch[] = { l.data(), r.data() };
    auto s = flat();
    s.peakGain = 6.0f;
    s.lowShelfGain = -3.0f;
    s.highShelfGain = 2.0f;

    eq.prepare (48000.0, 2);
    eq.process (ch, 2, 64, s);
    eq.process (ch, 2, 64, s);
    expectBandsDesignedFor (eq, s, 48000.0);

    eq.prepare (96000.0, 2);
    eq.process (ch, 2, 64, s);
    expectBandsDesignedFor (eq, s, 96000.0);

    s.peakGain = 9.0f;
    s.peakQ = 2.0f;
    eq.process (ch, 2, 64, s);
    expectBandsDesignedFor (eq, s, 96000.0);
}
