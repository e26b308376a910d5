// A host process that ends right after letting go of its plug-ins, as a plug-in scanner does: it
// loads the probe module, starts a held report (see probeLaunchHeld) and waits until it is held,
// shuts the framework down as the last plug-in object's destruction does, says so on stdout, and
// returns from main without unloading the module.
//
//     update_unload_probe_host PROBE.so FOLDER
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;

    void* module = ::dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto launch = module != nullptr ? reinterpret_cast<void (*) (const char*)> (::dlsym (module, "probeLaunchHeld")) : nullptr;
    const auto shutdown = module != nullptr ? reinterpret_cast<void (*)()> (::dlsym (module, "probeShutdownFramework")) : nullptr;

    if (launch == nullptr || shutdown == nullptr)
        return 3;

    launch (argv[2]);

    for (const auto held = std::string (argv[2]) + "/held"; ::access (held.c_str(), F_OK) != 0;)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    shutdown();
    std::puts ("exiting");
    std::fflush (stdout);
    return 0;
}
