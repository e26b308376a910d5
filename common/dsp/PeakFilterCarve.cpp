#include "common/dsp/PeakFilterCarve.h"

#include "common/dsp/LookaheadLatency.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrova::common
{
BiquadCoefficients makePeakCoefficients (double sampleRate, float frequency, float q, float gainFactor) noexcept
{
    const auto A = std::max (0.0f, std::sqrt (gainFactor));
    const auto omega = (2.0f * std::numbers::pi_v<float> * std::max (frequency, 2.0f)) / static_cast<float> (sampleRate);
    const auto alpha = std::sin (omega) / (q * 2.0f);
    const auto c2 = -2.0f * std::cos (omega);
    const auto alphaTimesA = alpha * A;
    const auto alphaOverA = alpha / A;

    const auto a0 = 1.0f + alphaOverA;
    const auto inv = 1.0f / a0;
    return { (1.0f + alphaTimesA) * inv, c2 * inv, (1.0f - alphaTimesA) * inv, c2 * inv, (1.0f - alphaOverA) * inv };
}

void PeakFilterCarve::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : kFallbackSampleRate;
    coefficients = makePeakCoefficients (sampleRate, frequencyInUse(), std::max (width, 0.05f), 1.0f);
    for (auto& s : states)
        s.reset();
    lastCutDb = -1.0f;
}

void PeakFilterCarve::setSettings (float frequencyHz, float newDepthDb, float newWidth) noexcept
{
    frequency = frequencyHz;
    depthDb = newDepthDb;
    width = newWidth;
    lastCutDb = -1.0f;
}

float PeakFilterCarve::frequencyInUse() const noexcept
{
    const auto top = static_cast<float> (0.45 * sampleRate);
    if (frequency < 20.0f)
        return 20.0f;
    if (frequency > top)
        return top;
    return frequency;
}

void PeakFilterCarve::updateCoefficients (float cutDb) noexcept
{
    coefficients = makePeakCoefficients (sampleRate, frequencyInUse(), std::max (width, 0.05f),
                                         std::pow (10.0f, -cutDb * 0.05f));
    lastCutDb = cutDb;
}

void PeakFilterCarve::process (const float* envelope, float* const* channels, int numChannels, int offset, int n) noexcept
{
    const auto c = std::min (numChannels, kChannels);
    for (int s = 0; s < n; s += kChunk)
    {
        const auto e = std::min (s + kChunk, n);
        // The cut follows the envelope at the chunk's last sample.
        const auto cut = envelope[e - 1] * depthDb;
        if (std::abs (cut - lastCutDb) > 0.01f)
            updateCoefficients (cut);

        for (int ch = 0; ch < c; ++ch)
        {
            auto* x = channels[ch];
            if (x == nullptr)
                continue;
            auto& state = states[static_cast<size_t> (ch)];
            for (int i = s; i < e; ++i)
                x[offset + i] = state.process (coefficients, x[offset + i]);
        }
    }
}

void PeakFilterCarve::resetFilters() noexcept
{
    for (auto& s : states)
        s.reset();
    lastCutDb = -1.0f;
}
} // namespace kestrova::common
