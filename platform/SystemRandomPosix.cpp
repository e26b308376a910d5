/*
 * Uses getrandom without blocking; a short read or an error gives false.
 */
#include "platform/SystemRandom.h"

#include <sys/random.h>

namespace kestrova::platform
{
bool fillWithSystemRandom (void* data, std::size_t size) noexcept
{
    return ::getrandom (data, size, GRND_NONBLOCK) == static_cast<ssize_t> (size);
}
} // namespace kestrova::platform
