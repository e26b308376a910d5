#pragma once

#include <array>

namespace kestrova::common
{
inline constexpr int kGainCurveSegments = 1024;
using GainCurveTable = std::array<float, kGainCurveSegments + 1>;

// The release shape: the cubic Bézier from (0,0) to (1,1) with control points (0.24, 0.23) and
// (0.35, 1.0), sampled at x = i / 1024 by bisection on the curve parameter.
void buildGainCurveTable (GainCurveTable& table) noexcept;

// Linear interpolation in the table at u in [0, 1].
float lookUpGainCurve (const GainCurveTable& table, double u) noexcept;
} // namespace kestrova::common
