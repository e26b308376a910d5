#pragma once

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTROVA_COMPRESSOR_SSE 1
#endif

#include <algorithm>
#include <cmath>

namespace kestrova::send_edition
{
struct CompressorSettings
{
    float compThreshold = 40.0f; // 0..100, maps to -3..-50 dB
    float compMakeup = 0.0f;     // dB
    bool compLimit = false;
};

// Feed-forward RMS compressor with an 8 dB soft knee, fixed attack and a program-dependent release;
// one gain per sample from the mean of all channels.
//
// A block runs in stages over chunks of at most kChunk samples, so that the level and gain curves
// vectorise and only the two recursions (detector, smoothing) run sample by sample: the
// detector's mean squares, their target reductions, the smoothed reductions, the gain.
struct CompressorState
{
    static constexpr int kChunk = 64;

    double sampleRate = 44100.0;
    float thresholdDb = -18.0f;
    float ratio = 2.618f;
    float kneeDb = 8.0f;
    float makeupGain = 1.0f;
    float rmsCoeff = 0.001f;
    float attackCoeff = 0.001f;
    float releaseFastCoeff = 0.001f;
    float releaseSlowCoeff = 0.0001f;
    float meanSquare = 0.0f;
    float gainReductionDb = 0.0f; // current smoothed reduction, 0 or more

    void prepare (double newSampleRate) noexcept;

    // Rewrites threshold, ratio, knee, make-up and coefficients; every block, even without channels.
    void beginBlock (const CompressorSettings& settings) noexcept;

    // All stages over the buffer in place.
    void process (float* const* channels, int numChannels, int numSamples,
                  const CompressorSettings& settings) noexcept;

    // The mean-square detector with its state in a register; store its ms back into meanSquare.
    struct Detector;
    inline Detector detector() const noexcept;
    // Mean squares to target reductions, in place (vectorised).
    void targetsFromMeanSquares (float* values, int n) const noexcept;
    // The smoothing recursion with its constants in registers (a member would be reloaded after
    // every store through a sample pointer); store its g back into gainReductionDb.
    struct Smoother;
    inline Smoother smoother() const noexcept;
    // Gain from the smoothed reductions, make-up included, on samples [start, start + n).
    void apply (float* const* channels, int numChannels, int start, int n, const float* reduction) const noexcept;

    static float thresholdDbFor (float compThreshold) noexcept;
};

struct CompressorState::Detector
{
    float rms;
    float ms;

    // One sample's mean over the channels in, the mean square out.
    inline float step (float mean) noexcept
    {
        ms = ms + (mean * mean - ms) * rms;
        // A non-finite voice sample must not leave the detector NaN for ever.
        ms = std::isfinite (ms) ? ms : 0.0f;
        return ms;
    }
};

inline CompressorState::Detector CompressorState::detector() const noexcept
{
    return { rmsCoeff, meanSquare };
}

struct CompressorState::Smoother
{
    float attack, fast, slowMinusFast;
    float g;

    // One step of the smoothed reduction towards a target; returns it.
    // Rising: the attack constant. Falling: a release of 6 dB or more runs on the slow constant,
    // a small one on the fast, blended linearly. Chosen without branches: the detector's ripple
    // flips the direction all the time and a branch would mispredict. The choice is a maximum,
    // one step shorter than a masked select on the recursion: while rising the blend is clamped
    // to 0, so the release is the fast constant, never above the attack one; while falling the
    // release is positive and the attack side of the maximum is 0.
    inline float step (float target) noexcept
    {
#if KESTROVA_COMPRESSOR_SSE
        const __m128 gv = _mm_set_ss (g);
        const __m128 t = _mm_set_ss (target);
        // × 1/6 instead of ÷ 6: a divide would double the latency of this recursion; the blend
        // differs from the quotient by at most one unit in the last place.
        const __m128 blend = _mm_min_ss (_mm_max_ss (_mm_mul_ss (_mm_sub_ss (gv, t), _mm_set_ss (1.0f / 6.0f)), _mm_setzero_ps()),
                                         _mm_set_ss (1.0f));
        const __m128 release = _mm_add_ss (_mm_set_ss (fast), _mm_mul_ss (_mm_set_ss (slowMinusFast), blend));
        const __m128 attackWhenRising = _mm_and_ps (_mm_cmplt_ss (gv, t), _mm_set_ss (attack));
        const __m128 coefficient = _mm_max_ss (release, attackWhenRising);
        g = _mm_cvtss_f32 (_mm_add_ss (gv, _mm_mul_ss (coefficient, _mm_sub_ss (t, gv))));
#else
        const float blend = std::clamp ((g - target) * (1.0f / 6.0f), 0.0f, 1.0f);
        const float coefficient = target > g ? attack : fast + slowMinusFast * blend;
        g = g + coefficient * (target - g);
#endif
        return g;
    }
};

inline CompressorState::Smoother CompressorState::smoother() const noexcept
{
    return { attackCoeff, releaseFastCoeff, releaseSlowCoeff - releaseFastCoeff, gainReductionDb };
}
} // namespace kestrova::send_edition
