// The reader's side of the ring: its copy of each slot, and the window read over that copy.

#include "bus/BusRing.h"
#include "bus/LevelMerger.h"
#include "bus/SaturatingMath.h"
#include "bus/SlotReadCache.h"

#include <algorithm>
#include <bit>
#include <cfloat>

namespace kestrova::bus
{
namespace
{
constexpr uint64_t kRing = kRingEntriesPerSlot;
constexpr int32_t kMaxFallbackRepeats = 8; // the same head is accepted by the first read and 8 repeats
constexpr uint32_t kRingMask = kRingEntriesPerSlot - 1;

// A peak from another process is trusted only as a finite, non-negative level. Taking the
// largest of such levels from 0 up gives what std::max over the raw peaks would, NaN and
// negatives passed over.
float usablePeak (float peak) noexcept
{
    return peak > 0.0f && peak <= FLT_MAX ? peak : 0.0f;
}
} // namespace

[[gnu::cold]] void SlotReadCache::reset (uint64_t startCount) noexcept
{
    for (auto& entry : entries)
        entry.state = kNotCopied;
    std::fill (std::begin (incomplete), std::end (incomplete), uint64_t { 0 });
    incompleteCount = 0;
    rangeStart = copiedHead = lowest = freshFrom = runStart = startCount;
    windowValid = false;
    primed = true;
    if (kept != nullptr)
        kept->clear();
    keptFrom = startCount;
}

[[gnu::cold]] void SlotReadCache::startHistory (SlotHistory* history) noexcept
{
    kept = history;
    if (kept == nullptr)
        return;
    kept->owner = this;
    kept->clear();
    kept->clearProgress();
    keptFrom = copiedHead;
}

void SlotReadCache::keepLeavingEntries (uint64_t newLowest) noexcept
{
    // Their ring places go to newer write numbers: kept as copied, if they were complete then.
    // Write numbers the reader never copied (it fell behind the writers) go in as missing, so
    // what it copied before them still serves the window.
    const uint64_t from = std::max (lowest, keptFrom);
    if (newLowest > from && newLowest - from > static_cast<uint64_t> (SlotHistory::kCapacity))
    {
        // More missed than the history holds: nothing copied before would stay in it.
        kept->clear();
        keptFrom = newLowest;
        return;
    }

    for (uint64_t n = from; n < newLowest; ++n)
    {
        const auto& entry = at (n);
        if (entry.number == n && entry.state == kComplete)
            kept->append (n, entry.values.position, entry.values.peak);
        else
            kept->appendMissing (n);
    }
}

SlotReadCache::Peaks SlotReadCache::olderPeaks (int64_t lo, int64_t hi, uint64_t from, uint64_t to) const noexcept
{
    return kept != nullptr ? kept->windowPeaks (lo, hi, from, to) : Peaks {};
}

void SlotReadCache::copy (BusSlot& slot, uint64_t number) noexcept
{
    auto& entry = at (number);
    const auto index = number % kRing;
    auto& bits = incomplete[index / 64];
    const uint64_t bit = uint64_t { 1 } << (index % 64);
    if (entry.state == kIncomplete)
    {
        bits &= ~bit;
        --incompleteCount;
    }

    entry.number = number;
    RingEntryValues values;
    if (readCompleteEntry (slot, number, values))
    {
        entry.values.position = values.hostPosition;
        entry.values.peak[0] = usablePeak (values.peak[0]);
        entry.values.peak[1] = usablePeak (values.peak[1]);
        entry.state = kComplete;
    }
    else
    {
        entry.state = kIncomplete;
        bits |= bit;
        ++incompleteCount;
    }
}

void SlotReadCache::update (BusSlot& slot, uint64_t d, uint64_t startCount, int64_t readerPosition) noexcept
{
    if (! primed || startCount != rangeStart || d < copiedHead)
        reset (startCount);

    // The reader's timeline went back: only what was written since its previous read may belong
    // to the pass it plays now.
    if (readerPosition != kUnknownPosition)
    {
        if (kept != nullptr && lastReaderPosition != kUnknownPosition && readerPosition < lastReaderPosition)
        {
            kept->clear();
            keptFrom = std::max (keptFrom, copiedHead);
        }
        lastReaderPosition = readerPosition;
    }

    // The range a walk back from the head covers: the last 256 write numbers, none below the start.
    const uint64_t newLowest = std::max (startCount, d > kRing ? d - kRing : 0);
    if (kept != nullptr && newLowest > lowest)
        keepLeavingEntries (newLowest);

    // Entries that were incomplete at an earlier update and are still in range: one more look each.
    // An entry that completes late stays outside the ordered run; the run catches up within a turn.
    if (incompleteCount != 0)
    {
        for (std::size_t word = 0; word < std::size (incomplete); ++word)
        {
            for (uint64_t bits = incomplete[word]; bits != 0; bits &= bits - 1)
            {
                auto& entry = entries[word * 64 + static_cast<std::size_t> (std::countr_zero (bits))];
                if (entry.number >= newLowest)
                    copy (slot, entry.number);
                // Below the range its ring index is about to be taken by a newer write number.
            }
        }
    }

    // Write numbers never copied and already out of range leave a gap: the run starts again.
    const uint64_t from = std::max (copiedHead, newLowest);
    if (from > copiedHead)
        runStart = from;

    for (uint64_t n = from; n < d; ++n)
    {
        copy (slot, n);
        const auto& entry = at (n);
        if (entry.state != kComplete || entry.values.position == kUnknownPosition)
        {
            runStart = n + 1;
            continue;
        }
        if (n > runStart && runEndPosition > entry.values.position)
            runStart = n; // the timeline went back (a loop or a second writer): a new run begins
        runEndPosition = entry.values.position;
    }

    freshFrom = from;
    copiedHead = d;
    lowest = newLowest;
}

bool SlotReadCache::stillComplete (BusSlot& slot, uint64_t number) noexcept
{
    // Copied by this read: nothing can have changed it since, as far as this read is concerned.
    if (number >= freshFrom)
        return true;
    return sharedField (slot.entries[number % kRing].sequence).load (std::memory_order_acquire) == 2 * number + 2;
}

[[gnu::noinline]] void SlotReadCache::markOverwritten (uint64_t number) noexcept
{
    at (number).state = kOverwritten;
    runStart = std::max (runStart, number + 1);
    windowValid = false;
}

const SlotReadCache::Entry* SlotReadCache::newestComplete (BusSlot& slot) noexcept
{
    for (uint64_t n = copiedHead; n-- > lowest;)
    {
        auto& entry = at (n);
        if (entry.state != kComplete)
            continue;
        if (stillComplete (slot, n))
            return &entry.values;
        markOverwritten (n);
    }
    return nullptr;
}

SlotReadCache::Peaks SlotReadCache::windowPeaks (BusSlot& slot, int64_t lo, int64_t hi, uint64_t from, uint64_t to) noexcept
{
    // The whole range is one ordered run: the window is a stretch of it (positions and write
    // numbers ascend together). An entry found overwritten on the way ends the run, and the copy is
    // scanned instead.
    if (runStart <= lowest)
    {
        const auto peaks = slideWindow (slot, lo, hi, from, to);
        if (runStart <= lowest)
            return peaks;
    }

    windowValid = false;
    return scanWindow (slot, lo, hi, from, to);
}

SlotReadCache::Peaks SlotReadCache::slideWindow (BusSlot& slot, int64_t lo, int64_t hi, uint64_t from, uint64_t to) noexcept
{
    // Queued numbers lie within a ring's length of the window, so their low 32 bits tell them apart.
    auto isBefore = [] (uint32_t number, uint64_t begin) { return static_cast<int32_t> (number - static_cast<uint32_t> (begin)) < 0; };
    auto dropBefore = [&] (uint64_t begin) {
        for (int c = 0; c < 2; ++c)
            while (queueHead[c] != queueTail[c] && isBefore (queued[c][queueHead[c] & kRingMask].number, begin))
                ++queueHead[c];
    };

    // The window slides forward only; anything else starts it again from the oldest entry.
    if (! windowValid || lo < lastLo || hi < lastHi || from < lastFrom || to < lastTo || windowEnd < lowest)
    {
        windowBegin = windowEnd = lowest;
        queueHead[0] = queueHead[1] = queueTail[0] = queueTail[1] = 0;
        windowValid = true;
    }
    lastLo = lo;
    lastHi = hi;
    lastFrom = from;
    lastTo = to;

    // Entries that left the range, or were written too early, first, so the queues never hold
    // more than a ring's worth.
    if (const auto first = std::max (lowest, from); windowBegin < first)
    {
        windowBegin = first;
        windowEnd = std::max (windowEnd, first);
        dropBefore (windowBegin);
    }

    // Each entry that enters the window first drops the queued ones it outlasts and outweighs.
    // (Head and tail in locals: the queue's stores would otherwise reload them every step.)
    uint32_t tails[2] = { queueTail[0], queueTail[1] };
    const uint32_t heads[2] = { queueHead[0], queueHead[1] };
    auto end = windowEnd;
    const auto last = std::min (copiedHead, to);
    for (; end < last && at (end).values.position <= hi; ++end)
    {
        for (int c = 0; c < 2; ++c)
        {
            const float peak = at (end).values.peak[c];
            auto* queue = queued[c];
            auto tail = tails[c];
            while (tail != heads[c] && queue[(tail - 1) & kRingMask].peak <= peak)
                --tail;
            queue[tail & kRingMask] = { static_cast<uint32_t> (end), peak };
            tails[c] = tail + 1;
        }
    }
    windowEnd = end;
    queueTail[0] = tails[0];
    queueTail[1] = tails[1];
    const auto begin = windowBegin;
    while (windowBegin < windowEnd && at (windowBegin).values.position < lo)
        ++windowBegin;
    if (windowBegin != begin)
        dropBefore (windowBegin);

    if (windowBegin == windowEnd)
        return Peaks {};

    const auto& largest0 = queued[0][queueHead[0] & kRingMask];
    const auto& largest1 = queued[1][queueHead[1] & kRingMask];
    for (const auto low : { largest0.number, largest1.number })
    {
        const uint64_t number = windowEnd - static_cast<uint32_t> (static_cast<uint32_t> (windowEnd) - low);
        if (! stillComplete (slot, number))
        {
            markOverwritten (number);
            return {};
        }
    }

    return { { largest0.peak, largest1.peak } };
}

[[gnu::noinline]] SlotReadCache::Peaks SlotReadCache::scanWindow (BusSlot& slot, int64_t lo, int64_t hi, uint64_t from,
                                                                  uint64_t to) noexcept
{
    Peaks best;
    auto scan = [&] (bool lookAtEach, uint64_t largest[2]) {
        best.peak[0] = best.peak[1] = -1.0f;
        for (uint64_t n = std::max (lowest, from), end = std::min (copiedHead, to); n < end; ++n)
        {
            const auto& entry = at (n);
            const auto position = entry.values.position;
            if (entry.state != kComplete || position == kUnknownPosition || position < lo || position > hi)
                continue;
            if (lookAtEach && ! stillComplete (slot, n))
            {
                markOverwritten (n);
                continue;
            }
            for (int c = 0; c < 2; ++c)
            {
                if (entry.values.peak[c] > best.peak[c])
                {
                    best.peak[c] = entry.values.peak[c];
                    largest[c] = n;
                }
            }
        }
        return best.delivered();
    };

    uint64_t largest[2] {};
    if (! scan (false, largest))
        return {};

    // Only the entries that decide the result need their sequence looked at again; when one of
    // them was overwritten, every candidate is.
    const bool first = stillComplete (slot, largest[0]);
    const bool second = stillComplete (slot, largest[1]);
    if (first && second)
        return best;
    if (! first)
        markOverwritten (largest[0]);
    if (! second)
        markOverwritten (largest[1]);
    return scan (true, largest) ? best : Peaks {};
}

namespace
{
// The play head moved back by `samples`; an unknown position stays unknown and a known one known.
int64_t positionBefore (int64_t position, int64_t samples) noexcept
{
    if (position == kUnknownPosition || samples <= 0)
        return position;
    return std::max (saturatingSubtract (position, samples), kUnknownPosition + 1);
}

/** The reader's window: from L + T samples before its block start P to T after it, both bounds
    included; no window without a position. A reader whose audio is delayed by more than its own
    lookahead reads a window that lies that much (B) behind its play head: P is the play head's
    position less B. */
struct ReadWindow
{
    ReadWindow (int64_t playHead, int64_t tolerance, int64_t lookahead, int64_t behind = 0) noexcept
        : playHead (playHead),
          position (positionBefore (playHead, behind)),
          lookahead (std::max<int64_t> (lookahead, 0)),
          reach (saturatingAdd (this->lookahead, tolerance)),
          margin (tolerance),
          behind (std::max<int64_t> (behind, 0)),
          lo (saturatingSubtract (position, reach)),
          hi (saturatingAdd (position, tolerance))
    {
    }

