/*
 * Keeps a ring of per-block entries, each holding the running sample count and the reduction at
 * that point. push appends and overwrites the oldest entry when the ring is full, and delayed
 * walks the read index forward to the first entry at or after the requested position.
 */
#include "send_edition/dsp/GainReductionHistory.h"

namespace kestrova::send_edition
{
void GainReductionHistory::reset() noexcept
{
    writeIndex = 0;
    readIndex = 0;
    count = 0;
}

void GainReductionHistory::push (int numSamples, float gainReductionDb) noexcept
{
    count += numSamples;
    entries[static_cast<std::size_t> (writeIndex)] = { count, gainReductionDb };
    writeIndex = (writeIndex + 1) % capacity;
    if (writeIndex == readIndex)
        readIndex = (readIndex + 1) % capacity; // full: drop the oldest
}

float GainReductionHistory::delayed (int64_t delaySamples, float current) noexcept
{
    if (delaySamples <= 0)
        return current;
    const int64_t target = count - delaySamples;
    if (target <= 0)
        return 0.0f;
    // Entries before the target are consumed, because the read index never moves back.
    while (readIndex != writeIndex && entries[static_cast<std::size_t> (readIndex)].position < target)
        readIndex = (readIndex + 1) % capacity;
    if (readIndex == writeIndex)
        return current;
    return entries[static_cast<std::size_t> (readIndex)].gainReductionDb;
}
} // namespace kestrova::send_edition
