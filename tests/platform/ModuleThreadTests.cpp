#include "platform/ModuleThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#endif

namespace
{
using kestrova::platform::ModuleThread;

#if defined(_WIN32)
// Beside the test executable.
void* loadModule (const char* name) { return ::LoadLibraryA (name); }
void unloadModule (void* module) { ::FreeLibrary (static_cast<HMODULE> (module)); }
void* moduleFunction (void* module, const char* name) { return reinterpret_cast<void*> (::GetProcAddress (static_cast<HMODULE> (module), name)); }
bool isLoaded (const char* name) { return ::GetModuleHandleA (name) != nullptr; }
#else
void* loadModule (const char* path) { return ::dlopen (path, RTLD_NOW | RTLD_LOCAL); }
void unloadModule (void* module) { ::dlclose (module); }
void* moduleFunction (void* module, const char* name) { return ::dlsym (module, name); }

bool isLoaded (const char* path)
{
    std::ifstream maps ("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find (path) != std::string::npos;
}
#endif

template <typename Condition>
bool waitFor (Condition condition)
{
    // Nothing here waits for anything slow, so a minute without progress means a hang.
    for (int waited = 0; ! condition(); ++waited)
    {
        if (waited > 60000)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

// One of the two probe modules (each is let go of in its own way, and one of them stays loaded)
// with its functions (see ModuleThreadProbe.cpp).
struct Probe
{
    explicit Probe (const char* p) : path (p), module (loadModule (p)) {}

    bool hasItsFunctions() const { return startThread != nullptr && releaseThread != nullptr; }

    template <typename Function>
    Function* function (const char* name) const
    {
        return module != nullptr ? reinterpret_cast<Function*> (moduleFunction (module, name)) : nullptr;
    }

    const char* const path;
    void* const module;
    ModuleThread* (*const startThread) (std::atomic<int>* gate, std::atomic<int>* done) =
        function<ModuleThread* (std::atomic<int>*, std::atomic<int>*)> ("probeStartThread");
    void (*const releaseThread) (ModuleThread*) = function<void (ModuleThread*)> ("probeReleaseThread");
};
} // namespace

TEST (ModuleThread, RunsInTheExecutableAndIsJoinedOrLetGoOf)
{
    std::atomic<int> gate { 0 }, ran { 0 };
    const auto body = [&]
    {
        while (gate.load() == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ++ran;
    };

    auto joined = ModuleThread::start (body);
    auto released = ModuleThread::start (body);
    ASSERT_TRUE (joined != nullptr && released != nullptr);
    EXPECT_FALSE (joined->hasReturned());
    released->release();
    released.reset();

    gate = 1;
    joined->join();
    EXPECT_TRUE (joined->hasReturned());
    EXPECT_TRUE (waitFor ([&] { return ran.load() == 2; }));
}

// A thread whose body has returned is joined when let go of: it is gone, and the host may unload
// the module at once.
TEST (ModuleThread, OneThatHasReturnedIsJoinedAndLeavesItsModuleFreeToGo)
{
    const Probe probe (KESTROVA_MODULE_THREAD_PROBE_JOINED);
    ASSERT_TRUE (probe.hasItsFunctions());

    std::atomic<int> gate { 1 }, done { 0 };
    auto* thread = probe.startThread (&gate, &done);
    ASSERT_NE (thread, nullptr);
    ASSERT_TRUE (waitFor ([&] { return thread->hasReturned(); }));
    probe.releaseThread (thread);
    EXPECT_EQ (done.load(), 1);

    unloadModule (probe.module);
    EXPECT_FALSE (isLoaded (probe.path));
}

// The host lets go of the module while a thread let go of still runs its code: the module stays
// for it (were it unmapped, the process would crash when the thread goes on). On Windows it goes
// with the thread; elsewhere it stays until the process ends.
TEST (ModuleThread, OneLetGoOfWhileRunningKeepsItsModuleLoaded)
{
    const Probe probe (KESTROVA_MODULE_THREAD_PROBE_RELEASED);
    ASSERT_TRUE (probe.hasItsFunctions());

    std::atomic<int> gate { 0 }, done { 0 };
    auto* thread = probe.startThread (&gate, &done);
    ASSERT_NE (thread, nullptr);
    probe.releaseThread (thread);

    unloadModule (probe.module);
    EXPECT_TRUE (isLoaded (probe.path));
    EXPECT_EQ (done.load(), 0);

    gate = 1;
    EXPECT_TRUE (waitFor ([&] { return done.load() == 1; }));
#if defined(_WIN32)
    EXPECT_TRUE (waitFor ([&] { return ! isLoaded (probe.path); }));
#else
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_TRUE (isLoaded (probe.path));
#endif
}
