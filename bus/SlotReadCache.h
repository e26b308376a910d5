#pragma once

// A reader's private copy of one ring slot. Each block it copies only the entries written since
// its previous read and looks again at those that were incomplete then, instead of copying the
// whole ring again; the window's peaks then come from the copy. While the slot's entries in range
// form one run of complete entries in timeline order (a send playing forward), the window slides
// along that run and a monotonic queue per channel keeps its largest peak, so a block costs a few
// entries per slot whatever the window's length. Otherwise (a loop, a jump back, two sends with
// different timelines on one bus, an entry still being written) the copy is scanned: at most 256
// entries of private memory, no shared-memory copies.
//
// The copy never outlives the shared entry it stands for: a writer that stalled for a whole turn
// of the ring may finish late and overwrite a newer entry, so every entry whose peaks or position
// decide a read (the newest complete one, the largest in the window) has its sequence looked at
// again first, and when one was overwritten every candidate is. So every read delivers what a walk
// over the slot itself delivers at that moment, bit for bit.
//
// A receiver also gives the copy a history (SlotHistory): entries that leave the ring's range
// complete are kept there, and the window takes their peaks too. Entries the reader never copied
// complete (it fell a whole ring behind the writers, or they were being written) are kept as
// missing, so what it did copy before them still counts where the window reaches back to it. The
// history starts afresh at a new start count, and when the reader's own timeline went back (a
// loop), from the entries written since its previous read, so that a pass before a loop never
// stands in for the one that plays now. While the ring holds every entry of the window, the
// history has none in it and a read delivers exactly what the ring gives.

#include "bus/BusLayout.h"
#include "bus/SlotHistory.h"

#include <cstdint>

namespace kestrova::bus
{

class SlotReadCache
{
public:
    /** Brings the copy up to head d for a reader at readerPosition (kUnknownPosition: none) that
        ignores write numbers below startCount; anything copied for another startCount, or above a
        head that went back, is dropped. */
    void update (BusSlot& slot, uint64_t d, uint64_t startCount, int64_t readerPosition) noexcept;

    /** The history that keeps what leaves the ring (null: none). Another history, or one that
        another reader filled, starts empty. */
    void useHistory (SlotHistory* history) noexcept
    {
        if (history != kept || (history != nullptr && history->owner != this))
            startHistory (history);
    }

    struct Entry
    {
        int64_t position;
        float peak[2]; // usable levels: finite and non-negative, anything else as 0
    };

    /** The newest entry of the range that is still complete, or null. */
    const Entry* newestComplete (BusSlot& slot) noexcept;

    using Peaks = WindowPeaks;

    /** The largest peaks per channel of the complete entries whose position lies in [lo, hi]
        (positions known, both bounds included) and whose write number lies in [from, to); not
        delivered when there is none. */
    Peaks windowPeaks (BusSlot& slot, int64_t lo, int64_t hi, uint64_t from = 0, uint64_t to = kNoWriteLimit) noexcept;

    /** The largest peaks of the history's entries whose position lies in [lo, hi] and whose write
        number lies in [from, to). */
    Peaks olderPeaks (int64_t lo, int64_t hi, uint64_t from = 0, uint64_t to = kNoWriteLimit) const noexcept;

    /** The history's notes of the slot's progress along the reader's own audio (see SlotHistory);
        without a history nothing is noted and every write number counts. */
    void noteProgress (int64_t time, uint64_t head) noexcept
    {
        if (kept != nullptr)
            kept->noteProgress (time, head);
    }
    uint64_t writtenSince (int64_t time) const noexcept { return kept != nullptr ? kept->writtenSince (time) : 0; }
    uint64_t writtenBy (int64_t time) const noexcept { return kept != nullptr ? kept->writtenBy (time) : kNoWriteLimit; }

    /** Forgets everything; the next update copies the whole range again. */
    void invalidate() noexcept { primed = false; }

private:
    enum State : uint8_t
    {
        kNotCopied,
        kComplete,
        kIncomplete, // being written, torn or stale when last looked at: retried at every update
        kOverwritten // was complete, then taken over by another write number: never complete again
    };

    struct CopiedEntry
    {
        Entry values;
        uint64_t number;
        State state;
    };

    void reset (uint64_t startCount) noexcept;
    void startHistory (SlotHistory* history) noexcept;
    void keepLeavingEntries (uint64_t newLowest) noexcept;
    void copy (BusSlot& slot, uint64_t number) noexcept;
    bool stillComplete (BusSlot& slot, uint64_t number) noexcept;
    void markOverwritten (uint64_t number) noexcept;
    Peaks slideWindow (BusSlot& slot, int64_t lo, int64_t hi, uint64_t from, uint64_t to) noexcept;
    Peaks scanWindow (BusSlot& slot, int64_t lo, int64_t hi, uint64_t from, uint64_t to) noexcept;

    CopiedEntry& at (uint64_t number) noexcept { return entries[number % kRingEntriesPerSlot]; }

    // What every read touches comes first (with the cursor's own fields, two cache lines), the
    // arrays after it.
    uint64_t rangeStart = 0;  // the startCount this copy was made for
    uint64_t copiedHead = 0;  // every write number below it was copied or found incomplete
    uint64_t lowest = 0;      // the oldest write number the reader may use
    uint64_t freshFrom = 0;   // write numbers from here were copied by the latest update
    uint64_t runStart = 0;    // [runStart, copiedHead): complete, positions known and in order
    int64_t runEndPosition = 0; // position of the run's newest entry
    bool primed = false;
    bool windowValid = false;
    uint32_t incompleteCount = 0; // entries in kIncomplete

    // The sliding window: [windowBegin, windowEnd) are the run's entries between lastLo and lastHi
    // with write numbers in [lastFrom, lastTo). Per channel, a queue of write numbers with
    // decreasing peaks inside it; the front is the window's largest.
    int64_t lastLo = 0;
    int64_t lastHi = 0;
    uint64_t lastFrom = 0;
    uint64_t lastTo = 0;
    uint64_t windowBegin = 0;
    uint64_t windowEnd = 0;
    uint32_t queueHead[2] {};
    uint32_t queueTail[2] {};

    // The history (a receiver's), past the two lines above: its check costs one more.
    SlotHistory* kept = nullptr;
    uint64_t keptFrom = 0; // write numbers below it never enter the history
    int64_t lastReaderPosition = kUnknownPosition;

    static constexpr int kIncompleteWords = kRingEntriesPerSlot / 64;
    uint64_t incomplete[kIncompleteWords]; // one bit per ring index in kIncomplete
    struct Candidate
    {
        uint32_t number; // low 32 bits of the write number: the window spans less than a ring
        float peak;
    };
    Candidate queued[2][kRingEntriesPerSlot];
    CopiedEntry entries[kRingEntriesPerSlot];
};

} // namespace kestrova::bus
