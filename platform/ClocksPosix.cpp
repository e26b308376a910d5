/*
 * Reads CLOCK_REALTIME for wall time and CLOCK_MONOTONIC, in nanoseconds, for the ticks and the
 * millisecond counter.
 */
#include "platform/SystemClocks.h"

#include <time.h>

namespace kestrova::platform::detail
{
namespace
{
int64_t readClockNs (clockid_t clock) noexcept
{
    timespec now {};
    ::clock_gettime (clock, &now);
    // Seconds scaled to nanoseconds plus the fraction; a 64-bit count holds about 292 years of
    // them.
    return static_cast<int64_t> (now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

int64_t systemWallClockMs() noexcept
{
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return static_cast<int64_t> (now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

uint32_t systemMillisecondCounter() noexcept
{
    return static_cast<uint32_t> (readClockNs (CLOCK_MONOTONIC) / 1000000);
}

int64_t systemHighResolutionTicks() noexcept
{
    return readClockNs (CLOCK_MONOTONIC);
}

int64_t systemHighResolutionTicksPerSecond() noexcept
{
    // Ticks are nanoseconds, hence a rate of one billion.
    return 1000000000;
}

} // namespace kestrova::platform::detail
