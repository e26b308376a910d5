/*
 * Tests the ducker end to end: each test prepares a Ducker with a rate and block size, gives it
 * settings, usually resets it, then calls process with a sidechain level and the channel pointers
 * that Block builds. A sidechain of 1.0 held over many blocks of silence brings the envelope to
 * full duck. After that, gains, meters and the carve's response are checked against numbers worked
 * out from the amount and the bell settings. Further tests cover the empty block, blocks longer
 * than the gain buffer, unusable rates and carve settings, and switching the carve off.
 * PeakFilterCarve and makePeakCoefficients are also checked on their own against precomputed
 * values.
 */
#include "common/dsp/Ducker.h"

#include <numbers>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kestrova::common;

namespace
{
// Rate shared by most tests and by the sine in sineAmplitudeAfter; every frequency in the checks
// below is worked out against it.
constexpr double kRate = 48000.0;

// Owns one sample vector per channel plus an array of their start pointers, the float* const*
// layout that Ducker::process takes.
struct Block
{
    Block (int channels, int samples, float value = 1.0f)
        : data (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (samples), value))
    {
        // The pointers are taken only after data is fully built; resizing data afterwards would
        // leave them dangling.
        for (auto& d : data)
            pointers.push_back (d.data());
    }
    float* const* channels() { return pointers.data(); }
    int numChannels() const { return static_cast<int> (data.size()); }
    // Reads data[0], so a Block needs at least one channel.
    int numSamples() const { return static_cast<int> (data[0].size()); }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// Fixes a 5 ms attack, 50 ms release and -40 dB threshold, so a sidechain of 1.0 is well above the
// threshold and only the amount and the carve switch vary between tests.
Ducker::Settings settingsWith (float amount, bool carve = false)
{
    Ducker::Settings s;
    s.attackMs = 5.0f;
    s.releaseMs = 50.0f;
    s.amountDb = amount;
    s.thresholdDb = -40.0f;
    s.eqCarve = carve;
    return s;
}

// Drives the ducker with a loud sidechain until the envelope has settled at full duck.
void settleAtFullDuck (Ducker& d, int channels)
{
    // 200 blocks of 480 samples make 96000 samples, two seconds at kRate and far past the attack;
    // the audio is silence, so only the envelope moves.
    for (int i = 0; i < 200; ++i)
    {
        Block b (channels, 480, 0.0f);
        d.process (1.0f, b.channels(), channels, 480);
    }
}

double sineAmplitudeAfter (Ducker& d, double frequency, int channel, int channels)
{
    // One second of a unit sine on every channel, processed as a single block with the sidechain
    // at 1.0 so the duck stays full.
    Block b (channels, 48000, 0.0f);
    for (auto& ch : b.data)
        for (size_t i = 0; i < ch.size(); ++i)
            ch[i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (i) / kRate));
    d.process (1.0f, b.channels(), channels, b.numSamples());
    float peak = 0.0f;
    // Only the second half is measured, because the first 24000 samples still hold the filter's
    // transient.
    for (size_t i = 24000; i < 48000; ++i) // after the filter has settled
        peak = std::max (peak, std::abs (b.data[static_cast<size_t> (channel)][i]));
    return peak;
}
} // namespace

TEST (Ducker, FullDuckAttenuatesByAmount)
{
    // An amount of 0 dB checks that a full duck with no cut passes audio at unity.
    for (const auto amount : { 15.0f, 40.0f, 0.0f })
    {
        Ducker d;
        d.prepare (kRate, 512);
        d.setParameters (settingsWith (amount));
        d.reset();
        settleAtFullDuck (d, 2);

        Block b (2, 512, 1.0f);
        d.process (1.0f, b.channels(), 2, 512);
        // For example, 15 dB gives 10^-0.75 ≈ 0.1778, 40 dB gives 0.01 and 0 dB gives 1.
        const auto expected = std::pow (10.0, -amount / 20.0);
        EXPECT_NEAR (b.data[0][511], expected, 1.0e-5) << amount;
        EXPECT_NEAR (b.data[1][511], expected, 1.0e-5) << amount;
        // The float smoother stalls a few ulps short of 1, hence the tolerance.
        EXPECT_NEAR (d.gainReductionMeterDb.load(), amount, 1.0e-3) << amount;
    }
}

