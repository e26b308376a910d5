#pragma once

// A host may play a buffer in many short process calls (at every automation point, or always). A
// send that wrote one level per call would then write hundreds per buffer, and the sends on one bus
// number would replace one another's levels in their slots (256 each) before a receiver reads
// them. So consecutive calls shorter than a sixteenth of the announced buffer are merged into one
// level: the first call's position, their total length, the largest peaks; a send then writes at
// most 16 levels per buffer. A call of a sixteenth or more with nothing pending is published as it
// is, so whole buffers, and pieces that long, publish exactly what they did unmerged.

#include "bus/SharedAudioBusConnection.h"

#include <cstdint>

namespace kestrova::bus
{

inline constexpr int kLevelsPerBuffer = 16;

/** The shortest level a send publishes for a host that announced this block size (0: none). */
constexpr int32_t shortestLevelFor (int maximumBlockSize) noexcept
{
    return maximumBlockSize > 0 ? static_cast<int32_t> ((maximumBlockSize - 1) / kLevelsPerBuffer + 1) : 0;
}

class LevelMerger
{
public:
    /** prepareToPlay: the announced block size; a pending level is dropped with the old entries. */
    void prepare (int maximumBlockSize) noexcept;

    /** One process call's level: published at once, or merged into the pending one, which is
        published once it is long enough or the next call does not follow on from it (another bus
        number, a position that neither follows on nor stands still). */
    void publish (SharedAudioBusConnection& connection, int busIndex, int64_t hostPosition, int32_t numSamples,
                  const float peaks[2]) noexcept;

    bool hasPending() const noexcept { return pending; }

private:
    bool continues (int busIndex, int64_t hostPosition) const noexcept;
    void flush (SharedAudioBusConnection& connection) noexcept;

    int32_t shortest = 0;
    bool pending = false;
    int pendingBus = 0;
    int64_t pendingPosition = kUnknownPosition;
    int64_t pendingLength = 0;
    float pendingPeaks[2] {};
    int64_t lastPosition = kUnknownPosition; // of the latest call merged
    int32_t lastLength = 0;
};

} // namespace kestrova::bus
