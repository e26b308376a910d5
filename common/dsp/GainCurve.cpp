/*
 * Fills the release-shape table: for each of the 1025 x values it finds the curve parameter by
 * bisection and stores the curve's height there.
 */
#include "common/dsp/GainCurve.h"

#include <algorithm>
#include <cmath>

namespace kestrova::common
{
void buildGainCurveTable (GainCurveTable& table) noexcept
{
    const auto x = [] (double t)
    {
        const auto s = 1.0 - t;
        return 3.0 * s * s * t * 0.24 + 3.0 * s * t * t * 0.35 + t * t * t;
    };
    const auto y = [] (double t)
    {
        const auto s = 1.0 - t;
        return 3.0 * s * s * t * 0.23 + 3.0 * s * t * t + t * t * t;
    };

    for (int i = 0; i <= kGainCurveSegments; ++i)
    {
        const auto target = static_cast<double> (i) / kGainCurveSegments;
        double lo = 0.0, hi = 1.0, t = 0.5;
        // Forty halvings narrow t to about 2⁻⁴⁰; if the target is at or below x(t), the solution
        // lies at or before t, so the upper bound moves.
        for (int step = 0; step < 40; ++step)
        {
            if (target <= x (t))
                hi = t;
            else
                lo = t;
            t = (lo + hi) / 2.0;
        }
        table[static_cast<size_t> (i)] = static_cast<float> (y (t));
    }
}
} // namespace kestrova::common