TEST (Ducker, EmptyBlockZeroesTheMeters)
{
    Ducker d;
    d.prepare (kRate, 512);
    d.setParameters (settingsWith (15.0f, true));
    settleAtFullDuck (d, 2);
    // The carve meter must first show a real cut, so that reading 0 after the empty block shows
    // the empty block reset it.
    ASSERT_GT (d.carveMeterDb.load(), 11.0f);
    // Null channels with zero channels and zero samples: there is no audio to touch, but the
    // meters are still published.
    d.process (1.0f, nullptr, 0, 0);
    EXPECT_EQ (d.gainReductionMeterDb.load(), 0.0f);
    EXPECT_EQ (d.carveMeterDb.load(), 0.0f);
}

TEST (Ducker, BlockLongerThanTheGainBufferIsDuckedWhole)
{
    Ducker whole, split;
    for (auto* d : { &whole, &split })
    {
        d->prepare (kRate, 512); // gain buffer of 8192
        d->setParameters (settingsWith (20.0f, true));
        d->reset();
    }
    // The 20000 samples span more than two of the 8192-sample gain buffers.
    Block big (2, 20000, 0.5f);
    whole.process (1.0f, big.channels(), 2, 20000);

    Block parts (2, 20000, 0.5f);
    // Forty blocks of 500 samples, each passed as offset pointers into the same 20000-sample
    // buffers.
    for (int offset = 0; offset < 20000; offset += 500)
    {
        float* ch[] = { parts.data[0].data() + offset, parts.data[1].data() + offset };
        split.process (1.0f, ch, 2, 500);
    }
    // The tail, past the gain buffer, is ducked exactly as in small blocks.
    EXPECT_LT (big.data[0][19999], 0.5f * 0.2f);
    for (size_t i = 8192; i < 20000; i += 997)
        EXPECT_NEAR (big.data[0][i], parts.data[0][i], 1.0e-6) << i;
}

TEST (Ducker, CarveCutsDepthAtTheCentreAtFullDuck)
{
    Ducker d;
    d.prepare (kRate, 512);
    auto s = settingsWith (0.0f, true); // no gain: only the carve acts
    s.carveFrequency = 2000.0f;
    s.carveDepth = 12.0f;
    s.carveWidth = 0.7f;
    d.setParameters (s);
    d.reset();
    settleAtFullDuck (d, 2);

    // At the bell's centre, a 12 dB depth at full duck should bring the 2000 Hz sine to -12 dB,
    // within 0.02 dB.
    EXPECT_NEAR (20.0 * std::log10 (sineAmplitudeAfter (d, 2000.0, 0, 2)), -12.0, 0.02);
    // The carve meter reports the cut as a positive number of dB, here the full depth.
    EXPECT_NEAR (d.carveMeterDb.load(), 12.0f, 1.0e-3f);
}

TEST (Ducker, CarveIsFlatWithoutDuckAndLeavesExtraChannels)
{
    Ducker d;
    d.prepare (kRate, 512);
    d.setParameters (settingsWith (0.0f, true));
    d.reset();
    // Envelope at rest: the filter has unity gain.
    Block quiet (1, 4800, 0.0f);
    // This sine is processed from reset with a sidechain of 0.0 and must come out unchanged,
    // sample by sample.
    for (size_t i = 0; i < 4800; ++i)
        quiet.data[0][i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * 2000.0 * static_cast<double> (i) / kRate));
    const auto input = quiet.data[0];
    d.process (0.0f, quiet.channels(), 1, 4800);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (quiet.data[0][i], input[i], 1.0e-5f) << i;

    // Four channels at full duck: 0 and 1 carved, 2 and 3 only get the (unity) gain.
    settleAtFullDuck (d, 4);
    EXPECT_NEAR (sineAmplitudeAfter (d, 2000.0, 2, 4), 1.0, 1.0e-5);
    // Channel 1 of the same four-channel run falls below 0.3, so the carve does act on the first
    // two channels.
    EXPECT_LT (sineAmplitudeAfter (d, 2000.0, 1, 4), 0.3);
}

