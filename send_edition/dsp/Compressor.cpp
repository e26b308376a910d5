#include "send_edition/dsp/Compressor.h"

#include <algorithm>
#include <cmath>

namespace kestrova::send_edition
{
namespace
{
// One-pole coefficient for a time constant given as the single-precision decimal, widened.
float onePoleCoefficient (double sampleRate, float seconds) noexcept
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * static_cast<double> (seconds))));
}
} // namespace

float CompressorState::thresholdDbFor (float compThreshold) noexcept
{
    return -3.0f - (compThreshold * 0.01f) * 47.0f;
}

void CompressorState::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    meanSquare = 0.0f;
    gainReductionDb = 0.0f;
}

void CompressorState::updateParameters (const CompressorSettings& s) noexcept
{
    thresholdDb = thresholdDbFor (s.compThreshold);
    kneeDb = 8.0f;
    ratio = s.compLimit ? 10.0f : 2.618f;
    makeupGain = s.compMakeup > -100.0f ? std::pow (10.0f, s.compMakeup * 0.05f) : 0.0f;
    rmsCoeff = onePoleCoefficient (sampleRate, 0.03f);
    attackCoeff = onePoleCoefficient (sampleRate, 0.01f);
    releaseFastCoeff = onePoleCoefficient (sampleRate, 0.1f);
    releaseSlowCoeff = onePoleCoefficient (sampleRate, 0.4f);
}

void CompressorState::process (float* const* channels, int numChannels, int numSamples,
                               const CompressorSettings& settings) noexcept
{
    updateParameters (settings);
    if (numChannels <= 0 || channels == nullptr)
        return;

    const float slope = 1.0f - 1.0f / ratio;
    const float halfKnee = kneeDb * 0.5f;
    const float channelScale = 1.0f / static_cast<float> (numChannels);
    float ms = meanSquare;
    float g = gainReductionDb;

    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += channels[ch][i];
        const float x = sum * channelScale;

        ms = ms + (x * x - ms) * rmsCoeff;
        if (! std::isfinite (ms))
        {
            // A non-finite voice sample must not keep the detector (and the gain) NaN for ever.
            ms = 0.0f;
            g = 0.0f;
        }

        const float u = std::sqrt (ms + 1.0e-12f) + 1.0e-9f;
        const float level = u > 0.0f ? std::max (20.0f * std::log10 (u), -100.0f) : -100.0f;

        const float over = level - thresholdDb;
        float target = 0.0f;
        if (over > halfKnee)
            target = slope * over;
        else if (over > -halfKnee)
            target = slope * (over + halfKnee) * (over + halfKnee) / (2.0f * kneeDb);

        if (target > g)
        {
            g = g + (target - g) * attackCoeff;
        }
        else
        {
            const float blend = std::clamp ((g - target) / 6.0f, 0.0f, 1.0f);
            const float coefficient = releaseFastCoeff + (releaseSlowCoeff - releaseFastCoeff) * blend;
            g = g + coefficient * (target - g);
        }

        const float gain = (-g > -100.0f ? std::pow (10.0f, -g * 0.05f) : 0.0f) * makeupGain;
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= gain;
    }

    meanSquare = ms;
    gainReductionDb = g;
}
} // namespace kestrova::send_edition
