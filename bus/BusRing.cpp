/*
 * Writes ring entries and picks a receiver's slots. writeRingEntry claims a write number from the
 * slot's writeCount, marks the entry odd, stores its fields, then marks it even, so a reader can
 * tell a torn entry. publishPeaks writes one block into slots 4b to 4b + 3, and receiverSlotMask
 * takes one slot per bus number, so slot 4b + r carries bus b to receiver r.
 */
#include "bus/BusRing.h"

#include <algorithm>
#include <atomic>

namespace kestrova::bus
{
namespace
{
constexpr int kSlotsPerBus = 4;

BusRingEntry& entryFor (BusSlot& slot, uint64_t writeNumber) noexcept
{
    return slot.entries[writeNumber % kRingEntriesPerSlot];
}
} // namespace

void writeRingEntry (BusSlot& slot, int64_t hostPosition, int32_t numSamples, const float peaks[2]) noexcept
{
    // fetch_add gives concurrent writers distinct numbers: w = 300 lands in entries[44] with
    // sequence 601 while it is written, then 602.
    const uint64_t w = sharedField (slot.header.writeCount).fetch_add (1, std::memory_order_acq_rel);
    auto& entry = entryFor (slot, w);
    auto sequence = sharedField (entry.sequence);

    sequence.store (2 * w + 1, std::memory_order_relaxed);
    // Orders the odd sequence before the fields: a reader that sees any new field also sees odd.
    sequenceFence (std::memory_order_release);

    sharedField (entry.hostPosition).store (hostPosition, kFieldStoreOrder);
    sharedField (entry.numSamples).store (numSamples, kFieldStoreOrder);
    sharedField (entry.peak[0]).store (peaks[0], kFieldStoreOrder);
    sharedField (entry.peak[1]).store (peaks[1], kFieldStoreOrder);

    sequence.store (2 * w + 2, std::memory_order_release);
}

void publishPeaks (SharedAudioBusConnection& connection, int busIndex, int64_t hostPosition,
                   int32_t numSamples, const float peaks[2]) noexcept
{
    for (int k = kSlotsPerBus * busIndex; k < kSlotsPerBus * busIndex + kSlotsPerBus; ++k)
        if (auto* slot = connection.slot (k))
            writeRingEntry (*slot, hostPosition, numSamples, peaks);
}

SlotMask receiverSlotMask (int receiverIndex) noexcept
{
    SlotMask mask {};
    // Receiver 1 gets slots 1, 5, 9 and 13; indices outside 0..15 are skipped.
    for (int k = receiverIndex; k < receiverIndex + kNumSlots; k += kSlotsPerBus)
        if (k >= 0 && k < kNumSlots)
            mask[static_cast<std::size_t> (k)] = true;
    return mask;
}

} // namespace kestrova::bus
