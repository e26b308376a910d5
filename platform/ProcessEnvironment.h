#pragma once

namespace kestrova::platform
{
/** This process's identifier. */
int currentProcessId() noexcept;

/** Sets a variable of this process's environment, as the C runtime's getenv and the processes it
    starts afterwards see it; false when the system refused. */
bool setEnvironmentVariable (const char* name, const char* value) noexcept;
} // namespace kestrova::platform
