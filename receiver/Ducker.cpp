/*
 * Runs the shared ducking envelope over the block in place and sets the meter from the block's
 * loudest sample before and after.
 */
#include "receiver/Ducker.h"

#include <cmath>

namespace kestrova::receiver
{
namespace
{
float loudestSample (float* const* channels, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int c = 0; c < numChannels; ++c)
        if (const auto* x = channels[c])
            for (int i = 0; i < numSamples; ++i)
                peak = std::max (peak, std::abs (x[i]));
    return peak;
}
} // namespace

void Ducker::process (float sidechainPeak, float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto before = loudestSample (channels, numChannels, numSamples);
    envelope.process (sidechainPeak, channels, numChannels, numSamples,
                      [] (const float*, float* const*, int, int, int) {});

    auto meter = 0.0f;
    if (before > 0.0f)
    {
        // Example: a peak falling from 0.5 to 0.25 gives a ratio of 0.5, about 6 dB. A block
        // silenced entirely reads 100 dB, and silent input reads 0.
        const auto ratio = loudestSample (channels, numChannels, numSamples) / before;
        meter = ratio > 0.0f ? std::abs (std::max (20.0f * std::log10 (ratio), -100.0f)) : 100.0f;
    }
    gainReductionMeterDb.exchange (meter, std::memory_order_relaxed);
}
} // namespace kestrova::receiver
