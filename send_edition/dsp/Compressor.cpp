#include "send_edition/dsp/Compressor.h"

#include "send_edition/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTROVA_COMPRESSOR_SSE 1
#endif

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

float CompressorState::smoothReduction (const float* target, float* smoothed, int n, float g) const noexcept
{
    // Rising: the attack constant. Falling: a release of 6 dB or more runs on the slow constant,
    // a small one on the fast, blended linearly. The choice is made with masks, not branches:
    // the detector's ripple flips the direction all the time and a branch would mispredict.
#if KESTROVA_COMPRESSOR_SSE
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), six = _mm_set1_ps (6.0f);
    const __m128 attack = _mm_set_ss (attackCoeff), fast = _mm_set_ss (releaseFastCoeff);
    const __m128 slowMinusFast = _mm_set_ss (releaseSlowCoeff - releaseFastCoeff);
    __m128 gv = _mm_set_ss (g);
    for (int i = 0; i < n; ++i)
    {
        const __m128 t = _mm_set_ss (target[i]);
        const __m128 blend = _mm_min_ss (_mm_max_ss (_mm_div_ss (_mm_sub_ss (gv, t), six), zero), one);
        const __m128 release = _mm_add_ss (fast, _mm_mul_ss (slowMinusFast, blend));
        const __m128 rising = _mm_cmpgt_ss (t, gv);
        const __m128 coefficient = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
        gv = _mm_add_ss (gv, _mm_mul_ss (coefficient, _mm_sub_ss (t, gv)));
        smoothed[i] = _mm_cvtss_f32 (gv);
    }
    return _mm_cvtss_f32 (gv);
#else
    for (int i = 0; i < n; ++i)
    {
        const float t = target[i];
        const float blend = std::clamp ((g - t) / 6.0f, 0.0f, 1.0f);
        const float coefficient = t > g ? attackCoeff : releaseFastCoeff + (releaseSlowCoeff - releaseFastCoeff) * blend;
        g = g + coefficient * (t - g);
        smoothed[i] = g;
    }
    return g;
#endif
}

void CompressorState::process (float* const* channels, int numChannels, int numSamples,
                               const CompressorSettings& settings) noexcept
{
    updateParameters (settings);
    if (numChannels <= 0 || channels == nullptr)
        return;

    // Four passes per chunk: the two recursions (detector, smoothing) run serially and cheaply,
    // the level and gain curves in between run vectorised.
    constexpr int chunk = 128;
    float level[chunk];
    float gain[chunk];

    const float slope = 1.0f - 1.0f / ratio;
    const float halfKnee = kneeDb * 0.5f;
    const float kneeScale = slope / (2.0f * kneeDb);
    const float channelScale = 1.0f / static_cast<float> (numChannels);

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);

        float ms = meanSquare;
        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                sum += channels[ch][start + i];
            const float x = sum * channelScale;
            ms = ms + (x * x - ms) * rmsCoeff;
            // A non-finite voice sample must not leave the detector NaN for ever.
            ms = std::isfinite (ms) ? ms : 0.0f;
            level[i] = ms;
        }
        meanSquare = ms;

        // Target reduction from the level; silence reads about -120 dB and is floored at -100.
        for (int i = 0; i < n; ++i)
        {
            const float u = std::sqrt (level[i] + 1.0e-12f) + 1.0e-9f;
            const float db = std::max (fastmath::gainToDecibels (u), -100.0f);
            const float over = db - thresholdDb;
            const float inKnee = kneeScale * (over + halfKnee) * (over + halfKnee);
            level[i] = over > halfKnee ? slope * over : (over > -halfKnee ? inKnee : 0.0f);
        }

        gainReductionDb = smoothReduction (level, gain, n, gainReductionDb);

        for (int i = 0; i < n; ++i)
            gain[i] = (gain[i] < 100.0f ? fastmath::decibelsToGain (-gain[i]) : 0.0f) * makeupGain;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* samples = channels[ch] + start;
            for (int i = 0; i < n; ++i)
                samples[i] *= gain[i];
        }
    }
}
} // namespace kestrova::send_edition
