/*
 * Checks the gain-shaping pieces of the ducking envelope against values worked out separately.
 * These are the gain curve table, whose entry 1024 is exactly 1; the full attack length for a knob
 * setting under the kneed and linear rules; and GainTransition's lengths, raised-cosine attack and
 * curve-following release. GainTransition is driven directly through setTimes, setTarget and next
 * or fill. DuckingEnvelope is driven through prepare, setParameters and process with a no-op carve
 * callback, and the audio, multiplied in place by the gain, is compared.
 */
#include "common/dsp/DuckingEnvelope.h"
#include "common/dsp/GainTransition.h"

#include <numbers>
#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova::common;

// Golden values from a separate script that solves the Bézier by bisection in double precision
// and integrates the attack knee's slope numerically.
TEST (GainCurve, EntriesAndShape)
{
    GainCurveTable table;
    // The table starts near zero, ends at exactly 1 and must never decrease from one entry to the
    // next.
    buildGainCurveTable (table);
    const struct { int index; double value; double tolerance; } cases[] = {
        { 0, 3.1377567211199525e-13, 1.0e-15 }, { 1, 0.0009395407023470188, 1.0e-9 },
        { 256, 0.4165503817709998, 1.0e-7 },    { 512, 0.7865750357172814, 1.0e-7 },
        { 768, 0.9557078192265074, 1.0e-7 },    { 1023, 0.9999994203298185, 1.0e-7 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (table[static_cast<size_t> (c.index)], c.value, c.tolerance) << c.index;
    EXPECT_EQ (table[1024], 1.0f);
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LE (table[i - 1], table[i]) << i;
}

TEST (GainTransition, FullAttackLengths)
{
    // The two rules agree at 70 ms (70 × 5.8411 ≈ 408.88 ms, and 5 ms gives 29.21 ms); above that
    // the kneed length grows more slowly, reaching exactly 1000 ms at 1000 ms, while the linear
    // one stays at 5.8411 times the knob.
    const struct { double attackMs; AttackLengthRule rule; double fullMs; } cases[] = {
        { 5.0, AttackLengthRule::kneed, 29.205607476808407 },
        { 70.0, AttackLengthRule::kneed, 408.8785046650833 },
        { 100.0, AttackLengthRule::kneed, 544.6049393261194 },
        { 140.0, AttackLengthRule::kneed, 627.7099388317569 },
        { 500.0, AttackLengthRule::kneed, 848.5951491079252 },
        { 1000.0, AttackLengthRule::kneed, 1000.0 },
        { 70.0, AttackLengthRule::linear, 408.8785046728972 },
        { 1000.0, AttackLengthRule::linear, 5841.121495327103 },
        { 0.0, AttackLengthRule::kneed, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (fullAttackMs (c.attackMs, c.rule), c.fullMs, 1.0e-6 * std::max (1.0, c.fullMs)) << c.attackMs;
}

TEST (GainTransition, LengthsInSamplesFollowTheRule)
{
    GainTransition edition (AttackLengthRule::kneed), firstGeneration (AttackLengthRule::linear);
    for (auto* t : { &edition, &firstGeneration })
    {
        t->setSampleRate (48000.0);
        // A 1 s attack, and a release of 0.4 / 1.618 s, which the last check turns into about 1482
        // ms of full release.
        t->setTimes (1.0f, 0.4f / 1.618f);
    }
    // Kneed: a 1000 ms knob gives 1000 ms, which is 48000 samples. Linear: it gives 5841.12 ms,
    // which is about 280373.8 samples.
    EXPECT_NEAR (edition.getAttackSamples(), 48000.0, 1.0e-3);
    EXPECT_NEAR (firstGeneration.getAttackSamples(), 280373.8, 0.1);

    // The linear length is seconds × 5.841121495327103 × rate, in that order, to the last bit.
    const struct { double rate; float seconds; double samples; } linear[] = {
        { 48000.0, 1.0f, 280373.83177570096 }, { 44100.0, 5.0f * 0.001f, 1287.967380882615 },
        { 48000.0, 70.0f * 0.001f, 19626.16830785698 },
    };
    for (const auto& c : linear)
    {
        firstGeneration.setSampleRate (c.rate);
        firstGeneration.setTimes (c.seconds, 0.1f);
        // The seconds are float products such as 5.0f × 0.001f, so the golden sample counts carry
        // the float rounding of the seconds.
        EXPECT_EQ (firstGeneration.getAttackSamples(), c.samples) << c.seconds;
    }
    // A release knob of 400 ms gives a full release of about 1482 ms.
    EXPECT_NEAR (edition.getReleaseSamples() / 48.0, 1482.13, 0.05);
}

TEST (GainTransition, RaisedCosineAttackReachesOneAtTheExpectedSample)
{
    GainTransition t (AttackLengthRule::kneed); // 48000 Hz, no smoothing until prepared
    t.setTimes (0.07f, 0.15f);
    // 0.07 s × 5.8411215 × 48000 ≈ 19626.168 samples.
    ASSERT_NEAR (t.getAttackSamples(), 19626.168, 0.01);
    t.setTarget (true);

    const auto length = t.getAttackSamples();
    for (int i = 1; i <= 19626; ++i)
    {
        t.next();
        // Samples 4000, 9813 (about halfway) and 15000 are checked against 0.5 − 0.5·cos(π·i /
        // length).
        if (i == 4000 || i == 9813 || i == 15000)
        {
            EXPECT_NEAR (t.getCurrent(), 0.5 - 0.5 * std::cos (std::numbers::pi * i / length), 1.0e-6) << i;
        }
    }
    EXPECT_TRUE (t.isRunning()); // in float the cosine has already rounded to 1 here
    // One sample past 19626.168 the transition ends, and both the current and the smoothed gain
    // are exactly 1.
    t.next(); // sample 19627
    EXPECT_FALSE (t.isRunning());
    EXPECT_EQ (t.getCurrent(), 1.0f);
    EXPECT_EQ (t.getSmoothed(), 1.0f);
}

TEST (GainTransition, ReleaseFromHalfwayLastsHalfTheReleaseAlongTheCurve)
{
    GainTransition t (AttackLengthRule::kneed);
    t.setTimes (0.07f, 0.1f);
    t.setTarget (true);
    // The attack runs until the gain first reaches 0.5; `from` keeps the exact value reached.
    while (t.getCurrent() < 0.5f)
        t.next();
    const auto from = t.getCurrent();

    t.setTarget (false);
    EXPECT_TRUE (t.isReleasing());
    // A release from `from` is scaled by it, so starting halfway up gives about half the release
    // samples.
    EXPECT_NEAR (t.getLength(), from * t.getReleaseSamples(), 1.0e-6);

    // A quarter of that length, in whole samples; the gain should then have fallen by from × entry
    // 256, about from × 0.4166.
    const auto quarter = static_cast<int> (t.getLength() / 4.0);
    for (int i = 0; i < quarter; ++i)
        t.next();
    // Entry 256 of the curve at a quarter of the way.
    EXPECT_NEAR (t.getCurrent(), from - from * 0.41655038, 2.0e-3);
}

TEST (DuckingEnvelope, PeakEqualToThresholdDoesNotDuck)
{
    DuckingEnvelope env (AttackLengthRule::kneed);
    env.prepare (48000.0, 512);
    env.setParameters (5.0f, 50.0f, 20.0f, -20.0f);
    std::vector<float> audio (512, 1.0f);
    float* ch[] = { audio.data() };
    const auto noop = [] (const float*, float* const*, int, int, int) {};

    // A peak exactly at the threshold leaves the gain at 1; the next float above it already starts
    // a duck within 512 samples.
    env.process (env.getThreshold(), ch, 1, 512, noop);
    EXPECT_EQ (audio.back(), 1.0f);
    env.process (std::nextafter (env.getThreshold(), 1.0f), ch, 1, 512, noop);
    EXPECT_LT (audio.back(), 1.0f);
}

TEST (DuckingEnvelope, SmoothingHasAFiveMillisecondTimeConstant)
{
    DuckingEnvelope env (AttackLengthRule::linear);
    env.prepare (48000.0, 64);
    // 1 − e^(−1/240), since 240 samples are 5 ms at 48000 Hz.
    EXPECT_FLOAT_EQ (env.getTransition().getSmoothingCoeff(), static_cast<float> (1.0 - std::exp (-1.0 / 240.0)));
    env.prepare (0.0, 64); // unknown rate runs at 48000
    EXPECT_EQ (env.getTransition().getSampleRate(), 48000.0);
    // Even a block size of 0 gives a gain buffer of one sample.
    env.prepare (48000.0, 0);
    EXPECT_EQ (env.getGainBufferLength(), 1);
}

TEST (GainTransition, FillMatchesSampleBySampleIncludingSettledStretches)
{
    GainTransition stepped (AttackLengthRule::kneed), filled (AttackLengthRule::kneed);
    for (auto* t : { &stepped, &filled })
    {
        t->setSmoothingCoeff (static_cast<float> (1.0 - std::exp (-1.0 / 240.0)));
        t->setTimes (0.005f, 0.02f);
    }
    std::vector<float> a (4096), b (4096);
    // Each target is held for 4096 samples, so fill must match next through attacks, releases and
    // settled stretches.
    for (const auto above : { true, true, false, false, true, false })
    {
        stepped.setTarget (above);
        filled.setTarget (above);
        float peak = 0.0f;
        for (auto& x : a)
        {
            x = stepped.next();
            peak = std::max (peak, x);
        }
        // fill returns the largest gain it wrote, which must equal the peak found by stepping.
        EXPECT_EQ (filled.fill (b.data(), 4096), peak);
        ASSERT_EQ (a, b);
    }
}

// The whole chain from rest: kneed attack of 70 ms, release knob 400 ms, 5 ms smoothing and the
// gain law for 15 dB, on DC 1.0 at 48000 Hz in blocks of 512. Golden output samples from a
// separate script that runs the envelope steps in single precision where the ducker keeps floats.
TEST (DuckingEnvelope, AttackThenReleaseOutputMatchesTheFormulas)
{
    DuckingEnvelope env (AttackLengthRule::kneed);
    env.prepare (48000.0, 512);
    env.setParameters (70.0f, 400.0f, 15.0f, -35.0f);
    env.reset();
    const auto noop = [] (const float*, float* const*, int, int, int) {};

    // 59 blocks above the threshold, then the release from sample 30209 on.
    constexpr int kTotal = 90208, kReleaseFrom = 59 * 512;
    // The input is DC 1.0, so each sample after process is the gain itself.
    std::vector<float> out (kTotal, 1.0f);
    for (int offset = 0; offset < kTotal; offset += 512)
    {
        float* ch[] = { out.data() + offset };
        // The last block is 90208 − 176 × 512 = 96 samples long.
        env.process (offset < kReleaseFrom ? 1.0f : 0.0f, ch, 1, std::min (512, kTotal - offset), noop);
    }
    const struct { size_t sample; double gain; } golden[] = {
        { 1, 1.0 },             { 100, 0.99998591 },    { 1000, 0.993020313 },  { 5000, 0.787201664 },
        { 10000, 0.424763502 }, { 19626, 0.17805409 },  { 19627, 0.178053155 }, { 30208, 0.177830138 },
        { 31208, 0.181168767 }, { 40208, 0.250609672 }, { 60208, 0.586603981 }, { 75208, 0.832443218 },
        { 90208, 0.970882185 },
    };
    for (const auto& g : golden)
        EXPECT_NEAR (out[g.sample - 1], g.gain, 2.0e-6) << g.sample;
}
