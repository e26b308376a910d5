/*
 * Uses the system-preferred generator of BCryptGenRandom, whose count is a ULONG, so larger sizes
 * are refused.
 */
#include "platform/SystemRandom.h"

#include <climits>
#include <windows.h>
#include <bcrypt.h>

namespace kestrova::platform
{
bool fillWithSystemRandom (void* data, std::size_t size) noexcept
{
    return size <= ULONG_MAX
           && BCRYPT_SUCCESS (::BCryptGenRandom (nullptr, static_cast<PUCHAR> (data), static_cast<ULONG> (size),
                                                 BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}
} // namespace kestrova::platform
