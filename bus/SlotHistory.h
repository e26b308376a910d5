#pragma once

// What a receiver keeps of one slot after the entries left the ring. Several sends on one bus
// number, or a host that plays its buffers in pieces, write more than one entry per receiver
// block, so with a long lookahead the window reaches back further than the slot's 256 entries.
// The reader moves every entry it copied complete into this history as the ring gives up its
// place, and the window takes the older entries from here.
//
// The history is searched in chunks of 64 write numbers, each with the span of its positions and
// its largest peaks, so a read looks at 64 chunk summaries and the entries of the one or two
// chunks that straddle the window's edge, instead of thousands of entries.
//
// It also notes, every so often along the reader's own processed audio, how far the slot had been
// written: a host that gives no position (or a pre-roll's, clamped) stamps every entry with the
// same position, and then only the time an entry arrived tells whether the window still needs it.

#include "bus/BusLayout.h"

#include <cstdint>
#include <limits>

namespace kestrova::bus
{

/** No upper limit on the write numbers a read takes. */
inline constexpr uint64_t kNoWriteLimit = std::numeric_limits<uint64_t>::max();

/** What a window read delivers: two usable peaks (finite, 0 or more), or nothing (negative
    values). Two floats and nothing else, so that they come back in one register. */
struct WindowPeaks
{
    float peak[2] { -1.0f, -1.0f };

    bool delivered() const noexcept { return peak[0] >= 0.0f; }
};

class SlotHistory
{
public:
    static constexpr int kCapacity = 4096; // write numbers; a power of two
    static constexpr int kChunkLength = 64;

    SlotHistory() noexcept { clear(); }

    /** Forgets every entry (the notes of the slot's progress stay: they remain true). */
    void clear() noexcept;

    /** Forgets the notes of the slot's progress too: the history is to serve another slot. */
    void clearProgress() noexcept;

    /** Appends the next write number's entry, whose ring place is about to be taken: its position
        and usable peaks, or nothing (not complete when last looked at). Write numbers arrive in
        ascending order with none left out since the last clear; the oldest fall out of the history
        a chunk at a time once it holds kCapacity of them. */
    void append (uint64_t number, int64_t position, const float peaks[2]) noexcept;
    void appendMissing (uint64_t number) noexcept;

    /** The largest peaks per channel of the kept entries with known positions in [lo, hi] and
        write numbers in [from, to). */
    WindowPeaks windowPeaks (int64_t lo, int64_t hi, uint64_t from = 0, uint64_t to = kNoWriteLimit) const noexcept;

    /** Notes that the slot had been written up to head when the reader had read `time` samples of
        its own audio; kept at most every kProgressSpacing samples. */
    void noteProgress (int64_t time, uint64_t head) noexcept;

    /** A write number from which on every entry was written after the reader had read `time`
        samples, give or take the notes' spacing and one block (0 when the notes go back no further
        than that; the oldest note's when they reached their end before it). */
    uint64_t writtenSince (int64_t time) const noexcept;

    /** A write number below which every entry was written before the reader had read a little
        more than `time` samples (the next note's head, so never too early); kNoWriteLimit when no
        note was taken that late. */
    uint64_t writtenBy (int64_t time) const noexcept;

    // At 192 kHz the notes reach back 2.73 s: further than the longest lookahead and twice the
    // window's margin of one and a half of the largest buffer a host announces (65536 samples).
    static constexpr int kProgressNotes = 512; // a power of two
    static constexpr int64_t kProgressSpacing = 1024;
    static_assert (kProgressNotes * kProgressSpacing >= 192000 + 2 * (3 * 65536 / 2) + kProgressSpacing);

    /** The reader that fills this history; any other reader clears it before use. */
    const void* owner = nullptr;

private:
    struct Progress
    {
        int64_t time;  // samples the reader had read
        uint64_t head; // the slot's write count then
    };

    struct Stored
    {
        int64_t position; // kUnknownPosition for an entry that is not kept
        float peak[2];
    };

    struct Chunk
    {
        uint64_t first = 0; // [first, end): the write numbers this chunk holds
        uint64_t end = 0;
        // Span of the known positions and largest peaks; inverted and negative while there is none.
        int64_t lowestPosition = std::numeric_limits<int64_t>::max();
        int64_t highestPosition = std::numeric_limits<int64_t>::min();
        float peak[2] { -1.0f, -1.0f };
    };

    Chunk& chunkFor (uint64_t number) noexcept;
    // Notes are counted from the first taken; the ring keeps the last kProgressNotes of them.
    uint64_t oldestNote() const noexcept { return progressCount > kProgressNotes ? progressCount - kProgressNotes : 0; }
    const Progress& noteAt (uint64_t count) const noexcept { return progress[count % kProgressNotes]; }
    // The oldest kept note taken at `time` or later (notes ascend in time), progressCount when
    // there is none.
    uint64_t firstNoteFrom (int64_t time) const noexcept;

    // Any kept position lies in [lowestPosition, highestPosition]: a window outside it needs no
    // look at the chunks.
    int64_t lowestPosition = 0;
    int64_t highestPosition = 0;
    Chunk chunks[kCapacity / kChunkLength];
    uint64_t keptEnd = 0; // one past the newest write number appended since the clear (0: none)
    uint64_t progressCount = 0; // notes taken; the newest is at (progressCount - 1) % kProgressNotes
    // Where the latest look-ups ended (counts of notes taken): a reader asks for times that move
    // on with its audio, so the next answer is mostly the same note or the one after it.
    mutable uint64_t sinceHint = 0, byHint = 0;
    Progress progress[kProgressNotes] {};
    Stored stored[kCapacity] {}; // zeroed at construction, so its pages are in place before any audio
};

} // namespace kestrova::bus
