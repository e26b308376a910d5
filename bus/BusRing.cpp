#include "bus/BusRing.h"

#include "bus/SaturatingMath.h"

#include <algorithm>
#include <atomic>
#include <cfloat>

namespace kestrova::bus
{
namespace
{
constexpr int kSlotsPerBus = 4;
constexpr int32_t kMaxFallbackRepeats = 8; // the same head is accepted by the first read and 8 repeats

// Sequence lock: the fields are ordered against the sequence by a release fence after the odd
// store and an acquire fence before the second sequence load. ThreadSanitizer does not model
// standalone fences, so under it the field accesses themselves carry release and acquire.
#if defined(__SANITIZE_THREAD__)
constexpr bool kOrderByFences = false;
constexpr auto kFieldStoreOrder = std::memory_order_release;
constexpr auto kFieldLoadOrder = std::memory_order_acquire;
#else
constexpr bool kOrderByFences = true;
constexpr auto kFieldStoreOrder = std::memory_order_relaxed;
constexpr auto kFieldLoadOrder = std::memory_order_relaxed;
#endif

inline void sequenceFence (std::memory_order order) noexcept
{
    if constexpr (kOrderByFences)
        std::atomic_thread_fence (order);
}

BusRingEntry& entryFor (BusSlot& slot, uint64_t writeNumber) noexcept
{
    return slot.entries[writeNumber % kRingEntriesPerSlot];
}

// A peak from another process is trusted only as a finite, non-negative level.
float usablePeak (float peak) noexcept
{
    return peak > 0.0f && peak <= FLT_MAX ? peak : 0.0f;
}

// Inlined into the window walk, which inspects up to 256 entries per slot and block.
inline bool copyCompleteEntry (BusSlot& slot, uint64_t writeNumber, RingEntryValues& values) noexcept
{
    auto& entry = entryFor (slot, writeNumber);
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

} // namespace

void writeRingEntry (BusSlot& slot, int64_t hostPosition, int32_t numSamples, const float peaks[2]) noexcept
{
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

bool readCompleteEntry (BusSlot& slot, uint64_t writeNumber, RingEntryValues& values) noexcept
{
    return copyCompleteEntry (slot, writeNumber, values);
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
    for (int k = receiverIndex; k < receiverIndex + kNumSlots; k += kSlotsPerBus)
        if (k >= 0 && k < kNumSlots)
            mask[static_cast<std::size_t> (k)] = true;
    return mask;
}

bool readBusSlotWindow (BusSlot& slot, int64_t hostPosition, int64_t tolerance, int64_t lookahead,
                        float out[2], SlotCursor& cursor) noexcept
{
    out[0] = out[1] = 0.0f;

    const uint64_t d = sharedField (slot.header.writeCount).load (std::memory_order_acquire);
    if (d == 0)
        return false;

    // Steps back from the head: at most the ring's length, and never below the cursor's start.
    const uint64_t steps = cursor.startCount > d ? 0 : std::min<uint64_t> ({ d, kRingEntriesPerSlot, d - cursor.startCount });

    // The newest complete entry decides the mode; entries being written or torn are passed over.
    RingEntryValues newest;
    uint64_t newestStep = 0;
    for (uint64_t i = 1; i <= steps; ++i)
    {
        if (copyCompleteEntry (slot, d - i, newest))
        {
            newestStep = i;
            break;
        }
    }

    if (newestStep == 0)
        return false;

    if (hostPosition == kUnknownPosition || newest.hostPosition == kUnknownPosition)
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
            return false;

        out[0] = usablePeak (newest.peak[0]);
        out[1] = usablePeak (newest.peak[1]);
        return true;
    }

    // Both bounds included: from L + T samples before the reader's block start to T after it.
    const int64_t lo = saturatingSubtract (saturatingSubtract (hostPosition, std::max<int64_t> (lookahead, 0)), tolerance);
    const int64_t hi = saturatingAdd (hostPosition, tolerance);

    // Two scalars rather than an array: the compiler keeps them in registers through the walk.
    float largest0 = 0.0f, largest1 = 0.0f;
    bool found = false;
    auto takeIfInWindow = [&] (const RingEntryValues& values) {
        if (values.hostPosition != kUnknownPosition && values.hostPosition >= lo && values.hostPosition <= hi)
        {
            found = true;
            // std::max keeps the larger of a non-negative running value and a usable peak and
            // passes over NaN and negatives by itself; only an infinite peak needs refusing.
            if (values.peak[0] <= FLT_MAX)
                largest0 = std::max (largest0, values.peak[0]);
            if (values.peak[1] <= FLT_MAX)
                largest1 = std::max (largest1, values.peak[1]);
        }
    };

    takeIfInWindow (newest);
    for (uint64_t j = newestStep + 1; j <= steps; ++j)
    {
        RingEntryValues older;
        if (copyCompleteEntry (slot, d - j, older))
            takeIfInWindow (older);
    }

    if (! found)
        return false;

    out[0] = largest0;
    out[1] = largest1;
    return true;
}

void readSidechainPeaks (SharedAudioBusConnection& connection, float out[2], int channelCount,
                         const SlotMask& slots, int64_t hostPosition, int32_t blockSize) noexcept
{
    const int n = std::min (channelCount, 2);
    for (int c = 0; c < n; ++c)
        out[c] = 0.0f;

    if (! connection.isAttached())
        return;

    connection.maxBlockSize = std::max (connection.maxBlockSize, blockSize);
    const int64_t tolerance = 3 * static_cast<int64_t> (std::max (connection.maxBlockSize, 0)) / 2;

    for (int k = 0; k < kNumSlots; ++k)
    {
        if (! slots[static_cast<std::size_t> (k)])
            continue;

        float peaks[2] {};
        if (readBusSlotWindow (*connection.slot (k), hostPosition, tolerance, connection.lookaheadSamples,
                               peaks, connection.cursors[k]))
            for (int c = 0; c < n; ++c)
                out[c] = std::max (out[c], peaks[c]);
    }
}

} // namespace kestrova::bus
