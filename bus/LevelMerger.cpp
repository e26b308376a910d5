/*
 * Merges a send's short per-call levels into fewer, longer ones before they reach publishPeaks.
 * publish sends a long enough call straight through, or folds it into one pending level. That
 * pending level is flushed when a call no longer continues it, or when its total length reaches
 * the shortest length that prepare set. Until prepare runs, shortest is 0, so every call is
 * published at once.
 */
#include "bus/LevelMerger.h"

#include "bus/BusRing.h"
#include "bus/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace kestrova::bus
{

void LevelMerger::prepare (int maximumBlockSize) noexcept
{
    // For an announced 512 samples this is 511 / 16 + 1 = 32; for 1000 it is 63.
    shortest = shortestLevelFor (maximumBlockSize);
    pending = false;
}

bool LevelMerger::continues (int busIndex, int64_t hostPosition) const noexcept
{
    if (busIndex != pendingBus)
        return false;
    // A position that stands still (none, or a pre-roll's clamped one) follows on from itself.
    if (hostPosition == lastPosition)
        return true;
    // Example: after a merged call at 1000 of 32 samples, only position 1032 continues. An unknown
    // position on either side never continues unless both are equal, which the check above
    // catches.
    return lastPosition != kUnknownPosition && hostPosition != kUnknownPosition
           && hostPosition == saturatingAdd (lastPosition, static_cast<int64_t> (lastLength));
}

void LevelMerger::flush (SharedAudioBusConnection& connection) noexcept
{
    pending = false;
    // The merged length is an int64 sum of many calls, so it is clamped to what an entry's int32
    // count can hold.
    const auto length = static_cast<int32_t> (std::min<int64_t> (pendingLength, std::numeric_limits<int32_t>::max()));
    publishPeaks (connection, pendingBus, pendingPosition, length, pendingPeaks);
}

void LevelMerger::publish (SharedAudioBusConnection& connection, int busIndex, int64_t hostPosition,
                           int32_t numSamples, const float peaks[2]) noexcept
{
    // A call for another bus number, or one that jumps, first pushes out what was pending and then
    // starts afresh below.
    if (pending && ! continues (busIndex, hostPosition))
        flush (connection);

    if (! pending)
    {
        if (numSamples >= shortest)
        {
            // Nothing pending and long enough: published exactly as it came.
            publishPeaks (connection, busIndex, hostPosition, numSamples, peaks);
            return;
        }
        pending = true;
        pendingBus = busIndex;
        pendingPosition = hostPosition;
        pendingLength = 0;
        pendingPeaks[0] = pendingPeaks[1] = 0.0f;
    }

    // Negative counts add nothing, and lastLength is treated the same way.
    pendingLength += std::max<int32_t> (numSamples, 0);
    pendingPeaks[0] = std::max (pendingPeaks[0], peaks[0]);
    pendingPeaks[1] = std::max (pendingPeaks[1], peaks[1]);
    lastPosition = hostPosition;
    lastLength = std::max<int32_t> (numSamples, 0);
    // Example: with shortest 32, four calls of 8 samples reach 32 and flush on the fourth.
    if (pendingLength >= shortest)
        flush (connection);
}

} // namespace kestrova::bus
