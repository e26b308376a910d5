#pragma once

// The sequence lock of one ring entry, shared by the writer and the readers: odd while write
// number w is being written (2w + 1), 2w + 2 once complete.

#include "bus/BusLayout.h"

#include <atomic>
#include <cstdint>

namespace kestrova::bus
{

/** What a reader copies out of one complete entry. */
struct RingEntryValues
{
    int64_t hostPosition = kUnknownPosition;
    int32_t numSamples = 0;
    float peak[2] {};
};

// The fields are ordered against the sequence by a release fence after the odd store and an
// acquire fence before the second sequence load. ThreadSanitizer does not model standalone
// fences, so under it the field accesses themselves carry release and acquire.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kOrderByFences = false;
inline constexpr auto kFieldStoreOrder = std::memory_order_release;
inline constexpr auto kFieldLoadOrder = std::memory_order_acquire;
#else
inline constexpr bool kOrderByFences = true;
inline constexpr auto kFieldStoreOrder = std::memory_order_relaxed;
inline constexpr auto kFieldLoadOrder = std::memory_order_relaxed;
#endif

inline void sequenceFence (std::memory_order order) noexcept
{
    if constexpr (kOrderByFences)
        std::atomic_thread_fence (order);
}

/** Copies write number n of a slot when that entry is complete and was not touched while being
    copied; false when it is being written, torn, older or already overwritten. Inline: a reader
    copies a few entries per slot and block. */
inline bool readCompleteEntry (BusSlot& slot, uint64_t writeNumber, RingEntryValues& values) noexcept
{
    auto& entry = slot.entries[writeNumber % kRingEntriesPerSlot];
    auto sequence = sharedField (entry.sequence);
    const uint64_t complete = 2 * writeNumber + 2;

    if (sequence.load (std::memory_order_acquire) != complete)
        return false;

    values.hostPosition = sharedField (entry.hostPosition).load (kFieldLoadOrder);
    values.numSamples = sharedField (entry.numSamples).load (kFieldLoadOrder);
    values.peak[0] = sharedField (entry.peak[0]).load (kFieldLoadOrder);
    values.peak[1] = sharedField (entry.peak[1]).load (kFieldLoadOrder);

    // Keeps the field loads before the second look at the sequence.
    sequenceFence (std::memory_order_acquire);
    return sequence.load (std::memory_order_relaxed) == complete;
}

} // namespace kestrova::bus
