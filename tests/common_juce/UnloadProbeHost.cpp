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
//
//     update_unload_probe_host PROBE.so FOLDER exit URL
//         starts a report against the service at URL and waits for the file "stop", then until
//         the report has asked to wait a second in all since (so that the exit finds it deep in
//         the stall, past the network library's first steps); shuts the framework down, says
//         "exiting" and returns from main with the report in flight. Once the exit's clean-ups
//         have run it says "exit clean-ups MS" (the time they took) and "longest wait MS": the
//         longest that any thread asked select or poll to wait in one go since the report
//         started, -1 for no limit. This program stands in for those two functions to learn it;
//         a wait that no cancel can cut short holds up the exit that long.
//
//     update_unload_probe_host PROBE.so FOLDER limited URL [NAME=VALUE]
//         starts a report against URL with a connect limit of a second, whose name lookup is held
//         (below); waits until the report has ended by that limit and its threads are gone but the
//         lookup's (it says "ended before its lookup" and returns when the limit ran out before the
//         lookup began, as on a machine too busy to take the first steps within a second), then
//         shuts the framework down and unloads the module ("unloaded") and says
//         whether the network library is still mapped ("network library loaded" or "... unloaded");
//         a second later lets the lookup return, waits until its thread is gone ("threads ended")
//         and returns from main. NAME=VALUE is a proxy setting (ALL_PROXY=socks5://...): the only
//         one the report sees, whatever the environment held.
//
//     update_unload_probe_host PROBE.so FOLDER fork URL
//         starts a report against URL whose name lookup is held (below) and, once it is held,
//         forks; the child calls exit() at once, as a host's helper process may. Says how the
//         child ended ("child exited CODE", "child killed by signal SIGNAL", or "child still
//         running" when it had not ended after half a minute: it is killed then); then lets the
//         lookup return, shuts the framework down and returns from main.
//
//     update_unload_probe_host PROBE.so FOLDER ended URL
//         starts a report against URL, or with "none" one that ends before it makes any request
//         (its machine has no identifier), and waits until the report's threads are gone; then
//         shuts the framework down, unloads the module and says whether the module and the
//         network library are still mapped ("module unloaded", "network library unloaded", or
//         "... loaded"), and returns from main.
//
// The lookup of heldName never answers by itself, as with a name server that takes queries and
// never replies: it says "lookup held" and returns (finding nothing) only once the file
// "release-lookup" exists in FOLDER, or the program lets it go.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <limits>
#include <link.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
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

constexpr int tenMinutesMs = 600000;

// A child's exit takes milliseconds: one still running after this never ends by itself.
constexpr auto childWatchdog = std::chrono::seconds (30);
constexpr int childExitCode = 7;

// How the child ended; one still running after the watchdog's time is killed.
std::string waitForChild (pid_t child)
{
    const auto giveUp = std::chrono::steady_clock::now() + childWatchdog;
    int status = 0;

    while (std::chrono::steady_clock::now() < giveUp)
    {
        if (::waitpid (child, &status, WNOHANG) == child)
            return WIFEXITED (status) ? "child exited " + std::to_string (WEXITSTATUS (status))
                                      : "child killed by signal " + std::to_string (WTERMSIG (status));

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    ::kill (child, SIGKILL);
    ::waitpid (child, &status, 0);
    return "child still running";
}

bool isMapped (const char* path)
{
    void* handle = ::dlopen (path, RTLD_NOW | RTLD_NOLOAD);

    if (handle != nullptr)
        ::dlclose (handle);

    return handle != nullptr;
}

// Whether any libcurl is mapped into the process, under whatever name the module brought it in.
bool isNetworkLibraryMapped()
{
    return ::dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void*)
                              { return info->dlpi_name != nullptr && std::strstr (info->dlpi_name, "/libcurl") != nullptr ? 1 : 0; },
                              nullptr)
        != 0;
}

