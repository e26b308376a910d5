#pragma once

#include <cstdint>

namespace kestrova::bus
{

constexpr uint32_t kProcessingWindowMs = 250;

/** The value a processor stamps as lastProcessTimeMs at the start of every process call, from the
    32-bit millisecond counter: 0 means "never", so counter values 0 and 1 are stored as 1. */
constexpr uint32_t processStampFrom (uint32_t millisecondCounter) noexcept
{
    return millisecondCounter <= 1 ? 1 : millisecondCounter;
}

/** Whether a plug-in is processing audio: its stamp is set and less than 250 ms old, compared in
    unsigned 32-bit arithmetic so that the counter may wrap. */
constexpr bool processedRecently (uint32_t lastProcessTimeMs, uint32_t millisecondCounter) noexcept
{
    return lastProcessTimeMs != 0 && static_cast<uint32_t> (millisecondCounter - lastProcessTimeMs) < kProcessingWindowMs;
}

} // namespace kestrova::bus
