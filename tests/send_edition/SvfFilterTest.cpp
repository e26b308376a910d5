/*
 * These tests check SvfFilter, a state-variable realisation of MatchedBiquad designs, against
 * explicit expectations. They cover the coefficients derived for a unity design and for a worked 1
 * kHz peak, and impulse responses matched against a double-precision direct-form reference. They
 * also check that a filter without coefficients passes audio untouched, that re-setting
 * coefficients keeps the running state while clearState drops it, that the filter recovers after a
 * NaN, and that a non-finite design is refused.
 */
#include "send_edition/dsp/SvfFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kestrova::send_edition;

namespace
{
// This is the default number of impulse samples each response is compared over.
constexpr int length = 256;

std::vector<float> impulse (int n = length)
{
    std::vector<float> x (static_cast<size_t> (n), 0.0f);
    x[0] = 1.0f;
    return x;
}

// Direct form I in double: the reference the state-variable realisation must reproduce.
std::vector<double> directFormResponse (const MatchedBiquad& d, const std::vector<float>& x)
{
    std::vector<double> y (x.size());
    // x1 and x2 are the past inputs and v1 and v2 the past biquad outputs. w1 and w2 are past
    // biquad outputs kept for the optional correction stage.
    double x1 = 0, x2 = 0, v1 = 0, v2 = 0, w1 = 0, w2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double v = d.b0 * x[i] + d.b1 * x1 + d.b2 * x2 - d.a1 * v1 - d.a2 * v2;
        x2 = x1; x1 = x[i]; v2 = v1; v1 = v;
        // When correctionEnabled is set, a second three-tap stage with coefficients c0 to c2 runs
        // on the biquad output; otherwise the output is the biquad's own.
        y[i] = d.correctionEnabled ? d.c0 * v + d.c1 * w1 + d.c2 * w2 : v;
        w2 = w1; w1 = v;
    }
    return y;
}

// Takes x by value, processes it in place by passing the same pointer as input and output, and
// returns the filtered copy.
std::vector<float> run (SvfFilter& f, std::vector<float> x)
{
    float* ch[] = { x.data() };
    f.process (ch, ch, 1, static_cast<int> (x.size()));
    return x;
}
} // namespace

TEST (SvfFilter, UnityDesignPassesInputThrough)
{
    SvfFilter f (1);
    // A default-constructed MatchedBiquad must map to a pass-through filter, so the five samples
    // below come back unchanged.
    f.setCoefficients (MatchedBiquad {});
    const auto& c = f.getCoefficients();
    EXPECT_FLOAT_EQ (c.g, 1.0f);
    EXPECT_FLOAT_EQ (c.k, 2.0f);
    EXPECT_FLOAT_EQ (c.a, 0.25f);
    EXPECT_FLOAT_EQ (c.mHp, 1.0f);
    EXPECT_FLOAT_EQ (c.mBp, 2.0f);
    EXPECT_FLOAT_EQ (c.mLp, 1.0f);

    std::vector<float> x { 0.5f, -1.0f, 0.25f, 0.0f, 0.75f };
    const auto y = run (f, x);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR (y[i], x[i], 1e-6f);
}

TEST (SvfFilter, WorkedPeakRealisation)
{
    SvfFilter f (1);
    f.setCoefficients (designMatchedBiquad (1000.0, 6.0, 0.7f, DesignType::peak, 48000.0));
    const auto& c = f.getCoefficients();
    EXPECT_NEAR (c.g, 0.0654955, 1e-6);
    EXPECT_NEAR (c.k, 1.013502, 1e-6);
    EXPECT_NEAR (c.a, 0.933995, 1e-6);
    EXPECT_NEAR (c.mHp, 0.942374, 1e-6);
    EXPECT_NEAR (c.mBp, 1.897398, 1e-6);
    EXPECT_NEAR (c.mLp, 0.938284, 1e-6);
}

TEST (SvfFilter, ImpulseResponseEqualsDirectForm)
{
    const MatchedBiquad designs[] = {
        designMatchedBiquad (1000.0, 6.0, 0.7f, DesignType::peak, 48000.0),
        designMatchedBiquad (1000.0, 18.0, 0.1, DesignType::peak, 48000.0),
        designMatchedBiquad (100.0, 6.0, 0.71f, DesignType::lowShelf, 48000.0),
        designMatchedBiquad (8000.0, -6.0, 0.71f, DesignType::highShelf, 44100.0),
    };
    for (const auto& d : designs)
    {
        SvfFilter f (1);
        f.setCoefficients (d);
        const auto y = run (f, impulse());
        const auto ref = directFormResponse (d, impulse());
        // The tolerance of 2e-5 covers float state against the double reference over 256 samples.
        // An ASSERT is used so a mismatch reports only its first sample.
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR (y[i], ref[i], 2e-5) << "sample " << i;
    }
}

TEST (SvfFilter, NeverDesignedLeavesBufferUnchanged)
{
    SvfFilter f (2);
    std::vector<float> x { 1.0f, 2.0f, 3.0f };
    // A filter that was never given coefficients leaves the data alone, whether it was built for
    // two channels and run on one, or default-constructed.
    EXPECT_EQ (run (f, x), x);
    SvfFilter empty;
    EXPECT_EQ (run (empty, x), x);
}

TEST (SvfFilter, CoefficientUpdateKeepsStatesClearStateDropsThem)
{
    const auto d = designMatchedBiquad (1000.0, 6.0, 0.7f, DesignType::peak, 48000.0);
    SvfFilter whole (1);
    whole.setCoefficients (d);
    const auto expected = run (whole, impulse (64));

    SvfFilter split (1);
    split.setCoefficients (d);
    auto x = impulse (64);
    const auto first = run (split, std::vector<float> (x.begin(), x.begin() + 32));
    // Setting the same design halfway through must not clear the filter state, so the two
    // 32-sample halves reproduce the whole 64-sample response.
    split.setCoefficients (d);
    const auto second = run (split, std::vector<float> (x.begin() + 32, x.end()));
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_FLOAT_EQ (first[i], expected[i]);
        EXPECT_FLOAT_EQ (second[i], expected[i + 32]);
    }

    // After clearState, silence in gives exact silence out. Any state left from the impulse would
    // ring into these 8 samples.
    split.clearState();
    EXPECT_EQ (run (split, std::vector<float> (8, 0.0f)), std::vector<float> (8, 0.0f));
}

TEST (SvfFilter, RecoversAfterNonFiniteInput)
{
    const auto d = designMatchedBiquad (1000.0, 6.0, 0.7f, DesignType::peak, 48000.0);
    SvfFilter f (1);
    f.setCoefficients (d);
    auto poisoned = impulse (16);
    poisoned[3] = std::nanf ("");
    // After a NaN at sample 3, the next run must equal a fresh filter's output exactly, so the
    // poisoned state cannot survive.
    run (f, poisoned);

    SvfFilter fresh (1);
    fresh.setCoefficients (d);
    const auto y = run (f, impulse (64));
    EXPECT_EQ (y, run (fresh, impulse (64)));
}

TEST (SvfFilter, DesignWithoutFiniteRealisationKeepsPreviousCoefficients)
{
    SvfFilter f (1);
    const auto good = designMatchedBiquad (1000.0, 6.0, 0.7f, DesignType::peak, 48000.0);
    f.setCoefficients (good);
    MatchedBiquad bad = good;
    // A NaN in a1 gives a design with no finite realisation, and g must keep the previous design's
    // value.
    bad.a1 = std::nan ("");
    f.setCoefficients (bad);
    EXPECT_NEAR (f.getCoefficients().g, 0.0654955, 1e-6);
}
