#pragma once

#include <cstdint>
#include <limits>

namespace kestrova::bus
{

/** a + b clamped to the int64 range: positions and times from other processes are not trusted
    to stay clear of the ends. */
inline int64_t saturatingAdd (int64_t a, int64_t b) noexcept
{
    int64_t sum = 0;
    if (! __builtin_add_overflow (a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

} // namespace kestrova::bus
