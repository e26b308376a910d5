#include "platform/ModuleThread.h"
#include "platform/ModuleThreadBody.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <utility>

namespace kestrova::platform
{
namespace
{
// Keeps the module holding this code loaded until the process ends; true for the executable,
// which is never unloaded. The handle this takes is never given back.
bool keepThisModuleLoaded()
{
    Dl_info info {};
    link_map* map = nullptr;

    if (::dladdr1 (reinterpret_cast<void*> (&keepThisModuleLoaded), &info, reinterpret_cast<void**> (&map), RTLD_DL_LINKMAP) == 0
        || map == nullptr || map->l_name == nullptr)
        return false;

    // The executable's entry has no name.
    if (map->l_name[0] == '\0')
        return true;

    // Found by the name it was loaded under: the file system is not asked again.
    return ::dlopen (map->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

using Body = detail::ModuleThreadBody;

void* runBody (void* raw)
{
    const std::unique_ptr<std::shared_ptr<Body>> body (static_cast<std::shared_ptr<Body>*> (raw));
    (*body)->run();
    return nullptr;
}

class PosixModuleThread final : public ModuleThread
{
public:
    PosixModuleThread (pthread_t t, std::shared_ptr<Body> b) : thread (t), body (std::move (b)) {}

    ~PosixModuleThread() override { release(); }

    bool hasReturned() const override { return body->hasReturned(); }

    void join() override
    {
        if (std::exchange (attached, false))
            ::pthread_join (thread, nullptr);
    }

    void release() override
    {
        if (! attached)
            return;

        if (hasReturned() || ! keepThisModuleLoaded())
        {
            join();
            return;
        }

        ::pthread_detach (thread);
        attached = false;
    }

private:
    const pthread_t thread;
    const std::shared_ptr<Body> body;
    bool attached = true;
};
} // namespace

std::unique_ptr<ModuleThread> ModuleThread::start (std::function<void()> function)
{
    auto body = std::make_shared<Body>();
    body->function = std::move (function);
    auto forThread = std::make_unique<std::shared_ptr<Body>> (body);
    pthread_t thread;

    if (::pthread_create (&thread, nullptr, runBody, forThread.get()) != 0)
        return nullptr;

    forThread.release(); // the thread's now
    return std::make_unique<PosixModuleThread> (thread, std::move (body));
}
} // namespace kestrova::platform
