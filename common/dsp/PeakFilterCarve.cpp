#include "common/dsp/PeakFilterCarve.h"

#include "common/dsp/LookaheadLatency.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrova::common
{
PeakFilterShape makePeakFilterShape (double sampleRate, float frequency, float q) noexcept
{
    const auto omega = (2.0f * std::numbers::pi_v<float> * std::max (frequency, 2.0f)) / static_cast<float> (sampleRate);
    return { std::sin (omega) / (q * 2.0f), -2.0f * std::cos (omega) };
}

BiquadCoefficients makePeakCoefficients (const PeakFilterShape& shape, float gainFactor) noexcept
{
    // The gain is floored at 1e-15 so that a vanishing gain cannot divide by zero.
    const auto A = std::sqrt (std::max (1.0e-15f, gainFactor));
    const auto alphaTimesA = shape.alpha * A;
    const auto alphaOverA = shape.alpha / A;
    const auto inv = 1.0f / (1.0f + alphaOverA);
    return { (1.0f + alphaTimesA) * inv, shape.c2 * inv, (1.0f - alphaTimesA) * inv, shape.c2 * inv,
             (1.0f - alphaOverA) * inv };
}

BiquadCoefficients makePeakCoefficients (double sampleRate, float frequency, float q, float gainFactor) noexcept
{
    return makePeakCoefficients (makePeakFilterShape (sampleRate, frequency, q), gainFactor);
}

namespace
{
// Towards target by at most maxStep, landing on it exactly. A distance that is no finite number
// (settings far outside their ranges) has no step to take: the target is taken at once.
float stepTowards (float value, float target, float maxStep) noexcept
{
    const auto distance = target - value;
    if (std::abs (distance) <= maxStep || ! std::isfinite (distance))
        return target;
    return target > value ? value + maxStep : value - maxStep;
}

// The same in octaves, for values above 0.
float stepTowardsInOctaves (float value, float target, float maxOctaves) noexcept
{
    const auto octaves = std::log2 (target / value);
    if (std::abs (octaves) <= maxOctaves || ! std::isfinite (octaves))
        return target;
    return value * std::exp2 (octaves > 0.0f ? maxOctaves : -maxOctaves);
}
} // namespace

void PeakFilterCarve::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : kFallbackSampleRate;
    takeSettingsAtOnce();
    coefficients = makePeakCoefficients (shape, 1.0f);
    for (auto& s : states)
        s.reset();
    lastCutDb = -1.0f;
    statesClear = true;
}

void PeakFilterCarve::setSettings (float frequencyHz, float newDepthDb, float newWidth) noexcept
{
    frequency = frequencyHz;
    // A depth that is no number would make every cut NaN; it cuts nothing.
    depthDb = std::isfinite (newDepthDb) ? newDepthDb : 0.0f;
    width = newWidth;
    if (statesClear)
        takeSettingsAtOnce();
    lastCutDb = -1.0f;
}

void PeakFilterCarve::takeSettingsAtOnce() noexcept
{
    runningFrequency = frequencyInUse();
    runningWidth = widthInUse();
    runningDepthDb = depthDb;
    // Frequency and width change only with the settings; the cut moves per chunk.
    shape = makePeakFilterShape (sampleRate, runningFrequency, runningWidth);
}

bool PeakFilterCarve::glide (int n) noexcept
{
    const auto targetFrequency = frequencyInUse();
    const auto targetWidth = widthInUse();
    if (runningFrequency == targetFrequency && runningWidth == targetWidth && runningDepthDb == depthDb)
        return false;

    // Below 44.1 kHz a chunk lasts longer and its step would leak through a deep notch: there the
    // glide keeps the steps per sample of 44.1 kHz.
    const auto seconds = static_cast<float> (n / std::max (sampleRate, 44100.0));
    runningDepthDb = stepTowards (runningDepthDb, depthDb, kDepthGlideDbPerSecond * seconds);
    if (runningFrequency != targetFrequency || runningWidth != targetWidth)
    {
        runningFrequency = stepTowardsInOctaves (runningFrequency, targetFrequency, kFrequencyGlideOctavesPerSecond * seconds);
        runningWidth = stepTowardsInOctaves (runningWidth, targetWidth, kWidthGlideOctavesPerSecond * seconds);
        shape = makePeakFilterShape (sampleRate, runningFrequency, runningWidth);
    }
    return true;
}

float PeakFilterCarve::frequencyInUse() const noexcept
{
    const auto top = static_cast<float> (0.45 * sampleRate);
    // Written so that a frequency that is no number fails the test and reads as 20 Hz.
    if (! (frequency >= 20.0f))
        return 20.0f;
    if (frequency > top)
        return top;
    return frequency;
}

float PeakFilterCarve::widthInUse() const noexcept
{
    // Written so that a width that is no number fails the test and reads as the floor.
    return width >= 0.05f ? width : 0.05f;
}

void PeakFilterCarve::updateCoefficients (float cutDb) noexcept
{
    coefficients = makePeakCoefficients (shape, std::pow (10.0f, -cutDb * 0.05f));
    lastCutDb = cutDb;
}

void PeakFilterCarve::process (const float* envelope, float* const* channels, int numChannels, int offset, int n) noexcept
{
    const auto c = std::min (numChannels, kChannels);
    float* left = c > 0 ? channels[0] : nullptr;
    float* right = c > 1 ? channels[1] : nullptr;
    if (left == nullptr && right == nullptr)
        return;

    if (n > 0)
        statesClear = false;
    for (int s = 0; s < n; s += kChunk)
    {
        const auto e = std::min (s + kChunk, n);
        const auto moved = glide (e - s);
        // The cut follows the envelope at the chunk's last sample.
        const auto cut = envelope[e - 1] * runningDepthDb;
        if (moved || std::abs (cut - lastCutDb) > 0.01f)
            updateCoefficients (cut);

        // Both channels in one loop: their recursions are independent and overlap in the CPU.
        const auto k = coefficients;
        if (left != nullptr && right != nullptr)
        {
            auto l = states[0], r = states[1];
            for (int i = s; i < e; ++i)
            {
                left[offset + i] = l.process (k, left[offset + i]);
                right[offset + i] = r.process (k, right[offset + i]);
            }
            states[0] = l;
            states[1] = r;
        }
        else
        {
            auto* x = left != nullptr ? left : right;
            auto& state = states[left != nullptr ? 0 : 1];
            auto st = state;
            for (int i = s; i < e; ++i)
                x[offset + i] = st.process (k, x[offset + i]);
            state = st;
        }
    }
}

void PeakFilterCarve::resetFilters() noexcept
{
    for (auto& s : states)
        s.reset();
    lastCutDb = -1.0f;
    statesClear = true;
    takeSettingsAtOnce();
}
} // namespace kestrova::common
