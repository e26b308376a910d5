#pragma once

#include "bus/BusLayout.h"
#include "bus/SharedMemorySegment.h"
#include "bus/SlotReadCache.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace kestrova::bus
{

/** A reader's state for one ring slot (always the same slot: it keeps a copy of what it read). */
struct alignas (64) SlotCursor // what a read touches first fills its first two cache lines
{
    uint64_t startCount = 0; // entries with a lower write number are ignored
    uint64_t lastHead = 0;   // writeCount seen by the latest fallback read
    int32_t repeatCount = 0; // fallback reads in a row that saw the same writeCount
    SlotReadCache copied;    // what this reader already copied out of the slot
};

/** What a reader knows of its own audio: how much of it it has read, and where its position last
    stood still. A host that gives no position, or a pre-roll's clamped one, plays on at one
    position, and then positions say nothing about time. */
struct ReaderTimeline
{
    int64_t samplesRead = 0;                            // every block read, since the connection was made
    int64_t previousPosition = kUnknownPosition;        // of the latest block read
    int64_t stoodStillAt = std::numeric_limits<int64_t>::min(); // samplesRead at the latest block that began where the one before it did
};

/** One processor's connection to the bus "SharedAudioBus_v8": its mapping, the header (null when
    unattached), a cursor per slot and the reader's window shape. */
class SharedAudioBusConnection
{
public:
    /** Maps the bus and attaches to it (initialising it when this is its first attacher). */
    SharedAudioBusConnection() noexcept;

    SharedAudioBusConnection (const SharedAudioBusConnection&) = delete;
    SharedAudioBusConnection& operator= (const SharedAudioBusConnection&) = delete;

    bool isAttached() const noexcept { return segment.data != nullptr && header != nullptr; }

    /** Stores the rate into all 16 slot headers. */
    void writeSampleRate (double sampleRate) noexcept;

    /** Makes cursor k ignore everything written into slot k so far. */
    void reseedCursor (int k) noexcept;

    /** What every processor does in prepareToPlay when attached: publish the rate, forget the
        largest block and all entries written so far, and clear the lookahead (receivers then set
        their own). The block size the host announced (0: none) sets the shortest level a send
        publishes (see LevelMerger), by which a reader's window margin is at least as long. */
    void prepareToPlay (double sampleRate, int maximumBlockSize = 0) noexcept;

    /** For a send's per-block check: true when its rate differs from slot 0's (a NaN on either
        side counts as different), so the rates need writing before it publishes. */
    bool sampleRateDiffersFrom (double ownRate) const noexcept;

    /** A receiver's: keep a history of what leaves the ring for the one slot it reads per bus
        number, so that its window reaches back further than a slot holds. Allocates (not on the
        audio thread); without it, or when the allocation fails, reads see the ring alone. */
    void keepReaderHistories() noexcept;

    /** The history for slot k (one per bus number, shared by that number's four slots, of which a
        reader reads one), or null. */
    SlotHistory* readerHistory (int k) const noexcept
    {
        return histories != nullptr && k >= 0 && k < kNumSlots ? &histories[static_cast<std::size_t> (k / kReceiverNumbers)] : nullptr;
    }

    InstanceTableEntry* instanceTable() const noexcept;
    /** Null when unattached or k is out of range. */
    BusSlot* slot (int k) const noexcept
    {
        return isAttached() && k >= 0 && k < kNumSlots ? &busLayoutOf (*header).slots[k] : nullptr;
    }

    SharedMemorySegment segment;
    BusHeader* header = nullptr;
    SlotCursor cursors[kNumSlots] {};
    int32_t maxBlockSize = 0;
    int32_t lookaheadSamples = 0;
    // How far behind its play head a reader's window lies: the delay of its audio beyond its own
    // lookahead (where another receiver's longer lookahead sets the delay).
    int32_t windowBehindSamples = 0;
    // The block size the host announced in the last prepare (0: none). The sends of this host
    // publish levels of at least a sixteenth of it, and a host plays the tracks of a whole buffer
    // one after another, however it cuts them.
    int32_t announcedBlockSize = 0;
    ReaderTimeline timeline;
    bool initialisedByThisConnection = false;

private:
    static constexpr int kReceiverNumbers = 4; // slot k = 4 × bus index + receiver index
    std::unique_ptr<SlotHistory[]> histories;
};

/** Attaches the connection to its mapped bus; elects exactly one initialiser of a new bus. */
void attachSharedBus (SharedAudioBusConnection& connection) noexcept;

/** The host position stamped on ring entries, from what a play head gave: its time in samples,
    else its time in seconds × a positive sample rate rounded half to even; kUnknownPosition when
    neither gives a finite position that fits in int64. */
int64_t hostPositionFrom (std::optional<int64_t> timeInSamples, std::optional<double> timeInSeconds,
                          double sampleRate) noexcept;

} // namespace kestrova::bus
