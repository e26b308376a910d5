#include "bus/SlotHistory.h"

#include <algorithm>
#include <limits>

namespace kestrova::bus
{
namespace
{
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr uint64_t kCapacityMask = SlotHistory::kCapacity - 1;
static_assert ((SlotHistory::kCapacity & (SlotHistory::kCapacity - 1)) == 0);
static_assert (SlotHistory::kCapacity % SlotHistory::kChunkLength == 0);
} // namespace

void SlotHistory::clear() noexcept
{
    for (auto& chunk : chunks)
        chunk = Chunk {};
    // An empty range: no window meets it.
    lowestPosition = kHighest;
    highestPosition = kLowest;
}

SlotHistory::Chunk& SlotHistory::chunkFor (uint64_t number) noexcept
{
    auto& chunk = chunks[(number & kCapacityMask) / kChunkLength];
    // The chunk's first number of a new turn, or the first after a clear: what it held is gone.
    if (chunk.end != number)
    {
        chunk = Chunk {};
        chunk.first = chunk.end = number;
    }
    return chunk;
}

void SlotHistory::append (uint64_t number, int64_t position, const float peaks[2]) noexcept
{
    if (position == kUnknownPosition)
    {
        appendMissing (number);
        return;
    }

    auto& chunk = chunkFor (number);
    stored[number & kCapacityMask] = { position, { peaks[0], peaks[1] } };
    chunk.end = number + 1;
    chunk.lowestPosition = std::min (chunk.lowestPosition, position);
    chunk.highestPosition = std::max (chunk.highestPosition, position);
    chunk.peak[0] = std::max (chunk.peak[0], peaks[0]);
    chunk.peak[1] = std::max (chunk.peak[1], peaks[1]);
    // Bounds of everything kept since the clear: wider than what is still kept, never narrower.
    lowestPosition = std::min (lowestPosition, position);
    highestPosition = std::max (highestPosition, position);
}

void SlotHistory::appendMissing (uint64_t number) noexcept
{
    auto& chunk = chunkFor (number);
    stored[number & kCapacityMask].position = kUnknownPosition;
    chunk.end = number + 1;
}

WindowPeaks SlotHistory::windowPeaks (int64_t lo, int64_t hi) const noexcept
{
    WindowPeaks best;
    if (highestPosition < lo || lowestPosition > hi)
        return best;

    for (const auto& chunk : chunks)
    {
        // Empty chunks have an inverted span and fail both tests below.
        if (chunk.highestPosition < lo || chunk.lowestPosition > hi)
            continue;
        if (lo <= chunk.lowestPosition && chunk.highestPosition <= hi)
        {
            best.peak[0] = std::max (best.peak[0], chunk.peak[0]);
            best.peak[1] = std::max (best.peak[1], chunk.peak[1]);
            continue;
        }
        for (auto n = chunk.first; n != chunk.end; ++n)
        {
            const auto& entry = stored[n & kCapacityMask];
            if (entry.position == kUnknownPosition || entry.position < lo || entry.position > hi)
                continue;
            best.peak[0] = std::max (best.peak[0], entry.peak[0]);
            best.peak[1] = std::max (best.peak[1], entry.peak[1]);
        }
    }
    return best;
}

} // namespace kestrova::bus
