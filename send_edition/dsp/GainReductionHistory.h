#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrova::send_edition
{
// Lines the displayed gain reduction up with the audio the user hears when the compressor runs
// ahead of the lookahead delay: one entry per block, stamped with the samples processed so far.
class GainReductionHistory
{
public:
    static constexpr int capacity = 4096;

    void reset() noexcept;

    // Records the reduction at the end of a block of numSamples.
    void push (int numSamples, float gainReductionDb) noexcept;

    // The reduction that applied delaySamples ago; `current` when there is no delay or the history
    // holds nothing that old yet, 0 before delaySamples have passed since the reset.
    float delayed (int64_t delaySamples, float current) noexcept;

    int64_t samplesProcessed() const noexcept { return count; }

private:
    struct Entry
    {
        int64_t position = 0;
        float gainReductionDb = 0.0f;
    };

    std::array<Entry, capacity> entries {};
    int writeIndex = 0;
    int readIndex = 0;
    int64_t count = 0;
};
} // namespace kestrova::send_edition
