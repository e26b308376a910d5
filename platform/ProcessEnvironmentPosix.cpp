/*
 * POSIX versions of the process calls: getpid for the identifier, and setenv overwriting any
 * existing value.
 */
#include "platform/ProcessEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace kestrova::platform
{
int currentProcessId() noexcept
{
    return static_cast<int> (::getpid());
}

bool setEnvironmentVariable (const char* name, const char* value) noexcept
{
    return ::setenv (name, value, 1) == 0;
}
} // namespace kestrova::platform
