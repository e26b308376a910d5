/*
 * Maps the shared bus segment, elects one connection to initialise its contents, and holds the
 * per-slot cursors and block-size settings that sends and readers use. The constructor maps the
 * segment and then attaches. Each method that touches the bus does nothing, or returns null or
 * false, while unattached. prepareToPlay writes the rate into every slot and reseeds every cursor,
 * so a reader sees only entries written after it. hostPositionFrom turns a play head's time into
 * the position stamped on entries.
 */
#include "bus/SharedAudioBusConnection.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <cmath>
#include <thread>

namespace kestrova::bus
{
namespace
{
// Bounds an attacher's wait for another's initialisation to roughly half a second before it uses
// the bus regardless.
constexpr int kMaxInitialisationWaits = 500; // of 1 ms each

// Every sequence starts at 0, which no write number n can match, since a complete entry needs 2n +
// 2. So no entry reads as complete until it is written.
void initialiseNewBus (SharedAudioBusLayout& bus) noexcept
{
    for (auto& slot : bus.slots)
    {
        sharedField (slot.header.writeCount).store (0, std::memory_order_relaxed);
        sharedField (slot.header.sampleRate).store (0.0, std::memory_order_relaxed);

        for (auto& entry : slot.entries)
        {
            sharedField (entry.sequence).store (0, std::memory_order_relaxed);
            sharedField (entry.hostPosition).store (kUnknownPosition, std::memory_order_relaxed);
            sharedField (entry.numSamples).store (0, std::memory_order_relaxed);
            sharedField (entry.peak[0]).store (0.0f, std::memory_order_relaxed);
            sharedField (entry.peak[1]).store (0.0f, std::memory_order_relaxed);
        }
    }

    for (auto& entry : bus.instanceTable)
    {
        sharedField (entry.ownerToken).store (0, std::memory_order_relaxed);
        sharedField (entry.kind).store (0, std::memory_order_relaxed);
        sharedField (entry.lookaheadMs).store (0, std::memory_order_relaxed);
        sharedField (entry.runStartMs).store (0, std::memory_order_relaxed);
        sharedField (entry.lastProcessMs).store (0, std::memory_order_relaxed);
        sharedField (entry.lastHeartbeatMs).store (0, std::memory_order_relaxed);
    }

    sharedField (bus.header.magic).store (kBusMagic, std::memory_order_relaxed);

    // Publishes all of the above to every attacher that reads "ready" with acquire.
    sharedField (bus.header.initState).store (kBusReady, std::memory_order_release);
}
} // namespace

SharedAudioBusConnection::SharedAudioBusConnection() noexcept
    : segment ("SharedAudioBus_v8", kBusObjectSize)
{
    attachSharedBus (*this);
}

void SharedAudioBusConnection::keepReaderHistories() noexcept
{
    // Allocates only once, with one history per bus number. A failed allocation leaves the pointer
    // null, so readerHistory returns null.
    if (histories == nullptr)
        histories.reset (new (std::nothrow) SlotHistory[kNumSlots / kReceiverNumbers]);
}

void attachSharedBus (SharedAudioBusConnection& connection) noexcept
{
    auto& segment = connection.segment;
    // An unmapped or too small segment leaves header null, which makes isAttached false.
    if (segment.data == nullptr || segment.size < kBusObjectSize)
    {
        connection.header = nullptr;
        return;
    }

    auto& bus = *reinterpret_cast<SharedAudioBusLayout*> (segment.data);
    auto initState = sharedField (bus.header.initState);

    int32_t expected = kBusNew;
    // Only the attacher that finds the state still new moves it to initialising and fills the bus;
    // every other attacher fails here and waits.
    if (initState.compare_exchange_strong (expected, kBusInitialising, std::memory_order_acq_rel))
    {
        initialiseNewBus (bus);
        connection.initialisedByThisConnection = true;
    }
    else
    {
        // An initialiser that vanished half-way leaves the bus at 1: use it after the wait anyway.
        for (int waits = 0; initState.load (std::memory_order_acquire) != kBusReady && waits < kMaxInitialisationWaits; ++waits)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Set even when the wait ran out.
    connection.header = &bus.header;

    // Starts each cursor at the slot's current write count, so entries from before the attach are
    // ignored.
    for (int k = 0; k < kNumSlots; ++k)
        connection.reseedCursor (k);
}

void SharedAudioBusConnection::writeSampleRate (double sampleRate) noexcept
{
    if (! isAttached())
        return;

    // The same rate goes into every slot, though sampleRateDiffersFrom looks only at slot 0.
    for (auto& busSlot : busLayoutOf (*header).slots)
        sharedField (busSlot.header.sampleRate).exchange (sampleRate);
}

void SharedAudioBusConnection::reseedCursor (int k) noexcept
{
    auto* busSlot = slot (k);
    if (busSlot == nullptr)
        return;

    const uint64_t head = sharedField (busSlot->header.writeCount).load (std::memory_order_acquire);
    auto& cursor = cursors[k];
    // Both counts start at the head, so every write number below it is skipped. The copied cache
    // is cleared because it belongs to entries now ignored.
    cursor.startCount = cursor.lastHead = head;
    cursor.repeatCount = 0;
    cursor.copied.invalidate();
}

void SharedAudioBusConnection::prepareToPlay (double sampleRate, int maximumBlockSize) noexcept
{
    if (! isAttached())
        return;

    writeSampleRate (sampleRate);
    maxBlockSize = 0;
    // A negative announcement is stored as 0, meaning none.
    announcedBlockSize = std::max (maximumBlockSize, 0);
    for (int k = 0; k < kNumSlots; ++k)
        reseedCursor (k);
    lookaheadSamples = 0;
    windowBehindSamples = 0;
    // samplesRead is kept, since it counts from the connection's start. Only the previous position
    // is forgotten, so the next block is not compared with one from before the prepare.
    timeline.previousPosition = kUnknownPosition;
}

bool SharedAudioBusConnection::sampleRateDiffersFrom (double ownRate) const noexcept
{
    if (! isAttached())
        return false;

    const double published = sharedField (busLayoutOf (*header).slots[0].header.sampleRate).load (std::memory_order_relaxed);
    // A freshly initialised bus holds 0.0, which differs from any real rate, so the first send
    // writes its rate.
    return ! (published == ownRate); // NaN compares unequal
}

InstanceTableEntry* SharedAudioBusConnection::instanceTable() const noexcept
{
    return isAttached() ? busLayoutOf (*header).instanceTable : nullptr;
}

int64_t hostPositionFrom (std::optional<int64_t> timeInSamples, std::optional<double> timeInSeconds,
                          double sampleRate) noexcept
{
    // A time in samples wins over one in seconds.
    if (timeInSamples.has_value())
        return *timeInSamples;

    // The negated test also rejects a NaN rate.
    if (! (sampleRate > 0.0) || ! timeInSeconds.has_value())
        return kUnknownPosition;

    // Halves to even, as llrint in the default rounding mode; outside int64 there is no position.
    const double rounded = std::nearbyint (*timeInSeconds * sampleRate);
    // 2^63 is exact in a double, so [-2^63, 2^63) is exactly the int64 range; NaN and infinities
    // fail the test. Example: 1.5 s at 48000 Hz gives 72000, and 2.5 rounds to 2.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (! (rounded >= -twoTo63 && rounded < twoTo63))
        return kUnknownPosition;

    return static_cast<int64_t> (rounded);
}

} // namespace kestrova::bus