TEST (Ducker, CarveFrequencyIsLimitedByTheRate)
{
    Ducker d;
    // At 44100 Hz the frequency is capped at 0.45 × 44100 = 19845 Hz; a request below the floor is
    // raised to 20 Hz.
    d.prepare (44100.0, 512);
    auto s = settingsWith (0.0f, true);
    s.carveFrequency = 20000.0f;
    d.setParameters (s);
    EXPECT_FLOAT_EQ (d.getCarve().frequencyInUse(), 19845.0f);
    s.carveFrequency = 5.0f;
    d.setParameters (s);
    EXPECT_EQ (d.getCarve().frequencyInUse(), 20.0f);
}

TEST (Ducker, NonPositiveRateStillGivesFiniteAudio)
{
    // Zero and negative rates: every output sample and the carve's coefficients must stay finite.
    for (const auto rate : { 0.0, -44100.0 })
    {
        Ducker d;
        d.prepare (rate, 256);
        d.setParameters (settingsWith (12.0f, true));
        d.reset();
        Block b (2, 256, 0.7f);
        // The same buffer is reused for all 50 blocks, so each pass processes the previous pass's
        // output again.
        for (int i = 0; i < 50; ++i)
            d.process (1.0f, b.channels(), 2, 256);
        for (const auto& ch : b.data)
            for (const auto x : ch)
                ASSERT_TRUE (std::isfinite (x));
        const auto& c = d.getCarve().getCoefficients();
        EXPECT_TRUE (std::isfinite (c.b0) && std::isfinite (c.a1) && std::isfinite (c.a2));
    }
}

TEST (Ducker, CarveSettingsThatAreNoNumberGiveFiniteAudio)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Each case pairs settings with the frequency the carve should use: NaN and -inf fall to 20
    // Hz, +inf is capped at 0.45 × 48000 = 21600 Hz, and 2000 Hz is kept when only the depth or
    // width is bad.
    const struct
    {
        float frequency, depth, width, frequencyInUse;
    } cases[] = {
        { nan, 12.0f, 0.7f, 20.0f },
        { 2000.0f, nan, 0.7f, 2000.0f },
        { 2000.0f, 12.0f, nan, 2000.0f },
        { nan, nan, nan, 20.0f },
        { inf, inf, inf, 21600.0f },
        { -inf, -inf, -inf, 20.0f },
    };
    for (const auto& c : cases)
    {
        Ducker d;
        d.prepare (kRate, 512);
        auto s = settingsWith (0.0f, true);
        s.carveFrequency = c.frequency;
        s.carveDepth = c.depth;
        s.carveWidth = c.width;
        d.setParameters (s);
        d.reset();
        settleAtFullDuck (d, 2);

        EXPECT_TRUE (std::isfinite (sineAmplitudeAfter (d, 1000.0, 0, 2))) << c.frequency << " " << c.depth << " " << c.width;
        EXPECT_TRUE (std::isfinite (d.carveMeterDb.load()));
        EXPECT_EQ (d.getCarve().frequencyInUse(), c.frequencyInUse);
    }
}

TEST (Ducker, SwitchingCarveOffClearsItsState)
{
    // Two duckers go through the same steps at full duck: carve on, a block of audio, carve off
    // for a block, carve on again. Only the first has music in its filters when the carve goes
    // off; the other's filters only ever saw silence. The first chunk after must match.
    const auto firstChunkAfterCarveReturns = [] (bool musicBeforeOff)
    {
        Ducker d;
        d.prepare (kRate, 512);
        d.setParameters (settingsWith (12.0f, true));
        d.reset();
        settleAtFullDuck (d, 2);

        Block before (2, 480, 0.0f);
        if (musicBeforeOff)
            for (auto& ch : before.data)
                for (size_t i = 0; i < ch.size(); ++i)
                    ch[i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * 2000.0 * static_cast<double> (i) / kRate));
        d.process (1.0f, before.channels(), 2, 480);

        // The carve is switched off with the amount unchanged; after one block while off, the
        // meter must read exactly 0.
        d.setParameters (settingsWith (12.0f, false));
        EXPECT_FALSE (d.isCarveOn());
        Block whileOff (2, 480, 0.5f);
        d.process (1.0f, whileOff.channels(), 2, 480);
        EXPECT_EQ (d.carveMeterDb.load(), 0.0f);

        d.setParameters (settingsWith (12.0f, true));
        // One chunk of 1.0 on each channel, kChunk long: the first chunk after the carve returns.
        Block after (2, PeakFilterCarve::kChunk);
        d.process (1.0f, after.channels(), 2, PeakFilterCarve::kChunk);
        return after.data;
    };

    const auto afterMusic = firstChunkAfterCarveReturns (true);
    const auto afterSilence = firstChunkAfterCarveReturns (false);
    // The tolerance of 1e-7 allows only rounding, so any filter memory left over from the music
    // would show here.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < afterMusic[c].size(); ++i)
            ASSERT_NEAR (afterMusic[c][i], afterSilence[c][i], 1.0e-7f) << "channel " << c << " sample " << i;
}

