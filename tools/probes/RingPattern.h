#pragma once

// Ring entries whose every field is a function of their position, so that a reader can tell a
// consistent entry from one mixed from two writes. Shared by the stress tests and the probe.

#include "bus/BusRing.h"

#include <cstdint>

namespace kestrova::probe
{

struct RingPattern
{
    /** Unique per writer and write. */
    static int64_t position (uint32_t writer, uint64_t write) noexcept
    {
        return static_cast<int64_t> ((static_cast<uint64_t> (writer) << 40) | write) * 3 + 1;
    }

    static int32_t numSamples (int64_t position) noexcept { return static_cast<int32_t> (position % 4093) + 1; }
    static float peak0 (int64_t position) noexcept { return static_cast<float> (position % 1021) / 1021.0f; }
    static float peak1 (int64_t position) noexcept { return static_cast<float> (position % 509) / 509.0f + 0.001f; }

    static void write (bus::BusSlot& slot, uint32_t writer, uint64_t write) noexcept
    {
        const int64_t p = position (writer, write);
        const float peaks[2] = { peak0 (p), peak1 (p) };
        bus::writeRingEntry (slot, p, numSamples (p), peaks);
    }

    static bool isConsistent (const bus::RingEntryValues& values) noexcept
    {
        const int64_t p = values.hostPosition;
        return values.numSamples == numSamples (p) && values.peak[0] == peak0 (p) && values.peak[1] == peak1 (p);
    }

    struct ReadResult
    {
        uint64_t accepted = 0;
        uint64_t inconsistent = 0;
    };

    /** One reader pass over the newest entries of a slot: every entry accepted as complete, and
        every window read around one position, must match the pattern. */
    static void readOnce (bus::BusSlot& slot, ReadResult& result) noexcept
    {
        // The newest entries, and the oldest ones, which the writers are overwriting right now.
        const uint64_t head = bus::sharedField (slot.header.writeCount).load();
        for (const uint64_t back : { 1, 2, 3, 4, 253, 254, 255, 256 })
        {
            if (back > head)
                continue;

            bus::RingEntryValues values;
            if (! bus::readCompleteEntry (slot, head - back, values))
                continue;

            ++result.accepted;
            if (! isConsistent (values))
                ++result.inconsistent;

            // Positions are unique, so a window of one sample holds at most this entry.
            bus::SlotCursor cursor;
            float out[2] {};
            if (bus::readBusSlotWindow (slot, values.hostPosition, 0, 0, out, cursor)
                && (out[0] != peak0 (values.hostPosition) || out[1] != peak1 (values.hostPosition)))
                ++result.inconsistent;
        }
    }
};

} // namespace kestrova::probe
