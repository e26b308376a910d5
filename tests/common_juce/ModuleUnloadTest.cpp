#include "tests/common_juce/ProcessThreads.h"
#include "tests/common_juce/StallingLoopbackServer.h"
#include "tests/common_juce/TestHome.h"
#include "tools/host/ChildProcess.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>

namespace kestrova::common
{
namespace
{
using test::StallPhase;

// Nothing here waits for the network, so a minute without progress means a hang.
constexpr int watchdogMs = 60000;

bool isMapped (const char* path)
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains (path);
}

template <typename Condition>
bool waitFor (Condition condition)
{
    for (int waited = 0; ! condition(); waited += 10)
    {
        if (waited > watchdogMs)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

// Runs a stop path and returns the milliseconds it took, or nothing when it still had not returned
// after the watchdog's minute: then the report is let go (release), so that it can end.
std::optional<double> timeStopPath (const std::function<void()>& stop, const std::function<void()>& release)
{
    const auto started = std::chrono::steady_clock::now();
    auto done = std::async (std::launch::async, stop);

    if (done.wait_for (std::chrono::milliseconds (watchdogMs)) == std::future_status::ready)
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();

    release();
    done.wait();
    return std::nullopt;
}

// How a host lets go of a module: the framework shuts down when the last plug-in object goes
// (inside that object's destruction), then the module is unloaded; or the module is unloaded
// while the framework still runs.
enum class StopPath
{
    frameworkShutdownThenUnload,
    unloadOnly
};

struct StallCase
{
    StallPhase phase;
    StopPath path;
};

// The probe module starts its update check against a server that holds the report in one phase of
// the exchange for as long as the test wants (the report's own time-outs are minutes away). Each
// stop path must return without waiting for the network; once the server lets the report end, the
// module goes with its threads.
class StalledReport : public ::testing::TestWithParam<StallCase>
{
protected:
    // After a failed assertion: the report is let go before the module is.
    void TearDown() override
    {
        server.release();

        if (module != nullptr)
            ::dlclose (module);
    }

    const int threadsBefore = test::threadsInProcess();
    test::StallingLoopbackServer server { GetParam().phase };
    void* module = nullptr;
};

TEST_P (StalledReport, StoppingReturnsAtOnceAndTheModuleGoesWhenTheReportEnds)
{
    const auto [phase, path] = GetParam();
    ASSERT_TRUE (server.isRunning());

    module = ::dlopen (KESTROVA_TEST_UNLOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();
    const auto launch = reinterpret_cast<void (*) (const char*, const char*)> (::dlsym (module, "probeLaunch"));
    const auto shutdown = reinterpret_cast<void (*)()> (::dlsym (module, "probeShutdownFramework"));
    ASSERT_NE (launch, nullptr);
    ASSERT_NE (shutdown, nullptr);

    launch (server.baseUrl().toRawUTF8(), test::freshFolder ("appdata").getFullPathName().toRawUTF8());
    ASSERT_TRUE (server.waitUntilHolding (watchdogMs));

    const auto release = [this] { server.release(); };
    std::optional<double> shutdownMs;

    if (path == StopPath::frameworkShutdownThenUnload)
    {
        shutdownMs = timeStopPath (shutdown, release);
        EXPECT_TRUE (shutdownMs.has_value()) << "the framework's shutdown waited for the network";
    }

    int closed = -1;
    const auto unloadMs = timeStopPath ([&] { closed = ::dlclose (std::exchange (module, nullptr)); }, release);
    EXPECT_TRUE (unloadMs.has_value()) << "unloading waited for the network";
    EXPECT_EQ (closed, 0);

    std::printf ("[ stop path] %s, %s: shutdown %.3f ms, unload %.3f ms\n", test::toString (phase),
                 path == StopPath::unloadOnly ? "unload only" : "shutdown then unload",
                 shutdownMs.value_or (-1.0), unloadMs.value_or (-1.0));

    // Were any of the module's code still to run on its threads once it is gone, the test process
    // would crash here.
    server.release();
    EXPECT_TRUE (waitFor ([&] { return ! isMapped (KESTROVA_TEST_UNLOAD_PROBE) && test::threadsInProcess() == threadsBefore; }));
}

std::string caseName (const ::testing::TestParamInfo<StallCase>& info)
{
    const char* const phases[] = { "Accept", "TlsHandshake", "ResponseHeaders", "ResponseBody" };
    return std::string (phases[(int) info.param.phase])
           + (info.param.path == StopPath::unloadOnly ? "_UnloadOnly" : "_FrameworkShutdownThenUnload");
}

INSTANTIATE_TEST_SUITE_P (EveryPhaseAndStopPath, StalledReport,
                          ::testing::Values (StallCase { StallPhase::accept, StopPath::frameworkShutdownThenUnload },
                                             StallCase { StallPhase::accept, StopPath::unloadOnly },
                                             StallCase { StallPhase::tlsHandshake, StopPath::frameworkShutdownThenUnload },
                                             StallCase { StallPhase::tlsHandshake, StopPath::unloadOnly },
                                             StallCase { StallPhase::responseHeaders, StopPath::frameworkShutdownThenUnload },
                                             StallCase { StallPhase::responseHeaders, StopPath::unloadOnly },
                                             StallCase { StallPhase::responseBody, StopPath::frameworkShutdownThenUnload },
                                             StallCase { StallPhase::responseBody, StopPath::unloadOnly }),
                          caseName);

// A report held where no cancel reaches it keeps the module loaded after the framework's shutdown
// and the host's unload, and the module goes with the report's threads once it ends.
TEST (HeldReport, KeepsTheModuleLoadedUntilItEnds)
{
    const auto threadsBefore = test::threadsInProcess();
    const auto folder = test::freshFolder ("held");
    auto* module = ::dlopen (KESTROVA_TEST_UNLOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();
    const auto launch = reinterpret_cast<void (*) (const char*)> (::dlsym (module, "probeLaunchHeld"));
    const auto shutdown = reinterpret_cast<void (*)()> (::dlsym (module, "probeShutdownFramework"));
    ASSERT_NE (launch, nullptr);
    ASSERT_NE (shutdown, nullptr);

    launch (folder.getFullPathName().toRawUTF8());
    ASSERT_TRUE (waitFor ([&] { return folder.getChildFile ("held").exists(); }));

    const auto release = [&] { folder.getChildFile ("release").create(); };
    EXPECT_TRUE (timeStopPath (shutdown, release).has_value()) << "the framework's shutdown waited for the report";
    int closed = -1;
    EXPECT_TRUE (timeStopPath ([&] { closed = ::dlclose (module); }, release).has_value()) << "unloading waited for the report";
    EXPECT_EQ (closed, 0);
    EXPECT_TRUE (isMapped (KESTROVA_TEST_UNLOAD_PROBE));
    EXPECT_GT (test::threadsInProcess(), threadsBefore);

    release();
    EXPECT_TRUE (waitFor ([&] { return ! isMapped (KESTROVA_TEST_UNLOAD_PROBE) && test::threadsInProcess() == threadsBefore; }));
}

// A host process that ends while a report is held (a plug-in scanner ending right after its scan):
// the module's static objects go at exit, and the C library then cleans up the libraries a report
// is inside. The exit waits for the report, and the process ends cleanly once the report ends.
TEST (HeldReport, TheExitOfTheHostWaitsForIt)
{
    const auto folder = test::freshFolder ("exit");
    const auto host = host::ChildProcess::start ({ KESTROVA_TEST_UNLOAD_PROBE_HOST, KESTROVA_TEST_UNLOAD_PROBE,
                                                   folder.getFullPathName().toStdString() });
    ASSERT_NE (host, nullptr);

    std::string output;
    EXPECT_TRUE (waitFor ([&] { host->readAvailable (output); return output.find ("exiting") != std::string::npos || ! host->isRunning(); }));

    // A process that did not wait would be gone by now (on a very slow machine it might not be
    // yet, and then this cannot tell).
    juce::Thread::sleep (200);
    EXPECT_TRUE (host->isRunning()) << "the process ended while its report ran";

    ASSERT_TRUE (folder.getChildFile ("release").create());
    EXPECT_TRUE (waitFor ([&] { return ! host->isRunning(); }));
    EXPECT_EQ (host->exitCode(), 0);
}
} // namespace
} // namespace kestrova::common