// Golden values from a separate script: the cookbook bell in double precision, cut per 32-sample
// chunk from the envelope at the chunk's last sample (31, 63, 69 for a block of 70).
TEST (PeakFilterCarve, ChunksTakeTheirCutFromTheirLastSample)
{
    PeakFilterCarve carve;
    carve.prepare (kRate);
    carve.setSettings (2000.0f, 12.0f, 0.7f);
    std::vector<float> envelope (70), left (70), right (70);
    for (size_t i = 0; i < 70; ++i)
    {
        // The envelope ramps from 0 to 1 over 70 samples, so the last sample of each chunk gives a
        // different cut: 31/69, 63/69 and 1.
        envelope[i] = static_cast<float> (static_cast<double> (i) / 69.0);
        // A sine plus a 0.25 offset, identical on both channels, so left and right must match bit
        // for bit.
        left[i] = right[i] = static_cast<float> (std::sin (2.0 * std::numbers::pi * 1000.0 * static_cast<double> (i) / kRate) + 0.25);
    }
    float* channels[] = { left.data(), right.data() };
    carve.process (envelope.data(), channels, 2, 0, 70);

    const struct { size_t index; double value; } golden[] = {
        { 0, 0.226720032 },   { 10, 0.922627959 }, { 31, -0.177700698 }, { 32, -0.197327992 },
        { 50, 0.0538608634 }, { 63, 0.784314117 }, { 64, 0.775359044 },  { 69, 0.672799878 },
    };
    for (const auto& g : golden)
    {
        EXPECT_NEAR (left[g.index], g.value, 5.0e-6) << g.index;
        EXPECT_EQ (right[g.index], left[g.index]) << g.index;
    }

    // A new frequency with the cut unchanged still brings new coefficients at the next chunk.
    const auto before = carve.getCoefficients();
    // Only the frequency changes: envelope samples 38 to 69 end at 69, the same cut as the last
    // chunk, so new coefficients can come only from the new settings.
    carve.setSettings (500.0f, 12.0f, 0.7f);
    carve.process (envelope.data() + 38, channels, 2, 0, 32); // same cut as the last chunk
    EXPECT_NE (carve.getCoefficients().b1, before.b1);
}

TEST (PeakFilterCarve, GainFactorIsFlooredLikeTheFrameworkBell)
{
    // A = sqrt(max(1e-15, gain)): a vanishing gain still gives finite coefficients.
    const auto c = makePeakCoefficients (kRate, 1000.0f, 0.7f, 0.0f);
    // With a gain of 0, the floor gives A = sqrt(1e-15) ≈ 3.16e-8, so b0 and b2 are tiny but not
    // zero, and a2 stays just above -1.
    const struct { float actual; double golden; } cases[] = {
        { c.b0, 3.39179988e-07 }, { c.b1, -6.72556511e-07 }, { c.b2, 3.39179986e-07 },
        { c.a1, -6.72556511e-07 }, { c.a2, -0.999999322 },
    };
    for (const auto& k : cases)
        EXPECT_NEAR (k.actual, k.golden, 1.0e-6 * std::max (1.0, std::abs (k.golden)) + 1.0e-12);
}
