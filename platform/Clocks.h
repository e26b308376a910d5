#pragma once

#include <cstdint>

namespace kestrova::platform
{

/** Milliseconds since 1970-01-01 UTC. */
int64_t wallClockMs() noexcept;

/** Monotonic milliseconds truncated to 32 bits; wraps about every 49.7 days, so compare stamps
    by unsigned difference. */
uint32_t millisecondCounter() noexcept;

/** Monotonic high-resolution ticks and their rate. */
int64_t highResolutionTicks() noexcept;
int64_t highResolutionTicksPerSecond() noexcept;

/** Replacements for tests; a null pointer restores the real clock. Safe to swap while other
    threads read the clocks. */
struct ClockOverrides
{
    int64_t (*wallClockMs)() = nullptr;
    uint32_t (*millisecondCounter)() = nullptr;
    int64_t (*highResolutionTicks)() = nullptr;
};

void setClockOverrides (const ClockOverrides& overrides) noexcept;

} // namespace kestrova::platform
