#include "platform/ProcessEnvironment.h"

#include <cstdlib>
#include <windows.h>

namespace kestrova::platform
{
int currentProcessId() noexcept
{
    return static_cast<int> (::GetCurrentProcessId());
}

bool setEnvironmentVariable (const char* name, const char* value) noexcept
{
    // The C runtime keeps its own copy for getenv (also the plug-ins', which share msvcrt);
    // CreateProcess passes on the system's.
    return ::_putenv_s (name, value) == 0 && ::SetEnvironmentVariableA (name, value) != 0;
}
} // namespace kestrova::platform
