/*
 * Holds the receiver's gain stage together: prepare sizes the ducking envelope and the carve and
 * clears both meters, setParameters hands the knob values on, and process ducks each block in
 * place, running the carve on each chunk between its envelope and its gain before publishing both
 * meters for another thread to read.
 */
#include "common/dsp/Ducker.h"

namespace kestrova::common
{
Ducker::Ducker() noexcept = default;

void Ducker::prepare (double sampleRate, int maximumBlockSize)
{
    // The gain buffer holds at least 8192 samples, so a host's small announced block size does not
    // force longer blocks into many short chunks.
    envelope.prepare (sampleRate, std::max (maximumBlockSize, kMinimumGainBufferLength));
    gainReductionMeterDb.exchange (0.0f, std::memory_order_relaxed);
    carveMeterDb.exchange (0.0f, std::memory_order_relaxed);
    carve.prepare (sampleRate);
}

void Ducker::setParameters (const Settings& s) noexcept
{
    envelope.setParameters (s.attackMs, s.releaseMs, s.amountDb, s.thresholdDb);
    carve.setSettings (s.carveFrequency, s.carveDepth, s.carveWidth);
    const auto wasOn = eqCarve;
    eqCarve = s.eqCarve;
    // Switching the carve off resets its filters, so the next time it is switched on it does not
    // continue from old filter state.
    if (wasOn && ! eqCarve)
        carve.resetFilters();
}

void Ducker::process (float sidechainPeak, float* const* channels, int numChannels, int numSamples) noexcept
{
    // The flag is read once per block, so every chunk of this block either gets the carve or skips
    // it.
    const auto carving = eqCarve;
    const auto peak = envelope.process (sidechainPeak, channels, numChannels, numSamples,
                                        [this, carving] (const float* env, float* const* ch, int numCh, int offset, int n)
                                        {
                                            if (carving)
                                                carve.process (env, ch, numCh, offset, n);
                                        });

    // gainFactor is −amountDb, so an amount of 15 dB and an envelope peak of 0.5 meter as 7.5.
    gainReductionMeterDb.exchange (std::abs (envelope.getGainFactor() * peak), std::memory_order_relaxed);
    carveMeterDb.exchange (eqCarve ? peak * carve.getDepthDb() : 0.0f, std::memory_order_relaxed);
}

void Ducker::reset() noexcept
{
    envelope.reset();
    gainReductionMeterDb.exchange (0.0f, std::memory_order_relaxed);
    carveMeterDb.exchange (0.0f, std::memory_order_relaxed);
    carve.resetFilters();
}
} // namespace kestrova::common
