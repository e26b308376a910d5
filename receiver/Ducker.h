#pragma once

#include "common/dsp/DuckingEnvelope.h"

#include <atomic>

namespace kestrova::receiver
{
// The first-generation gain stage: the shared envelope with a linear attack length, a gain buffer
// of one prepared block, and a meter that measures the attenuation actually applied to the
// block's loudest sample. No carve.
class Ducker
{
public:
    // blockSize is the host's announced block; longer blocks are ducked in chunks of it.
    void prepare (double sampleRate, int blockSize) { envelope.prepare (sampleRate, blockSize); }

    void setParameters (float attackMs, float releaseMs, float amountDb, float thresholdDb) noexcept
    {
        envelope.setParameters (attackMs, releaseMs, amountDb, thresholdDb);
    }

    void process (float sidechainPeak, float* const* channels, int numChannels, int numSamples) noexcept;

    void reset() noexcept
    {
        envelope.reset();
        gainReductionMeterDb.exchange (0.0f, std::memory_order_relaxed);
    }

    const common::DuckingEnvelope& getEnvelope() const noexcept { return envelope; }

    std::atomic<float> gainReductionMeterDb { 0.0f };

private:
    common::DuckingEnvelope envelope { common::AttackLengthRule::linear };
};
} // namespace kestrova::receiver
