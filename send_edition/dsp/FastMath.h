#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

// Branch-free log2 and exp2 in single precision, accurate to a few units in the last place, so
// the compressor's per-sample level and gain loops vectorise (the C library's log10f and powf do
// not).
namespace kestrova::send_edition::fastmath
{
// log2 of a positive, normal x.
inline float log2 (float x) noexcept
{
    // Split x = 2^e × m with m in [0.707, 1.414): offsetting the bits by those of √½ moves the
    // exponent boundary there, so the series below converges fast.
    constexpr int32_t sqrtHalfBits = 0x3f3504f3;
    const int32_t offset = std::bit_cast<int32_t> (x) - sqrtHalfBits;
    const int32_t exponent = offset >> 23;
    const float m = std::bit_cast<float> ((offset & 0x007fffff) + sqrtHalfBits);

    // ln(m) = 2 atanh(t), t = (m - 1) / (m + 1), |t| < 0.172
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series = 1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f))));
    constexpr float twoOverLn2 = 2.8853900817779268f;
    return static_cast<float> (exponent) + twoOverLn2 * t * series;
}

// 2^y for y in [-126, 126] (clamped there).
inline float exp2 (float y) noexcept
{
    y = std::min (std::max (y, -126.0f), 126.0f);
    const int n = static_cast<int> (y + 126.5f) - 126; // round to nearest, truncation of a positive
    const float z = (y - static_cast<float> (n)) * 0.69314718056f; // |z| <= 0.347
    const float p = 1.0f + z * (1.0f + z * (0.5f + z * (1.0f / 6.0f + z * (1.0f / 24.0f + z * (1.0f / 120.0f + z * (1.0f / 720.0f + z * (1.0f / 5040.0f)))))));
    return p * std::bit_cast<float> (static_cast<uint32_t> (n + 127) << 23);
}

// 20 log10(x) and 10^(dB / 20) through the two above.
inline float gainToDecibels (float x) noexcept { return 6.02059991f * log2 (x); }
inline float decibelsToGain (float db) noexcept { return exp2 (db * 0.166096404f); }
} // namespace kestrova::send_edition::fastmath
