#pragma once

// Windows only: the full path of a loaded module.

#include <string>

namespace kestrova::platform
{
/** GetModuleFileNameW of the module (null: the process's executable), however long; empty when
    the system cannot say. */
std::wstring moduleFileName (void* module);
} // namespace kestrova::platform
