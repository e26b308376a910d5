#include "common/dsp/GainTransition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrova::common
{
double fullAttackMs (double attackMs, AttackLengthRule rule) noexcept
{
    if (attackMs <= 0.0)
        return 0.0;
    if (rule == AttackLengthRule::linear)
        return attackMs * GainTransition::kLinearAttackFactor;

    // In log-log terms: slope 1 up to 70 ms, a quadratic knee one octave wide, then the slope
    // that lands 1000 ms on 1000 ms; the pieces join with equal value and slope.
    const auto K = std::log (GainTransition::kLinearAttackFactor);
    const auto X0 = std::log (70.0);
    const auto W = std::log (2.0);
    const auto G = std::log (1000.0) - X0 - W / 2.0;
    const auto k = (G - K) / G;
    const auto l = 1.0 - k;

    const auto x = std::log (attackMs);
    double h;
    if (x <= X0)
        h = x + K;
    else if (x <= X0 + W)
        h = x + K - l * (x - X0) * (x - X0) / (2.0 * W);
    else
        h = X0 + W + K - l * W / 2.0 + k * (x - X0 - W);
    return std::exp (h);
}

GainTransition::GainTransition (AttackLengthRule rule) noexcept : attackRule (rule)
{
    buildGainCurveTable (gainCurveTable);
    updateLengths();
}

void GainTransition::updateLengths() noexcept
{
    // The linear rule is kept in its own order of operations (seconds × factor × rate), so that
    // its lengths do not move by a rounding step through the millisecond form.
    attackSamples = attackRule == AttackLengthRule::linear
                        ? attackSeconds * kLinearAttackFactor * sampleRate
                        : sampleRate * fullAttackMs (attackSeconds * 1000.0, attackRule) * 0.001;
    releaseSamples = releaseSeconds * kReleaseFactor * sampleRate;
}

void GainTransition::setTimes (float attack, float release) noexcept
{
    attackSeconds = std::max (attack, 0.0f);
    releaseSeconds = std::max (release, 0.0f);
    updateLengths();
}

void GainTransition::setTarget (bool aboveThreshold) noexcept
{
    const auto newTarget = aboveThreshold ? 1.0f : 0.0f;
    if (newTarget == target)
        return;
    releasing = ! aboveThreshold;
    target = newTarget;
    start = current;
    length = std::max (std::abs (newTarget - start) * (releasing ? releaseSamples : attackSamples), 1.0);
    position = 0.0;
    cosPhase = 1.0;
    sinPhase = 0.0;
    cosStep = std::cos (std::numbers::pi / length);
    sinStep = std::sin (std::numbers::pi / length);
}

float GainTransition::next() noexcept
{
    if (length > position)
    {
        position += 1.0;
        const auto t = std::min (position / length, 1.0);
        float shape;
        if (releasing)
        {
            shape = lookUpGainCurve (gainCurveTable, t);
        }
        else
        {
            const auto c = cosPhase * cosStep - sinPhase * sinStep;
            sinPhase = sinPhase * cosStep + cosPhase * sinStep;
            cosPhase = c;
            // Past the end t is held at 1, where the raised cosine is exactly 1.
            shape = t < 1.0 ? static_cast<float> (0.5 - 0.5 * cosPhase) : 1.0f;
        }
        current = start + (target - start) * shape;
    }
    else
    {
        current = target;
    }
    smoothed += (current - smoothed) * smoothingCoeff;
    return smoothed;
}

float GainTransition::fill (float* out, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        if (! isRunning() && smoothed + (target - smoothed) * smoothingCoeff == smoothed)
        {
            current = target;
            std::fill (out + i, out + n, smoothed);
            return std::max (peak, smoothed);
        }
        out[i] = next();
        peak = std::max (peak, out[i]);
    }
    return peak;
}

void GainTransition::reset() noexcept
{
    current = smoothed = target = start = 0.0f;
    position = length = 0.0;
}
} // namespace kestrova::common
