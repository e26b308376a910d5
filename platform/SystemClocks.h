#pragma once

// The operating system's clocks behind Clocks.h, one implementation per platform.

#include <cstdint>

namespace kestrova::platform::detail
{
int64_t systemWallClockMs() noexcept;
uint32_t systemMillisecondCounter() noexcept;
int64_t systemHighResolutionTicks() noexcept;
int64_t systemHighResolutionTicksPerSecond() noexcept;
} // namespace kestrova::platform::detail
