#include "platform/ModuleThread.h"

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

void* runBody (void* body)
{
    const std::unique_ptr<std::function<void()>> owned (static_cast<std::function<void()>*> (body));
    (*owned)();
    return nullptr;
}

class PosixModuleThread final : public ModuleThread
{
public:
    explicit PosixModuleThread (pthread_t t) : thread (t) {}

    ~PosixModuleThread() override
    {
        if (attached && ! detach())
            join();
    }

    void join() override
    {
        if (std::exchange (attached, false))
            ::pthread_join (thread, nullptr);
    }

    bool detach() override
    {
        if (! attached)
            return true;

        if (! keepThisModuleLoaded())
            return false;

        ::pthread_detach (thread);
        attached = false;
        return true;
    }

private:
    const pthread_t thread;
    bool attached = true;
};
} // namespace

std::unique_ptr<ModuleThread> ModuleThread::start (std::function<void()> body)
{
    auto owned = std::make_unique<std::function<void()>> (std::move (body));
    pthread_t thread;

    if (::pthread_create (&thread, nullptr, runBody, owned.get()) != 0)
        return nullptr;

    owned.release(); // the thread's now
    return std::make_unique<PosixModuleThread> (thread);
}
} // namespace kestrova::platform
