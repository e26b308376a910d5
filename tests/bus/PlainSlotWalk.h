#pragma once

// The plain walk over a slot that a reader's window read is defined by: up to 256 entries back
// from the head, each copied under its sequence check, every time. The reader itself keeps a copy
// between blocks; this one is kept here as the reference it must agree with bit for bit.

#include "bus/BusRing.h"
#include "bus/SaturatingMath.h"

#include <algorithm>
#include <cfloat>

namespace kestrova::testing
{

inline bool plainReadBusSlotWindow (bus::BusSlot& slot, int64_t hostPosition, int64_t tolerance, int64_t lookahead,
                                    float out[2], bus::SlotCursor& cursor) noexcept
{
    using namespace bus;
    out[0] = out[1] = 0.0f;

    const uint64_t d = sharedField (slot.header.writeCount).load (std::memory_order_acquire);
    if (d == 0)
        return false;

    auto inRange = [&] (uint64_t step) { return step <= std::min<uint64_t> (d, kRingEntriesPerSlot) && d - step >= cursor.startCount; };
    auto usable = [] (float peak) { return peak > 0.0f && peak <= FLT_MAX ? peak : 0.0f; };

    RingEntryValues newest;
    uint64_t newestStep = 0;
    for (uint64_t i = 1; inRange (i); ++i)
    {
        if (readCompleteEntry (slot, d - i, newest))
        {
            newestStep = i;
            break;
        }
    }
    if (newestStep == 0)
        return false;

    if (hostPosition == kUnknownPosition || newest.hostPosition == kUnknownPosition)
    {
        if (d == cursor.lastHead)
            cursor.repeatCount = std::min (cursor.repeatCount, 8) + 1;
        else
        {
            cursor.lastHead = d;
            cursor.repeatCount = 0;
        }
        if (cursor.repeatCount > 8)
            return false;
        out[0] = usable (newest.peak[0]);
        out[1] = usable (newest.peak[1]);
        return true;
    }

    const int64_t lo = saturatingSubtract (saturatingSubtract (hostPosition, std::max<int64_t> (lookahead, 0)), tolerance);
    const int64_t hi = saturatingAdd (hostPosition, tolerance);
    float acc[2] {};
    bool found = false;
    for (uint64_t j = newestStep; inRange (j); ++j)
    {
        RingEntryValues entry = newest;
        if (j != newestStep && ! readCompleteEntry (slot, d - j, entry))
            continue;
        if (entry.hostPosition == kUnknownPosition || entry.hostPosition < lo || entry.hostPosition > hi)
            continue;
        found = true;
        for (int c = 0; c < 2; ++c)
            if (entry.peak[c] <= FLT_MAX) // a NaN or a negative peak loses to acc by itself
                acc[c] = std::max (acc[c], entry.peak[c]);
    }
    if (! found)
        return false;
    out[0] = acc[0];
    out[1] = acc[1];
    return true;
}

} // namespace kestrova::testing
