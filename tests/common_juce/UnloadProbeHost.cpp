// A host process that lets go of the probe module while its report is in flight, as a plug-in
// scanner does, and then ends. Files in FOLDER pace it; it says on stdout what it did.
//
//     update_unload_probe_host PROBE.so FOLDER held keep|unload
//         starts a held report (see probeLaunchHeld) and waits until it is held, shuts the
//         framework down as the last plug-in object's destruction does, says "exiting" and returns
//         from main with the report still held. With keep, the module stays loaded and the test
//         lets the report end; with unload, the module is unloaded and the exit lets it end.
//
//     update_unload_probe_host PROBE.so FOLDER stalled URL
//         starts a report against the service at URL, waits for the file "stop", shuts the
//         framework down and unloads the module, timing each ("stopped SHUTDOWN_MS UNLOAD_MS");
//         then waits until the report's threads are gone ("threads ended") and for the file
//         "exit", and returns from main.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
bool exists (const std::string& path)
{
    return ::access (path.c_str(), F_OK) == 0;
}

void waitForFile (const std::string& path)
{
    while (! exists (path))
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}

int threadsInProcess()
{
    int count = 0;

    if (auto* tasks = ::opendir ("/proc/self/task"))
    {
        while (const auto* entry = ::readdir (tasks))
            count += entry->d_name[0] != '.';

        ::closedir (tasks);
    }

    return count;
}

template <typename Function>
double millisecondsTaken (Function function)
{
    const auto started = std::chrono::steady_clock::now();
    function();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
}

void say (const std::string& line)
{
    std::puts (line.c_str());
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
        return 2;

    const std::string folder (argv[2]), mode (argv[3]), argument (argv[4]);
    const auto threadsBefore = threadsInProcess();
    void* module = ::dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    const auto shutdown = module != nullptr ? reinterpret_cast<void (*)()> (::dlsym (module, "probeShutdownFramework")) : nullptr;

    if (shutdown == nullptr)
        return 3;

    if (mode == "held")
    {
        const auto launch = reinterpret_cast<void (*) (const char*, bool)> (::dlsym (module, "probeLaunchHeld"));

        if (launch == nullptr)
            return 3;

        const auto unload = argument == "unload";
        launch (folder.c_str(), unload);
        waitForFile (folder + "/held");
        shutdown();

        if (unload)
            ::dlclose (module);

        say ("exiting");
        return 0;
    }

    if (mode == "stalled")
    {
        const auto launch = reinterpret_cast<void (*) (const char*, const char*)> (::dlsym (module, "probeLaunch"));

        if (launch == nullptr)
            return 3;

        launch (argument.c_str(), (folder + "/appdata").c_str());
        waitForFile (folder + "/stop");

        const auto shutdownMs = millisecondsTaken (shutdown);
        int closed = -1;
        const auto unloadMs = millisecondsTaken ([&] { closed = ::dlclose (module); });

        char line[128];
        std::snprintf (line, sizeof (line), "stopped %.3f %.3f", shutdownMs, unloadMs);
        say (line);

        if (closed != 0)
            return 4;

        while (threadsInProcess() > threadsBefore)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        say ("threads ended");
        waitForFile (folder + "/exit");
        return 0;
    }

    return 2;
}
