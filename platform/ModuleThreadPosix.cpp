#include "platform/ModuleThread.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <memory>

namespace kestrova::platform
{
namespace
{
struct Start
{
    std::function<void()> body;
    void* module = nullptr; // null: the code is the executable's, which is never unloaded
};

// The thread drops its reference by a dlclose that the C library calls as the destructor of a
// thread-specific value: it runs after the thread function and its thread_local destructors have
// returned, from the library's own code, so the module may be unmapped by that call with nothing
// of it left to run on the thread (what FreeLibraryAndExitThread does on Windows). dlclose's int
// result, returned in a register, is not looked at there.
struct ReleaseKey
{
    ReleaseKey()
        : valid (::pthread_key_create (&key, reinterpret_cast<void (*) (void*)> (reinterpret_cast<void (*)()> (&::dlclose))) == 0)
    {
    }

    // When the module goes, no thread holds a value any more: each one holds the module.
    ~ReleaseKey()
    {
        if (valid)
            ::pthread_key_delete (key);
    }

    pthread_key_t key {};
    const bool valid;
};

ReleaseKey& releaseKey()
{
    static ReleaseKey releaseKey;
    return releaseKey;
}

// A new reference on the module holding this code, or null for the executable; false when the
// module cannot be told or referenced.
bool referenceThisModule (void*& module)
{
    Dl_info info {};
    link_map* map = nullptr;

    if (::dladdr1 (reinterpret_cast<void*> (&referenceThisModule), &info, reinterpret_cast<void**> (&map), RTLD_DL_LINKMAP) == 0
        || map == nullptr || map->l_name == nullptr)
        return false;

    // The executable's entry has no name.
    if (map->l_name[0] == '\0')
    {
        module = nullptr;
        return true;
    }

    // Found by the name it was loaded under: the file system is not asked again.
    module = ::dlopen (map->l_name, RTLD_NOW | RTLD_NOLOAD);
    return module != nullptr;
}

void* runThread (void* raw)
{
    const std::unique_ptr<Start> start (static_cast<Start*> (raw));

    // Should this fail, the reference is never dropped and the module stays loaded.
    if (start->module != nullptr)
        ::pthread_setspecific (releaseKey().key, start->module);

    start->body();
    return nullptr;
}
} // namespace

bool startModuleThread (std::function<void()> body)
{
    auto start = std::make_unique<Start> (Start { std::move (body) });

    if (! releaseKey().valid || ! referenceThisModule (start->module))
        return false;

    pthread_attr_t attributes;
    pthread_t thread;
    bool started = false;

    if (::pthread_attr_init (&attributes) == 0)
    {
        started = ::pthread_attr_setdetachstate (&attributes, PTHREAD_CREATE_DETACHED) == 0
                  && ::pthread_create (&thread, &attributes, runThread, start.get()) == 0;
        ::pthread_attr_destroy (&attributes);
    }

    if (! started)
    {
        // The host holds the module as well: this never unloads it.
        if (start->module != nullptr)
            ::dlclose (start->module);

        return false;
    }

    start.release(); // the thread's now
    return true;
}
} // namespace kestrova::platform
