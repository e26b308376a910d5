#include "platform/ModuleFileName.h"

#include <windows.h>

namespace kestrova::platform
{
std::wstring moduleFileName (void* module)
{
    // Paths may be longer than MAX_PATH: grow until the name fits with room to spare.
    std::wstring path (MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = ::GetModuleFileNameW (static_cast<HMODULE> (module), path.data(), static_cast<DWORD> (path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
        {
            path.resize (length);
            return path;
        }
        path.resize (path.size() * 2);
    }
}
} // namespace kestrova::platform
