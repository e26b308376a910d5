#pragma once

#include <atomic>
#include <cstdint>

namespace kestrova::common
{
// Processor-side peak hold for an editor's meter: holds the loudest level, then falls by 20 dB
// per second and snaps to 0 below 1e-6. The audio thread updates it once per block and publishes
// the held level; an editor reads publishedLevel.
class PeakHoldMeter
{
public:
    // Audio thread: one block's level over numSamples samples, then publish.
    void update (float level, int32_t numSamples) noexcept;

    // Prepare: new rate, nothing held; publishedLevel is left as it is.
    void reset (double newSampleRate) noexcept;

    // Bypass roads: drop the held level and publish 0.
    void clear() noexcept;

    float getHeld() const noexcept { return held; }
    float getPublishedLevel() const noexcept { return publishedLevel.load (std::memory_order_relaxed); }

    std::atomic<float> publishedLevel { 0.0f };

private:
    float held = 0.0f;
    double sampleRate = 0.0;
    int32_t lastBlockSize = 0;
    float decayFactor = 1.0f;
};

static_assert (std::atomic<float>::is_always_lock_free);
} // namespace kestrova::common