    /** A reader that counts its own audio: the slots note their progress along it. While its
        position stands still an entry counts only if it arrived within the stretch of the reader's
        audio that its window stands for (from B + L + M before its block to B − T before it, where
        M, the margin of arrival, is one and a half of the buffers the host announced: a whole
        buffer's levels arrive before the reader plays any of it); so it does for a while after,
        as long as entries stamped where it stood may still lie in the window (B, L and M, as the
        position moves on with the audio, and M again). Entries stamped where it stood bear its
        play head's position, not the window's B behind it: the window then reaches from B + L + M
        before the play head up to it, and the arrival alone says which entries belong. */
    void followTimeline (ReaderTimeline& timeline, int64_t arrivalMargin) noexcept
    {
        now = timeline.samplesRead;
        if (position != kUnknownPosition && position == timeline.previousPosition)
            timeline.stoodStillAt = now;
        timeline.previousPosition = position;
        timed = true;
        const auto lead = saturatingAdd (behind, saturatingAdd (lookahead, arrivalMargin));
        byArrival = saturatingSubtract (now, timeline.stoodStillAt) <= saturatingAdd (lead, arrivalMargin);
        if (! byArrival)
            return;
        arrivedFrom = saturatingSubtract (now, lead);
        arrivalLimited = behind > margin;
        arrivedBy = saturatingSubtract (now, behind - margin);
        if (position != kUnknownPosition)
        {
            lo = saturatingSubtract (lo, arrivalMargin - margin);
            hi = saturatingAdd (playHead, margin);
        }
    }

