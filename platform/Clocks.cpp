/*
 * Sends each clock read to a test override when one is set, else to the system clock. Overrides
 * are atomics stored with release and loaded with acquire, so they can be swapped while other
 * threads read; each is stored on its own, so a reader may briefly see old and new ones mixed.
 */
#include "platform/Clocks.h"
#include "platform/SystemClocks.h"

#include <atomic>

namespace kestrova::platform
{
namespace
{
std::atomic<int64_t (*)()> wallClockOverride { nullptr };
std::atomic<uint32_t (*)()> counterOverride { nullptr };
std::atomic<int64_t (*)()> ticksOverride { nullptr };
} // namespace

int64_t wallClockMs() noexcept
{
    if (auto* replacement = wallClockOverride.load (std::memory_order_acquire))
        return replacement();

    return detail::systemWallClockMs();
}

uint32_t millisecondCounter() noexcept
{
    if (auto* replacement = counterOverride.load (std::memory_order_acquire))
        return replacement();

    return detail::systemMillisecondCounter();
}

int64_t highResolutionTicks() noexcept
{
    if (auto* replacement = ticksOverride.load (std::memory_order_acquire))
        return replacement();

    return detail::systemHighResolutionTicks();
}

// The rate has no override, so replaced ticks are read against the system's rate.
int64_t highResolutionTicksPerSecond() noexcept
{
    return detail::systemHighResolutionTicksPerSecond();
}

void setClockOverrides (const ClockOverrides& overrides) noexcept
{
    wallClockOverride.store (overrides.wallClockMs, std::memory_order_release);
    counterOverride.store (overrides.millisecondCounter, std::memory_order_release);
    ticksOverride.store (overrides.highResolutionTicks, std::memory_order_release);
}

} // namespace kestrova::platform
