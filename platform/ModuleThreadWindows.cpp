#include "platform/ModuleThread.h"

#include <windows.h>

#include <utility>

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

    // Drops the thread's reference on the module and ends the thread without returning into the
    // module, which this call may unload.
    ::FreeLibraryAndExitThread (module, 0);
}

class WindowsModuleThread final : public ModuleThread
{
public:
    explicit WindowsModuleThread (HANDLE t) : thread (t) {}

    ~WindowsModuleThread() override { detach(); }

    void join() override
    {
        if (thread != nullptr)
            ::WaitForSingleObject (thread, INFINITE);

        detach();
    }

    // The thread holds the module from its start to its end.
    bool detach() override
    {
        if (thread != nullptr)
            ::CloseHandle (std::exchange (thread, nullptr));

        return true;
    }

private:
    HANDLE thread;
};
} // namespace

std::unique_ptr<ModuleThread> ModuleThread::start (std::function<void()> body)
{
    auto start = std::make_unique<Start> (Start { std::move (body) });

    if (! ::GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR> (&runThread), &start->module))
        return nullptr;

    const HANDLE thread = ::CreateThread (nullptr, 0, runThread, start.get(), 0, nullptr);

    if (thread == nullptr)
    {
        // The host holds the module as well: this never unloads it.
        ::FreeLibrary (start->module);
        return nullptr;
    }

    start.release(); // the thread's now
    return std::make_unique<WindowsModuleThread> (thread);
}
} // namespace kestrova::platform
