/*
 * Reads the system FILETIME for wall time, timeGetTime for the millisecond counter and the
 * performance counter for the high-resolution ticks.
 */
#include "platform/SystemClocks.h"

#include <windows.h>
#include <timeapi.h>

namespace kestrova::platform::detail
{
namespace
{
// 100-ns intervals from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr int64_t kUnixEpochInFileTime = 116444736000000000;

int64_t queryFrequency() noexcept
{
    LARGE_INTEGER frequency {};
    ::QueryPerformanceFrequency (&frequency);
    return frequency.QuadPart;
}
} // namespace

int64_t systemWallClockMs() noexcept
{
    FILETIME now {};
    ::GetSystemTimeAsFileTime (&now);
    // The two 32-bit halves join into one count of 100-ns intervals since 1601.
    const auto intervals = static_cast<int64_t> ((static_cast<uint64_t> (now.dwHighDateTime) << 32) | now.dwLowDateTime);
    // Shifting to the Unix epoch and dividing by 10000 turns 100-ns intervals into milliseconds,
    // so 1970-01-01 reads as 0.
    return (intervals - kUnixEpochInFileTime) / 10000;
}

uint32_t systemMillisecondCounter() noexcept
{
    // timeGetTime is already 32 bits and wraps like the POSIX counter.
    return static_cast<uint32_t> (::timeGetTime());
}

int64_t systemHighResolutionTicks() noexcept
{
    LARGE_INTEGER now {};
    ::QueryPerformanceCounter (&now);
    return now.QuadPart;
}

int64_t systemHighResolutionTicksPerSecond() noexcept
{
    // Fixed at boot, so one query serves the whole process.
    static const int64_t frequency = queryFrequency();
    return frequency;
}

} // namespace kestrova::platform::detail
