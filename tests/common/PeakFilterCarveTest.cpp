// Changes of the carve's settings while its filters hold audio. The reference for a change is what
// the settings before and after it give when held from the start: no change may lift the output
// more than 1 dB above the louder of the two.
#include "common/dsp/Ducker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

using namespace kestrova::common;

namespace
{
const double kOneDb = std::pow (10.0, 1.0 / 20.0);
constexpr float kAmplitude = 0.25f;

struct CarveSettings
{
    float frequency, width, depth;
};

// A sine of kAmplitude, or at 0 Hz a chord of four partials (55, 220, 1000 and 5000 Hz) that peaks
// just below kAmplitude.
std::vector<float> music (double hz, double rate, int samples)
{
    std::vector<float> x (static_cast<size_t> (samples));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto phase = 2.0 * std::numbers::pi * static_cast<double> (i) / rate;
        const auto v = hz > 0.0 ? std::sin (phase * hz)
                                : 0.4 * std::sin (phase * 55.0) + 0.3 * std::sin (phase * 220.0)
                                      + 0.2 * std::sin (phase * 1000.0) + 0.1 * std::sin (phase * 5000.0);
        x[i] = static_cast<float> (kAmplitude * v);
    }
    return x;
}

Ducker::Settings duckerSettings (CarveSettings c)
{
    Ducker::Settings s; // the default amount: at full duck the music is 15 dB down
    s.eqCarve = true;
    s.carveFrequency = c.frequency;
    s.carveWidth = c.width;
    s.carveDepth = c.depth;
    return s;
}

// A ducker held at full duck plays the music in blocks; changeSettings (block index) may give it
// new settings before a block. Returns the output's peak from block `measureFrom` on.
template <typename ChangeSettings>
float playAtFullDuck (Ducker& d, const std::vector<float>& input, int blockSize, int measureFrom,
                      ChangeSettings&& changeSettings)
{
    std::vector<float> left (static_cast<size_t> (blockSize)), right (left.size());
    float* channels[] = { left.data(), right.data() };
    float peak = 0.0f;
    const auto blocks = static_cast<int> (input.size()) / blockSize;
    for (int b = 0; b < blocks; ++b)
    {
        changeSettings (b);
        std::copy_n (input.begin() + b * blockSize, blockSize, left.begin());
        std::copy_n (input.begin() + b * blockSize, blockSize, right.begin());
        d.process (1.0f, channels, 2, blockSize);
        if (b >= measureFrom)
            for (int i = 0; i < blockSize; ++i)
                peak = std::max ({ peak, std::abs (left[static_cast<size_t> (i)]), std::abs (right[static_cast<size_t> (i)]) });
    }
    return peak;
}

struct JumpResult
{
    float peak;
    BiquadCoefficients coefficients; // at the end, long after any glide
};

// One second at full duck with `before`, then `after` for two seconds (every glide lands within
// one); the peak is taken over those two.
JumpResult playJump (double rate, int blockSize, CarveSettings before, CarveSettings after, const std::vector<float>& input)
{
    Ducker d;
    d.prepare (rate, blockSize);
    d.setParameters (duckerSettings (before));
    d.reset();
    const auto switchBlock = static_cast<int> (rate) / blockSize;
    const auto peak = playAtFullDuck (d, input, blockSize, switchBlock,
                                      [&] (int b)
                                      {
                                          if (b == switchBlock)
                                              d.setParameters (duckerSettings (after));
                                      });
    return { peak, d.getCarve().getCoefficients() };
}

bool sameCoefficients (const BiquadCoefficients& x, const BiquadCoefficients& y)
{
    return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.a1 == y.a1 && x.a2 == y.a2;
}
} // namespace

TEST (PeakFilterCarve, SettingChangesStayWithinTheLouderHeldSetting)
{
    const struct
    {
        const char* what;
        CarveSettings a, b;
    } changes[] = {
        { "frequency top and bottom, narrow", { 20000.0f, 5.0f, 36.0f }, { 20.0f, 5.0f, 36.0f } },
        { "frequency top and bottom, wide", { 20000.0f, 0.3f, 36.0f }, { 20.0f, 0.3f, 36.0f } },
        { "frequency bottom and middle", { 20.0f, 5.0f, 36.0f }, { 1000.0f, 5.0f, 36.0f } },
        { "width at the bottom", { 20.0f, 0.3f, 36.0f }, { 20.0f, 5.0f, 36.0f } },
        { "width in the middle", { 1000.0f, 0.3f, 36.0f }, { 1000.0f, 5.0f, 36.0f } },
        { "width at the top", { 20000.0f, 0.3f, 36.0f }, { 20000.0f, 5.0f, 36.0f } },
        { "depth at the bottom, narrow", { 20.0f, 5.0f, 0.0f }, { 20.0f, 5.0f, 36.0f } },
        { "depth at the bottom, wide", { 20.0f, 0.3f, 0.0f }, { 20.0f, 0.3f, 36.0f } },
        { "depth in the middle", { 1000.0f, 5.0f, 0.0f }, { 1000.0f, 5.0f, 36.0f } },
        { "depth at the top", { 20000.0f, 5.0f, 0.0f }, { 20000.0f, 5.0f, 36.0f } },
        { "all three", { 20000.0f, 0.3f, 0.0f }, { 20.0f, 5.0f, 36.0f } },
    };
    const struct
    {
        double rate;
        int blockSize;
    } hosts[] = { { 44100.0, 37 }, { 48000.0, 512 }, { 96000.0, 512 } };
    const double tones[] = { 25.0, 100.0, 1000.0, 5000.0, 15000.0, 0.0 }; // 0: the chord

    for (const auto& host : hosts)
        for (const auto hz : tones)
        {
            const auto input = music (hz, host.rate, static_cast<int> (3.0 * host.rate));
            std::map<std::tuple<float, float, float>, JumpResult> held;
            const auto heldRun = [&] (CarveSettings s) -> const JumpResult&
            {
                const auto key = std::make_tuple (s.frequency, s.width, s.depth);
                if (held.count (key) == 0)
                    held.emplace (key, playJump (host.rate, host.blockSize, s, s, input));
                return held.at (key);
            };

            for (const auto& c : changes)
                for (const auto& [from, to] : { std::pair { c.a, c.b }, std::pair { c.b, c.a } })
                {
                    const auto changed = playJump (host.rate, host.blockSize, from, to, input);
                    const auto reference = std::max (heldRun (from).peak, heldRun (to).peak);
                    const auto where = ::testing::Message() << c.what << " from " << from.frequency << " Hz, " << from.width
                                                            << ", " << from.depth << " dB; " << hz << " Hz music at "
                                                            << host.rate << " Hz";
                    EXPECT_LE (changed.peak, reference * kOneDb)
                        << where << ": " << 20.0 * std::log10 (changed.peak / reference) << " dB above held";
                    // Once the glide is over the filter is the held one, to the bit.
                    EXPECT_TRUE (sameCoefficients (changed.coefficients, heldRun (to).coefficients)) << where;
                }
        }
}

