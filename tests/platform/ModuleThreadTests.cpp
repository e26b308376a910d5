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
#if defined(_WIN32)
// Beside the test executable.
void* loadProbe() { return ::LoadLibraryA (KESTROVA_MODULE_THREAD_PROBE); }
void unloadProbe (void* module) { ::FreeLibrary (static_cast<HMODULE> (module)); }
void* probeFunction (void* module, const char* name) { return reinterpret_cast<void*> (::GetProcAddress (static_cast<HMODULE> (module), name)); }
bool isProbeLoaded() { return ::GetModuleHandleA (KESTROVA_MODULE_THREAD_PROBE) != nullptr; }
#else
void* loadProbe() { return ::dlopen (KESTROVA_MODULE_THREAD_PROBE, RTLD_NOW | RTLD_LOCAL); }
void unloadProbe (void* module) { ::dlclose (module); }
void* probeFunction (void* module, const char* name) { return ::dlsym (module, name); }

bool isProbeLoaded()
{
    std::ifstream maps ("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find (KESTROVA_MODULE_THREAD_PROBE) != std::string::npos;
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
} // namespace

TEST (ModuleThread, RunsInTheExecutable)
{
    std::atomic<bool> ran { false };
    ASSERT_TRUE (kestrova::platform::startModuleThread ([&] { ran = true; }));
    EXPECT_TRUE (waitFor ([&] { return ran.load(); }));
}

// A host lets go of the module while the thread still runs its code: the module stays until the
// thread has left it, then goes (were it unmapped earlier, the process would crash).
TEST (ModuleThread, HoldsItsModuleUntilItEnds)
{
    std::atomic<int> gate { 0 }, done { 0 };
    auto* module = loadProbe();
    ASSERT_NE (module, nullptr);
    const auto start = reinterpret_cast<bool (*) (std::atomic<int>*, std::atomic<int>*)> (probeFunction (module, "probeStartThread"));
    ASSERT_NE (start, nullptr);
    ASSERT_TRUE (start (&gate, &done));

    unloadProbe (module);
    EXPECT_TRUE (isProbeLoaded());
    EXPECT_EQ (done.load(), 0);

    gate = 1;
    EXPECT_TRUE (waitFor ([&] { return done.load() == 1 && ! isProbeLoaded(); }));
}
