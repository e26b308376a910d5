/*
 * Drives the shared envelope: prepare fixes the rate, the smoothing coefficient and the gain
 * buffer, setParameters turns knob values into seconds, a linear threshold and a negative dB
 * factor, and applyGain turns each chunk's envelope values into gains and multiplies the channels.
 */
#include "common/dsp/DuckingEnvelope.h"

#include "common/dsp/LookaheadLatency.h"

namespace kestrova::common
{
DuckingEnvelope::DuckingEnvelope (AttackLengthRule rule) noexcept : transition (rule)
{
    transition.setTimes (attackSetting, releaseSetting);
}

void DuckingEnvelope::prepare (double sampleRate, int gainBufferLength)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : kFallbackSampleRate;
    transition.setSampleRate (rate);
    // One-pole coefficient with a 5 ms time constant: at 48000 Hz, rate × 0.005 is 240, so the
    // coefficient is about 1 − e^(−1/240) ≈ 0.0042.
    transition.setSmoothingCoeff (static_cast<float> (1.0 - std::exp (-1.0 / (rate * 0.005))));
    // The transition's sample lengths depend on the rate just set, so they are recomputed here.
    transition.setTimes (attackSetting, releaseSetting);

    // At least one sample: with an empty buffer process's chunk loop would not run and the block
    // would pass unducked.
    const auto length = static_cast<size_t> (std::max (gainBufferLength, 1));
    if (gainBuffer.size() != length)
    {
        gainBuffer.assign (length, 0.0f);
        gainBuffer.shrink_to_fit();
    }
}

void DuckingEnvelope::setParameters (float attackMs, float releaseMs, float amountDb, float thresholdDb) noexcept
{
    attackSetting = attackMs * 0.001f;
    // The release knob reads longer than the envelope runs: it is shortened by 1.618 here.
    releaseSetting = (releaseMs / 1.618f) * 0.001f;
    // A threshold of −100 dB or below becomes 0, so any positive sidechain peak counts as above
    // it; −35 dB gives about 0.0178.
    threshold = thresholdDb > -100.0f ? std::pow (10.0f, thresholdDb * 0.05f) : 0.0f;
    gainFactor = -amountDb;
    transition.setTimes (attackSetting, releaseSetting);
}

void DuckingEnvelope::reset() noexcept
{
    transition.reset();
    std::fill (gainBuffer.begin(), gainBuffer.end(), 0.0f);
}

void DuckingEnvelope::applyGain (float* const* channels, int numChannels, int offset, int n) noexcept
{
    // One gain per sample serves every channel; a held envelope (at rest or settled) repeats its
    // value, so its gain is computed once.
    auto lastEnvelope = 0.0f, lastGain = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        auto& g = gainBuffer[static_cast<size_t> (i)];
        if (g != lastEnvelope)
        {
            lastEnvelope = g;
            lastGain = duckingGain (g, gainFactor);
        }
        // The buffer is overwritten in place: it holds envelope values on entry and gains on exit.
        g = lastGain;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* x = channels[c];
        if (x == nullptr)
            continue;
        // The chunk starts offset samples into the block, while the gain buffer is indexed from 0.
        x += offset;
        for (int i = 0; i < n; ++i)
            x[i] *= gainBuffer[static_cast<size_t> (i)];
    }
}
} // namespace kestrova::common
