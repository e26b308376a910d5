#pragma once

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTROVA_PEAK_SSE 1
#endif

namespace kestrova::common
{
// The two peaks a send publishes per block and the larger of them.
struct BlockPeaks
{
    float peak[2] { 0.0f, 0.0f };
    float maxPeak = 0.0f;
};

// Largest absolute sample of one channel, 0 for none; a sample that is no number is passed over.
inline float largestMagnitude (const float* x, int numSamples) noexcept
{
    float peak = 0.0f;
    int i = 0;
#if KESTROVA_PEAK_SSE
    // Four lanes and two accumulators; the maximum does not depend on the order it is taken in.
    // maxps returns its second operand when the first is no number, as std::max does.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 m0 = _mm_setzero_ps();
    __m128 m1 = _mm_setzero_ps();
    for (; i + 8 <= numSamples; i += 8)
    {
        m0 = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + i), magnitude), m0);
        m1 = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + i + 4), magnitude), m1);
    }
    m0 = _mm_max_ps (m0, m1);
    m0 = _mm_max_ps (m0, _mm_movehl_ps (m0, m0));
    m0 = _mm_max_ss (m0, _mm_shuffle_ps (m0, m0, _MM_SHUFFLE (1, 1, 1, 1)));
    peak = _mm_cvtss_f32 (m0);
#endif
    for (; i < numSamples; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

// Largest absolute sample of each of the first two channels; all zero for a buffer flagged as
// cleared. Never reads more channels than numChannels.
inline BlockPeaks measureBlockPeaks (const float* const* channels, int numChannels, int numSamples,
                                     bool bufferIsClear) noexcept
{
    BlockPeaks peaks;
    if (bufferIsClear || channels == nullptr)
        return peaks;
    const int measured = std::min (numChannels, 2);
    for (int ch = 0; ch < measured; ++ch)
    {
        const float peak = largestMagnitude (channels[ch], numSamples);
        peaks.peak[ch] = peak;
        peaks.maxPeak = std::max (peaks.maxPeak, peak);
    }
    return peaks;
}

// Linear gate threshold of a gate setting in dBFS; at -60 (the bottom) only silence stays closed.
inline float gateThreshold (float gateDb) noexcept
{
    return gateDb > -60.0f ? std::pow (10.0f, gateDb * 0.05f) : 0.0f;
}

// Strictly above the threshold: a block that only reaches it, or digital silence, stays closed.
inline bool isGateOpen (float maxPeak, float threshold, bool sendBypassed) noexcept
{
    return ! sendBypassed && maxPeak > threshold;
}

// What goes into the bus: the peaks while the gate is open, zeros otherwise, so receivers keep
// seeing the send's blocks and positions without ducking on them.
inline BlockPeaks gatedPeaks (const BlockPeaks& measured, bool gateOpen) noexcept
{
    return gateOpen ? measured : BlockPeaks {};
}
} // namespace kestrova::common
