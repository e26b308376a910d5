#include "platform/ModuleThread.h"
#include "platform/ModuleThreadBody.h"

#include <windows.h>

#include <utility>

namespace kestrova::platform
{
namespace
{
using Body = detail::ModuleThreadBody;

struct Start
{
    std::shared_ptr<Body> body;
    HMODULE module = nullptr;
};

DWORD WINAPI runThread (void* raw)
{
    HMODULE module = nullptr;

    {
        const std::unique_ptr<Start> start (static_cast<Start*> (raw));
        module = start->module;
        start->body->run();
    }

    // Drops the thread's hold on the module and ends the thread without returning into the
    // module, which this call may unload.
    ::FreeLibraryAndExitThread (module, 0);
}

class WindowsModuleThread final : public ModuleThread
{
public:
    WindowsModuleThread (HANDLE t, std::shared_ptr<Body> b) : thread (t), body (std::move (b)) {}

    ~WindowsModuleThread() override { release(); }

    bool hasReturned() const override { return body->hasReturned(); }

    void join() override
    {
        if (thread != nullptr)
            ::WaitForSingleObject (thread, INFINITE);

        release();
    }

    // The thread holds the module from its start to its end: nothing to wait for (and a wait here
    // could meet the loader's lock, which an ending thread needs).
    void release() override
    {
        if (thread != nullptr)
            ::CloseHandle (std::exchange (thread, nullptr));
    }

private:
    HANDLE thread;
    const std::shared_ptr<Body> body;
};
} // namespace

std::unique_ptr<ModuleThread> ModuleThread::start (std::function<void()> function)
{
    auto body = std::make_shared<Body>();
    body->function = std::move (function);
    auto start = std::make_unique<Start> (Start { body });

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
    return std::make_unique<WindowsModuleThread> (thread, std::move (body));
}
} // namespace kestrova::platform
