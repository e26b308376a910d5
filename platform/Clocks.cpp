#include "platform/Clocks.h"

#include <atomic>
#include <time.h>

namespace kestrova::platform
{
namespace
{
std::atomic<int64_t (*)()> wallClockOverride { nullptr };
std::atomic<uint32_t (*)()> counterOverride { nullptr };
std::atomic<int64_t (*)()> ticksOverride { nullptr };

int64_t readClockNs (clockid_t clock) noexcept
{
    timespec now {};
    ::clock_gettime (clock, &now);
    return static_cast<int64_t> (now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

int64_t wallClockMs() noexcept
{
    if (auto* replacement = wallClockOverride.load (std::memory_order_acquire))
        return replacement();

    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return static_cast<int64_t> (now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

uint32_t millisecondCounter() noexcept
{
    if (auto* replacement = counterOverride.load (std::memory_order_acquire))
        return replacement();

    return static_cast<uint32_t> (readClockNs (CLOCK_MONOTONIC) / 1000000);
}

int64_t highResolutionTicks() noexcept
{
    if (auto* replacement = ticksOverride.load (std::memory_order_acquire))
        return replacement();

    return readClockNs (CLOCK_MONOTONIC);
}

int64_t highResolutionTicksPerSecond() noexcept
{
    return 1000000000;
}

void setClockOverrides (const ClockOverrides& overrides) noexcept
{
    wallClockOverride.store (overrides.wallClockMs, std::memory_order_release);
    counterOverride.store (overrides.millisecondCounter, std::memory_order_release);
    ticksOverride.store (overrides.highResolutionTicks, std::memory_order_release);
}

} // namespace kestrova::platform
