/*
 * Holds a block's peak, lets it decay by 20 dB per second of block length once no louder level
 * arrives, and publishes the held value atomically after every update.
 */
#include "common/dsp/PeakHoldMeter.h"

#include <cmath>

namespace kestrova::common
{
void PeakHoldMeter::update (float level, int32_t numSamples) noexcept
{
    if (level > held)
    {
        held = level;
    }
    else if (sampleRate > 0.0 && numSamples > 0)
    {
        // The factor only changes with the block length, so pow runs once per new length.
        if (numSamples != lastBlockSize)
        {
            lastBlockSize = numSamples;
            // This works out to 10^(−seconds): 480 samples at 48 kHz give 10^−0.01 ≈ 0.977 per
            // block.
            decayFactor = static_cast<float> (std::pow (10.0, (numSamples / sampleRate) * -20.0 / 20.0));
        }
        held *= decayFactor;
        if (held < 1.0e-6f)
            held = 0.0f;
    }
    // Published every call, even with a zero rate or an empty block that left held unchanged.
    publishedLevel.exchange (held, std::memory_order_relaxed);
}

void PeakHoldMeter::reset (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    held = 0.0f;
    lastBlockSize = 0;
    decayFactor = 1.0f;
}

void PeakHoldMeter::clear() noexcept
{
    held = 0.0f;
    publishedLevel.exchange (0.0f, std::memory_order_relaxed);
}
} // namespace kestrova::common
