/*
 * Models a receiver's expected behaviour from the send's loud blocks. duckingBlocks gives one
 * ducking decision per receiver block, and expectedGain turns those decisions into a gain per
 * sample. At a block start, a changed target restarts a ramp from the current value. The ramp's
 * length comes from attackSamplesFor or releaseSamplesFor, and it is shaped by a raised cosine on
 * the attack or by releaseShape on the release. The ramp is then one-pole smoothed and scaled by
 * the dB amount.
 */
#include "tests/e2e/DuckModel.h"

#include <algorithm>
#include <cmath>

namespace kestrova::test
{
double attackSamplesFor (const DuckSettings& s)
{
    // With the defaults, 5 ms at 48 kHz gives about 1402 samples.
    return s.attackMs * 0.001 * 5.841121495327103 * s.sampleRate;
}

double releaseSamplesFor (const DuckSettings& s)
{
    // Computed in float, so the result carries float rounding: 50 ms at 48 kHz gives about 8893
    // samples.
    const float releaseSeconds = (float) s.releaseMs / 1.618f * 0.001f;
    return (double) releaseSeconds * 5.995203836930456 * s.sampleRate;
}

double releaseShape (double t)
{
    // Solve x(u) = t for the curve parameter u by Newton steps from a bisection start, then
    // evaluate y(u). (x is monotonic on [0, 1].)
    auto x = [] (double u) { return 3 * (1 - u) * (1 - u) * u * 0.24 + 3 * (1 - u) * u * u * 0.35 + u * u * u; };
    auto y = [] (double u) { return 3 * (1 - u) * (1 - u) * u * 0.23 + 3 * (1 - u) * u * u + u * u * u; };
    double lo = 0.0, hi = 1.0;

    // Sixty halvings of [0, 1] shrink the bracket below double resolution, which relies on x
    // rising from 0 to 1; a t at or below 0 ends near u = 0.
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (x (mid) < t ? lo : hi) = mid;
    }

    return y (0.5 * (lo + hi));
}

std::vector<bool> duckingBlocks (const DuckSettings& s, const std::vector<bool>& loud, bool sendRunsFirst)
{
    const long long B = s.blockSize, tolerance = 3 * B / 2;
    const long long behind = std::max (0, s.delaySamples - s.lookaheadSamples);
    std::vector<bool> ducking (loud.size(), false);

    for (long long j = 0; j < (long long) loud.size(); ++j)
    {
        // With B = 512 and no lookahead or delay, the window is [512j - 768, 512j + 768], so only
        // blocks j - 1, j and j + 1 fit, and newest rules out j + 1.
        const long long lo = j * B - behind - s.lookaheadSamples - tolerance, hi = j * B - behind + tolerance;
        const long long newest = sendRunsFirst ? j : j - 1;

        // Only the 256 newest blocks are searched; for j = 0 without sendRunsFirst, newest is -1
        // and the block never ducks.
        for (long long k = std::max (0LL, newest - 255); k <= newest; ++k)
            if (loud[(size_t) k] && k * B >= lo && k * B <= hi)
                ducking[(size_t) j] = true;
    }

    return ducking;
}

std::vector<float> expectedGain (const DuckSettings& s, const std::vector<bool>& ducking, int numSamples)
{
    const double attackLength = attackSamplesFor (s), releaseLength = releaseSamplesFor (s);
    const double smoothing = 1.0 - std::exp (-1.0 / (s.sampleRate * 0.005));
    const double pi = 3.14159265358979323846;
    double target = 0.0, start = 0.0, current = 0.0, smoothed = 0.0, position = 0.0, length = 0.0;
    bool releasing = false;
    std::vector<float> gain ((size_t) numSamples, 1.0f);

    for (int n = 0; n < numSamples; ++n)
    {
        const auto block = (size_t) (n / s.blockSize);

        if (n % s.blockSize == 0)
        {
            const double newTarget = block < ducking.size() && ducking[block] ? 1.0 : 0.0;

            if (newTarget != target)
            {
                releasing = newTarget == 0.0;
                target = newTarget;
                start = current;
                // A ramp reversed halfway needs only half a full length to return; the one-sample
                // floor keeps position / length finite when start already equals target.
                length = std::max (std::abs (target - start) * (releasing ? releaseLength : attackLength), 1.0);
                position = 0.0;
            }
        }

        if (length > position)
        {
            position += 1.0;
            const double t = std::min (position / length, 1.0);
            const double shape = releasing ? releaseShape (t) : 0.5 - 0.5 * std::cos (pi * t);
            current = start + (target - start) * shape;
        }
        else
        {
            current = target;
        }

        smoothed += (current - smoothed) * smoothing;
        // With smoothed at 1 and 15 dB, this is 10^-0.75, about 0.178.
        gain[(size_t) n] = (float) std::pow (10.0, -s.amountDb * smoothed * 0.05);
    }

    return gain;
}
} // namespace kestrova::test