// A cut never lifts a tone: whatever settings are held, the output of a sine stays at most its
// amplitude. Automation as fast as a host can make it (a new value every block, blocks down to one
// sample) must not take it more than 1 dB above that.
TEST (PeakFilterCarve, RandomAutomationStaysWithinTheTone)
{
    constexpr double rate = 48000.0;
    for (const auto blockSize : { 512, 64, 1 })
        for (const auto hz : { 25.0, 100.0, 1000.0, 5000.0 })
        {
            Ducker d;
            d.prepare (rate, blockSize);
            d.setParameters (duckerSettings ({ 20000.0f, 5.0f, 36.0f }));
            d.reset();
            std::mt19937 random (7);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            const auto startBlock = static_cast<int> (rate) / blockSize; // the duck has settled
            const auto peak = playAtFullDuck (d, music (hz, rate, static_cast<int> (3.0 * rate)), blockSize, startBlock,
                                              [&] (int b)
                                              {
                                                  if (b < startBlock)
                                                      return;
                                                  const CarveSettings s { 20.0f * std::pow (1000.0f, unit (random)),
                                                                          0.3f + 4.7f * unit (random), 36.0f * unit (random) };
                                                  d.setParameters (duckerSettings (s));
                                              });
            const auto heldAtMost = kAmplitude * std::pow (10.0f, -15.0f / 20.0f); // the tone at full duck
            EXPECT_LE (peak, heldAtMost * kOneDb) << hz << " Hz, blocks of " << blockSize << ": "
                                                  << 20.0 * std::log10 (peak / heldAtMost) << " dB above the tone";
        }
}

// Held settings, the envelope moving: the carve is the bell of its settings, its cut taken per
// 32-sample chunk from the envelope at the chunk's last sample and renewed when it moved by more
// than 0.01 dB or the settings were given again, to the bit.
TEST (PeakFilterCarve, HeldSettingsRunTheChunkedBell)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 100; // chunks of 32, 32, 32 and 4
    const CarveSettings cases[] = { { 2000.0f, 0.7f, 12.0f }, { 20.0f, 5.0f, 36.0f }, { 20000.0f, 0.3f, 36.0f }, { 440.0f, 0.01f, 6.0f } };
    for (const auto& c : cases)
    {
        PeakFilterCarve carve;
        carve.prepare (rate);
        carve.setSettings (c.frequency, c.depth, c.width);
        const auto frequencyInUse = std::min (c.frequency, static_cast<float> (0.45 * rate));
        const auto shape = makePeakFilterShape (rate, frequencyInUse, std::max (c.width, 0.05f));

        BiquadState left, right;
        auto k = makePeakCoefficients (shape, 1.0f);
        auto lastCut = -1.0f;
        const auto input = music (0.0, rate, 100 * blockSize);
        for (int b = 0; b < 100; ++b)
        {
            if (b == 50) // the processor gives every setting again when any ducking setting changes
            {
                carve.setSettings (c.frequency, c.depth, c.width);
                lastCut = -1.0f;
            }
            std::vector<float> envelope (blockSize), l (blockSize), r (blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto n = static_cast<double> (b * blockSize + i);
                envelope[static_cast<size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * n / 4000.0));
                l[static_cast<size_t> (i)] = input[static_cast<size_t> (n)];
                r[static_cast<size_t> (i)] = -0.5f * input[static_cast<size_t> (n)];
            }
            auto expectedLeft = l, expectedRight = r;
            for (int s = 0; s < blockSize; s += PeakFilterCarve::kChunk)
            {
                const auto e = std::min (s + PeakFilterCarve::kChunk, blockSize);
                const auto cut = envelope[static_cast<size_t> (e - 1)] * c.depth;
                if (std::abs (cut - lastCut) > 0.01f)
                {
                    k = makePeakCoefficients (shape, std::pow (10.0f, -cut * 0.05f));
                    lastCut = cut;
                }
                for (auto i = static_cast<size_t> (s); i < static_cast<size_t> (e); ++i)
                {
                    expectedLeft[i] = left.process (k, expectedLeft[i]);
                    expectedRight[i] = right.process (k, expectedRight[i]);
                }
            }

            float* channels[] = { l.data(), r.data() };
            carve.process (envelope.data(), channels, 2, 0, blockSize);
            ASSERT_EQ (l, expectedLeft) << c.frequency << " Hz, block " << b;
            ASSERT_EQ (r, expectedRight) << c.frequency << " Hz, block " << b;
        }
    }
}