// The longest wait asked of select or poll while recording, in ms; no limit counts as the most.
constexpr long noLimit = std::numeric_limits<long>::max();
std::atomic<bool> recordingWaits { false };
std::atomic<long> longestWaitMs { 0 };
std::atomic<bool> summingWaits { false };
std::atomic<long> waitsSummedMs { 0 }; // saturates at noLimit

void recordWait (long ms)
{
    if (! recordingWaits.load (std::memory_order_relaxed))
        return;

    if (summingWaits.load (std::memory_order_relaxed))
        for (auto sum = waitsSummedMs.load (std::memory_order_relaxed);
             ! waitsSummedMs.compare_exchange_weak (sum, ms > noLimit - sum ? noLimit : sum + ms, std::memory_order_relaxed);)
        {
        }

    for (auto longest = longestWaitMs.load (std::memory_order_relaxed);
         ms > longest && ! longestWaitMs.compare_exchange_weak (longest, ms, std::memory_order_relaxed);)
    {
    }
}

template <typename Function>
Function* nextDefinition (const char* name)
{
    return reinterpret_cast<Function*> (::dlsym (RTLD_NEXT, name));
}

constexpr const char* heldName = "update.held-lookup.example";
// Plain storage: a held lookup still reads it while the exit cleans up.
char lookupReleaseFile[4096] = {};
std::atomic<bool> lookupLetGo { false };
std::atomic<bool> lookupEntered { false };

bool isLookupReleased()
{
    return lookupLetGo.load() || (lookupReleaseFile[0] != '\0' && exists (lookupReleaseFile));
}

// Made before main, so that its clean-up runs after those of the module's static objects (exit
// clean-ups run in the reverse order of their registration).
struct ExitReport
{
    std::atomic<bool> exiting { false };
    std::chrono::steady_clock::time_point exitStarted;

    void start()
    {
        exitStarted = std::chrono::steady_clock::now();
        exiting = true;
    }

    ~ExitReport()
    {
        if (! exiting)
            return;

        const auto longest = longestWaitMs.load();
        char line[128];
        std::snprintf (line, sizeof (line), "exit clean-ups %.3f\nlongest wait %ld",
                       std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - exitStarted).count(),
                       longest == noLimit ? -1L : longest);
        say (line);
    }
} exitReport;
} // namespace

// The module and the HTTP library it uses find these before the C library's (the program exports
// them): each wait is recorded, then made by the C library.
extern "C" __attribute__ ((visibility ("default"))) int select (int count, fd_set* read, fd_set* write, fd_set* except, timeval* timeout)
{
    recordWait (timeout == nullptr ? noLimit : timeout->tv_sec * 1000L + timeout->tv_usec / 1000L);
    static const auto next = nextDefinition<int (int, fd_set*, fd_set*, fd_set*, timeval*)> ("select");
    return next (count, read, write, except, timeout);
}

extern "C" __attribute__ ((visibility ("default"))) int poll (pollfd* fds, nfds_t count, int timeoutMs)
{
    recordWait (timeoutMs < 0 ? noLimit : (long) timeoutMs);
    static const auto next = nextDefinition<int (pollfd*, nfds_t, int)> ("poll");
    return next (fds, count, timeoutMs);
}

// The network library's lookups come here first: heldName is held (see the top), others resolve.
extern "C" __attribute__ ((visibility ("default"))) int getaddrinfo (const char* node, const char* service,
                                                                      const addrinfo* hints, addrinfo** result)
{
    if (node != nullptr && std::strcmp (node, heldName) == 0)
    {
        lookupEntered = true;
        say ("lookup held");

        while (! isLookupReleased())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        return EAI_AGAIN;
    }

    static const auto next = nextDefinition<int (const char*, const char*, const addrinfo*, addrinfo**)> ("getaddrinfo");
    return next (node, service, hints, result);
}

// Every proxy setting that curl reads from the environment.
constexpr const char* proxySettings[] = { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                          "ALL_PROXY",  "no_proxy",    "NO_PROXY" };

