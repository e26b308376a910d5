#pragma once

#include <algorithm>
#include <array>

namespace kestrova::common
{
inline constexpr int kGainCurveSegments = 1024;
using GainCurveTable = std::array<float, kGainCurveSegments + 1>;

// The release shape: the cubic Bézier from (0,0) to (1,1) with control points (0.24, 0.23) and
// (0.35, 1.0), sampled at x = i / 1024 by bisection on the curve parameter.
void buildGainCurveTable (GainCurveTable& table) noexcept;

// Linear interpolation in the table at u, clamped to [0, 1]. Inline: it runs per sample.
inline float lookUpGainCurve (const GainCurveTable& table, double u) noexcept
{
    u = std::clamp (u, 0.0, 1.0);
    const auto scaled = u * kGainCurveSegments;
    const auto j = std::min (static_cast<int> (scaled), kGainCurveSegments - 1); // scaled ≥ 0: truncation is floor
    const auto a = table[static_cast<size_t> (j)];
    const auto b = table[static_cast<size_t> (j + 1)];
    return static_cast<float> (a + (scaled - j) * (b - a));
}
} // namespace kestrova::common
