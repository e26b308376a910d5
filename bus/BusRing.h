#pragma once

// The ring slots: sends write one entry per block into the four slots of their bus number, and
// receivers read the four slots of their receiver number by timeline window. Lock-free on both
// sides: each entry is a sequence lock (odd while written, even when complete).

#include "bus/RingEntryLock.h"
#include "bus/SharedAudioBusConnection.h"

#include <array>
#include <cstdint>

namespace kestrova::bus
{

using SlotMask = std::array<bool, kNumSlots>;

/** A send's step for one block: the same entry into slots 4b .. 4b + 3. */
void publishPeaks (SharedAudioBusConnection& connection, int busIndex, int64_t hostPosition,
                   int32_t numSamples, const float peaks[2]) noexcept;

/** Writes the next entry of one slot. */
void writeRingEntry (BusSlot& slot, int64_t hostPosition, int32_t numSamples, const float peaks[2]) noexcept;

/** Slots r, r + 4, r + 8, r + 12: what a receiver with index r reads. */
SlotMask receiverSlotMask (int receiverIndex) noexcept;

/** A receiver's step for one block at its play head's position: the largest peaks of every flagged
    slot's window (which lies the connection's windowBehindSamples behind the play head), per
    channel (channelCount above 2 counts as 2; a mono reader takes only peak[0]). Peaks that are
    no number, infinite or negative count as 0. */
void readSidechainPeaks (SharedAudioBusConnection& connection, float out[2], int channelCount,
                         const SlotMask& slots, int64_t hostPosition, int32_t blockSize) noexcept;

/** Reads one slot for a reader at position P with tolerance T and lookahead L (samples); true
    when it delivered peaks into out. */
bool readBusSlotWindow (BusSlot& slot, int64_t hostPosition, int64_t tolerance, int64_t lookahead,
                        float out[2], SlotCursor& cursor) noexcept;

} // namespace kestrova::bus