int main (int argc, char** argv)
{
    if (argc != 5 && ! (argc == 6 && std::string (argv[3]) == "limited" && std::strchr (argv[5], '=') != nullptr))
        return 2;

    if (argc == 6)
    {
        for (const auto* name : proxySettings)
            ::unsetenv (name);

        ::putenv (argv[5]);
    }

    const std::string folder (argv[2]), mode (argv[3]), argument (argv[4]);
    std::snprintf (lookupReleaseFile, sizeof (lookupReleaseFile), "%s/release-lookup", folder.c_str());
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
        const auto launch = reinterpret_cast<void (*) (const char*, const char*, int)> (::dlsym (module, "probeLaunch"));

        if (launch == nullptr)
            return 3;

        launch (argument.c_str(), (folder + "/appdata").c_str(), tenMinutesMs);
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

    if (mode == "exit")
    {
        const auto launch = reinterpret_cast<void (*) (const char*, const char*, int)> (::dlsym (module, "probeLaunch"));

        if (launch == nullptr)
            return 3;

        recordingWaits = true;
        launch (argument.c_str(), (folder + "/appdata").c_str(), tenMinutesMs);
        waitForFile (folder + "/stop");
        summingWaits = true;

        while (waitsSummedMs.load() < 1000)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        shutdown();
        exitReport.start();
        say ("exiting");
        return 0;
    }

    if (mode == "limited")
    {
        const auto launch = reinterpret_cast<void (*) (const char*, const char*, int)> (::dlsym (module, "probeLaunch"));

        if (launch == nullptr)
            return 3;

        launch (argument.c_str(), (folder + "/appdata").c_str(), 1000);

        for (;;)
        {
            const auto entered = lookupEntered.load();
            const auto threads = threadsInProcess();

            if (entered && threads <= threadsBefore + 1)
                break;

            if (! entered && threads <= threadsBefore)
            {
                say ("ended before its lookup");
                shutdown();
                return 0;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        shutdown();

        if (::dlclose (module) != 0)
            return 4;

        say ("unloaded");
        say (isNetworkLibraryMapped() ? "network library loaded" : "network library unloaded");
        std::this_thread::sleep_for (std::chrono::seconds (1));
        lookupLetGo = true;

        while (threadsInProcess() > threadsBefore)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        say ("threads ended");
        return 0;
    }

    if (mode == "fork")
    {
        const auto launch = reinterpret_cast<void (*) (const char*, const char*, int)> (::dlsym (module, "probeLaunch"));

        if (launch == nullptr)
            return 3;

        launch (argument.c_str(), (folder + "/appdata").c_str(), tenMinutesMs);

        while (! lookupEntered.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        const auto child = ::fork();

        // A fork copies only this thread: the child does nothing but exit, as anything else might
        // wait for a lock that another thread of the parent held.
        if (child == 0)
            std::exit (childExitCode);

        if (child < 0)
            return 5;

        say (waitForChild (child));
        lookupLetGo = true;
        shutdown();
        return 0;
    }

    if (mode == "ended")
    {
        if (argument == "none")
        {
            const auto launch = reinterpret_cast<void (*) (const char*, bool)> (::dlsym (module, "probeLaunchHeld"));

            if (launch == nullptr)
                return 3;

            // Released before it is held: the report finds no identifier at once.
            if (auto* file = std::fopen ((folder + "/release").c_str(), "w"))
                std::fclose (file);

            launch (folder.c_str(), false);
        }
        else
        {
            const auto launch = reinterpret_cast<void (*) (const char*, const char*, int)> (::dlsym (module, "probeLaunch"));

            if (launch == nullptr)
                return 3;

            launch (argument.c_str(), (folder + "/appdata").c_str(), tenMinutesMs);
        }

        while (threadsInProcess() > threadsBefore)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        shutdown();

        if (::dlclose (module) != 0)
            return 4;

        say (isMapped (argv[1]) ? "module loaded" : "module unloaded");
        say (isNetworkLibraryMapped() ? "network library loaded" : "network library unloaded");
        return 0;
    }

    return 2;
}
