#include "platform/ModuleThread.h"

#include <windows.h>

#include <memory>

namespace kestrova::platform
{
namespace
{
struct Start
{
    std::function<void()> body;
    HMODULE module = nullptr;
};

DWORD WINAPI runThread (void* raw)
{
    HMODULE module = nullptr;

    {
        const std::unique_ptr<Start> start (static_cast<Start*> (raw));
        module = start->module;
        start->body();
    }

    // Drops the reference and ends the thread without returning into the module, which this call
    // may unload.
    ::FreeLibraryAndExitThread (module, 0);
}
} // namespace

bool startModuleThread (std::function<void()> body)
{
    auto start = std::make_unique<Start> (Start { std::move (body) });

    if (! ::GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR> (&runThread), &start->module))
        return false;

    const HANDLE thread = ::CreateThread (nullptr, 0, runThread, start.get(), 0, nullptr);

    if (thread == nullptr)
    {
        // The host holds the module as well: this never unloads it.
        ::FreeLibrary (start->module);
        return false;
    }

    start.release(); // the thread's now
    ::CloseHandle (thread);
    return true;
}
} // namespace kestrova::platform
