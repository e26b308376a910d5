#pragma once

#include <cstddef>

namespace kestrova::platform
{
/** Fills the bytes from the system's random source without blocking; false when it cannot. */
bool fillWithSystemRandom (void* data, std::size_t size) noexcept;
} // namespace kestrova::platform
