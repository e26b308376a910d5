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
static_assert ((SlotHistory::kProgressNotes & (SlotHistory::kProgressNotes - 1)) == 0);
static_assert (SlotHistory::kCapacity % SlotHistory::kChunkLength == 0);
} // namespace

void SlotHistory::clear() noexcept
{
    for (auto& chunk : chunks)
        chunk = Chunk {};
    keptEnd = 0;
    // An empty range: no window meets it.
    lowestPosition = kHighest;
    highestPosition = kLowest;
}

void SlotHistory::clearProgress() noexcept
{
    progressCount = 0;
}

void SlotHistory::noteProgress (int64_t time, uint64_t head) noexcept
{
    if (progressCount != 0 && time - noteAt (progressCount - 1).time < kProgressSpacing)
        return;
    progress[progressCount % kProgressNotes] = { time, head };
    ++progressCount;
}

uint64_t SlotHistory::firstNoteFrom (int64_t time) const noexcept
{
    // Notes are taken in time order, so a binary search over the kept ones finds it.
    uint64_t low = oldestNote(), high = progressCount;
    while (low < high)
    {
        const uint64_t middle = low + (high - low) / 2;
        if (noteAt (middle).time < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

uint64_t SlotHistory::writtenSince (int64_t time) const noexcept
{
    const uint64_t oldest = oldestNote();
    // The newest note taken at `time` or before: from the latest answer on, or else searched for.
    uint64_t newest = sinceHint;
    if (newest >= oldest && newest < progressCount && noteAt (newest).time <= time)
    {
        while (newest + 1 < progressCount && noteAt (newest + 1).time <= time)
            ++newest;
    }
    else
    {
        const uint64_t after = firstNoteFrom (time == std::numeric_limits<int64_t>::max() ? time : time + 1);
        // No note that old: the reader started since (everything it saw arrived later), or the
        // notes reach back less far, and the oldest one bounds what counts.
        if (after == oldest)
            return progressCount >= kProgressNotes ? noteAt (oldest).head : 0;
        newest = after - 1;
    }
    sinceHint = newest;
    return noteAt (newest).head;
}

uint64_t SlotHistory::writtenBy (int64_t time) const noexcept
{
    const uint64_t oldest = oldestNote();
    // The oldest note taken at `time` or later: from the latest answer on, or else searched for.
    uint64_t first = byHint;
    if (first >= oldest && first <= progressCount && (first == oldest || noteAt (first - 1).time < time))
    {
        while (first < progressCount && noteAt (first).time < time)
            ++first;
    }
    else
        first = firstNoteFrom (time);
    byHint = first;
    return first == progressCount ? kNoWriteLimit : noteAt (first).head;
}

SlotHistory::Chunk& SlotHistory::chunkFor (uint64_t number) noexcept
{
    auto& chunk = chunks[(number & kCapacityMask) / kChunkLength];
    keptEnd = number + 1;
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

WindowPeaks SlotHistory::windowPeaks (int64_t lo, int64_t hi, uint64_t from, uint64_t to) const noexcept
{
    WindowPeaks best;
    // Only the chunks of the write numbers asked for that may still be kept.
    from = std::max (from, keptEnd > static_cast<uint64_t> (kCapacity) ? keptEnd - kCapacity : 0);
    to = std::min (to, keptEnd);
    if (highestPosition < lo || lowestPosition > hi || from >= to)
        return best;

    for (uint64_t start = from - from % kChunkLength; start < to; start += kChunkLength)
    {
        const auto& chunk = chunks[(start & kCapacityMask) / kChunkLength];
        // Empty chunks have an inverted span and fail both tests below.
        if (chunk.highestPosition < lo || chunk.lowestPosition > hi || chunk.end <= from || chunk.first >= to)
            continue;
        if (lo <= chunk.lowestPosition && chunk.highestPosition <= hi && chunk.first >= from && chunk.end <= to)
        {
            best.peak[0] = std::max (best.peak[0], chunk.peak[0]);
            best.peak[1] = std::max (best.peak[1], chunk.peak[1]);
            continue;
        }
        for (auto n = std::max (chunk.first, from), end = std::min (chunk.end, to); n < end; ++n)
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