    int64_t playHead, position, lookahead, reach, margin, behind, lo, hi;
    int64_t now = 0;
    int64_t arrivedFrom = 0, arrivedBy = 0; // reader's samples read, with byArrival
    bool timed = false, byArrival = false, arrivalLimited = false;
};

// One call per slot and block: everything but the rare paths is inlined into it.
[[gnu::flatten]] SlotReadCache::Peaks readSlotWindow (BusSlot& slot, const ReadWindow& window, SlotCursor& cursor) noexcept
{
    // Nothing written at all, or nothing since the reader's start.
    const uint64_t d = sharedField (slot.header.writeCount).load (std::memory_order_acquire);
    auto& copied = cursor.copied;
    if (window.timed)
        copied.noteProgress (window.now, d);
    if (d == 0 || cursor.startCount >= d)
        return {};

    // The newest complete entry decides the mode; entries being written or torn are passed over.
    copied.update (slot, d, cursor.startCount, window.position);
    const auto* newest = copied.newestComplete (slot);
    if (newest == nullptr)
        return {};

    if (window.position == kUnknownPosition || newest->position == kUnknownPosition)
    {
        // Without positions only a moving head counts: an unchanged one is taken a few times at most.
        if (d == cursor.lastHead)
            cursor.repeatCount = std::min (cursor.repeatCount, kMaxFallbackRepeats) + 1;
        else
        {
            cursor.lastHead = d;
            cursor.repeatCount = 0;
        }

        if (cursor.repeatCount > kMaxFallbackRepeats)
            return {};

        return { { newest->peak[0], newest->peak[1] } };
    }

    // Where positions say nothing about time, only what arrived within the window's stretch.
    uint64_t from = 0, to = kNoWriteLimit;
    if (window.byArrival)
    {
        from = copied.writtenSince (window.arrivedFrom);
        if (window.arrivalLimited)
            to = copied.writtenBy (window.arrivedBy);
    }
    const auto ring = copied.windowPeaks (slot, window.lo, window.hi, from, to);
    // Entries older than the ring's range, from the history (none without one).
    const auto older = copied.olderPeaks (window.lo, window.hi, from, to);
    return { { std::max (ring.peak[0], older.peak[0]), std::max (ring.peak[1], older.peak[1]) } };
}
} // namespace

bool readBusSlotWindow (BusSlot& slot, int64_t hostPosition, int64_t tolerance, int64_t lookahead,
                        float out[2], SlotCursor& cursor) noexcept
{
    const auto peaks = readSlotWindow (slot, ReadWindow (hostPosition, tolerance, lookahead), cursor);
    const bool delivered = peaks.delivered();
    out[0] = delivered ? peaks.peak[0] : 0.0f;
    out[1] = delivered ? peaks.peak[1] : 0.0f;
    return delivered;
}

void readSidechainPeaks (SharedAudioBusConnection& connection, float out[2], int channelCount,
                         const SlotMask& slots, int64_t hostPosition, int32_t blockSize) noexcept
{
    const int n = std::min (channelCount, 2);
    float largest[2] {};
    if (connection.isAttached())
    {
        connection.maxBlockSize = std::max (connection.maxBlockSize, blockSize);
        // A host that plays its buffers in short pieces gets the sends' levels merged to pieces of
        // at least the shortest level: the window's margin covers one of those. Where the reader
        // goes by arrival, a whole buffer's levels arrive at once, however the host cuts it (so that
        // margin is never the shorter).
        const int32_t block = std::max ({ connection.maxBlockSize, shortestLevelFor (connection.announcedBlockSize), 0 });
        const int64_t tolerance = 3 * static_cast<int64_t> (block) / 2;
        const int64_t arrivalTolerance = 3 * static_cast<int64_t> (std::max ({ block, connection.announcedBlockSize })) / 2;
        ReadWindow window (hostPosition, tolerance, connection.lookaheadSamples, connection.windowBehindSamples);
        window.followTimeline (connection.timeline, arrivalTolerance);
        connection.timeline.samplesRead = saturatingAdd (connection.timeline.samplesRead, std::max (blockSize, 0));
        auto& bus = busLayoutOf (*connection.header);

        for (int k = 0; k < kNumSlots; ++k)
        {
            if (! slots[static_cast<std::size_t> (k)])
                continue;

            auto& cursor = connection.cursors[k];
            cursor.copied.useHistory (connection.readerHistory (k));
            const auto peaks = readSlotWindow (bus.slots[k], window, cursor);
            // Nothing delivered is negative, which the running maximum passes over.
            for (int c = 0; c < 2; ++c)
                largest[c] = std::max (largest[c], peaks.peak[c]);
        }
    }

    // A mono reader takes only the first channel's peaks.
    for (int c = 0; c < n; ++c)
        out[c] = largest[c];
}

} // namespace kestrova::bus
