#include "tests/common_juce/ScriptedUpdateService.h"
#include "tests/common_juce/StallingLoopbackServer.h"
#include "tests/common_juce/TestHome.h"
#include "tools/host/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrova::test
{
void PrintTo (StallPhase phase, std::ostream* out)
{
    *out << toString (phase);
}
} // namespace kestrova::test

namespace kestrova::common
{
namespace
{
using test::StallPhase;

// Nothing here waits for the network, so a minute without progress means a hang.
constexpr int watchdogMs = 60000;

// The probe host holds every lookup of this name until told (see UnloadProbeHost.cpp).
const juce::String heldLookupUrl ("http://update.held-lookup.example:8080");

// A probe host (see UnloadProbeHost.cpp) running in folder, and what it said so far.
struct ProbeHost
{
    ProbeHost (const juce::File& f, const std::string& mode, const std::string& argument, const std::string& extra = {})
        : folder (f),
          process (host::ChildProcess::start (command (f, mode, argument, extra)))
    {
    }

    static std::vector<std::string> command (const juce::File& f, const std::string& mode, const std::string& argument,
                                             const std::string& extra)
    {
        std::vector<std::string> words { KESTROVA_TEST_UNLOAD_PROBE_HOST, KESTROVA_TEST_UNLOAD_PROBE,
                                         f.getFullPathName().toStdString(), mode, argument };

        if (! extra.empty())
            words.push_back (extra);

        return words;
    }

    // Until it has said line, or has ended, or the watchdog's minute is up.
    bool waitUntilSaid (const std::string& line)
    {
        for (int waited = 0; waited <= watchdogMs; waited += 10)
        {
            process->readAvailable (output);

            if (output.find (line) != std::string::npos)
                return true;

            if (! process->isRunning())
                break;

            juce::Thread::sleep (10);
        }

        process->readAvailable (output);
        return output.find (line) != std::string::npos;
    }

    // True when it ended within the watchdog's minute.
    bool waitUntilEnded()
    {
        for (int waited = 0; process->isRunning(); waited += 10)
        {
            if (waited > watchdogMs)
                return false;

            juce::Thread::sleep (10);
        }

        return true;
    }

    void create (const char* file) const { folder.getChildFile (file).create(); }

    ~ProbeHost()
    {
        if (process != nullptr && process->isRunning())
            process->kill();
    }

    const juce::File folder;
    const std::unique_ptr<host::ChildProcess> process;
    std::string output;
};

// A folder for a probe host, with the report's state folder in it.
juce::File probeFolder (const char* name)
{
    const auto folder = test::freshFolder (name);
    folder.getChildFile ("appdata").createDirectory();
    return folder;
}

// The probe module starts its update check against a server that holds the report in one phase of
// the exchange for as long as the test wants (the report's own time-outs are minutes away), or
// while the service's name is looked up (the probe host holds the lookup, as a name server that
// takes queries and never answers does; no server is reached). The framework's shutdown and the
// module's unloading must return without waiting for the network: the server or the lookup lets
// go only once both have; the report's threads then end, and nothing of the module or the
// libraries it brought runs after they could be gone (else the host would crash).
class StalledReport : public ::testing::TestWithParam<StallPhase>
{
protected:
    void TearDown() override { release(); }

    bool holdsLookup() const { return GetParam() == StallPhase::nameLookup; }

    // Starts a probe host in mode against the service and tells it to stop once it is held.
    void startAndStopWhenHeld (const char* mode)
    {
        if (! holdsLookup())
        {
            server.emplace (GetParam());
            ASSERT_TRUE (server->isRunning());
        }

        probe = std::make_unique<ProbeHost> (probeFolder (mode), mode,
                                             (holdsLookup() ? heldLookupUrl : server->baseUrl()).toStdString());
        ASSERT_NE (probe->process, nullptr);

        if (holdsLookup())
            ASSERT_TRUE (probe->waitUntilSaid ("lookup held")) << probe->output;
        else
            ASSERT_TRUE (server->waitUntilHolding (watchdogMs));

        probe->create ("stop");
    }

    // The server lets its client go, or the held lookup returns (finding nothing).
    void release()
    {
        if (server.has_value())
            server->release();
        else if (probe != nullptr)
            probe->create ("release-lookup");
    }

    std::optional<test::StallingLoopbackServer> server;
    std::unique_ptr<ProbeHost> probe;
};

TEST_P (StalledReport, ShutdownAndUnloadReturnAtOnceAndTheThreadsEndWithTheReport)
{
    ASSERT_NO_FATAL_FAILURE (startAndStopWhenHeld ("stalled"));
    auto& host = *probe;
    const auto stopped = host.waitUntilSaid ("stopped");
    EXPECT_TRUE (stopped) << "the framework's shutdown or the unloading waited for the network\n" << host.output;

    double shutdownMs = -1.0, unloadMs = -1.0;

    if (const auto at = host.output.find ("stopped "); at != std::string::npos)
        std::sscanf (host.output.c_str() + at, "stopped %lf %lf", &shutdownMs, &unloadMs);

    std::printf ("[ stop path] %s: shutdown %.3f ms, unload %.3f ms\n", test::toString (GetParam()), shutdownMs, unloadMs);

    release();
    EXPECT_TRUE (host.waitUntilSaid ("threads ended")) << host.output;
    host.create ("exit");
    ASSERT_TRUE (host.waitUntilEnded());
    EXPECT_EQ (host.process->exitCode(), 0) << host.output;
}

// The longest wait that a request may ask of the system in one go: the exit waits for the report
// to see its cancel, which it can only do between waits. A limit on what the request asks for,
// not a time taken, so a busy machine cannot fail it; curl's own pace (a wait of up to a second,
// or to its connect limit) cannot pass it.
constexpr long longestRequestWaitMs = 250;

// A host process that exits while its report is held in the phase (a user quitting the host while
// the service stalls; the report's own limits are minutes away). The exit's clean-ups stop the
// report and wait for it before the libraries it is inside are cleaned up: the request must see
// the stop between short waits, and the process end cleanly.
TEST_P (StalledReport, TheHostExitsWithoutWaitingForTheNetwork)
{
    ASSERT_NO_FATAL_FAILURE (startAndStopWhenHeld ("exit"));
    auto& host = *probe;
    ASSERT_TRUE (host.waitUntilSaid ("exiting")) << host.output;
    const auto exiting = std::chrono::steady_clock::now();
    const auto ended = host.waitUntilEnded();
    const auto exitMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - exiting).count();

    if (ended)
        host.process->readRest (host.output);

    double cleanUpsMs = -1.0;
    long longestWait = -2;

    if (const auto at = host.output.find ("exit clean-ups "); at != std::string::npos)
        std::sscanf (host.output.c_str() + at, "exit clean-ups %lf\nlongest wait %ld", &cleanUpsMs, &longestWait);

    std::printf ("[ exit     ] %s: process ended %.1f ms after \"exiting\" (clean-ups %.1f ms), longest wait %ld ms\n",
                 test::toString (GetParam()), exitMs, cleanUpsMs, longestWait);

    ASSERT_TRUE (ended) << "the exit waited for the network\n" << host.output;
    EXPECT_EQ (host.process->exitCode(), 0) << host.output;
    EXPECT_GE (longestWait, 0) << "a wait without limit, or none reported\n" << host.output;
    EXPECT_LE (longestWait, longestRequestWaitMs) << host.output;
}

std::string phaseName (const ::testing::TestParamInfo<StallPhase>& info)
{
    const char* const phases[] = { "NameLookup", "Accept", "TlsHandshake", "ResponseHeaders", "ResponseBody" };
    return phases[(int) info.param];
}

INSTANTIATE_TEST_SUITE_P (EveryPhase, StalledReport,
                          ::testing::Values (StallPhase::nameLookup, StallPhase::accept, StallPhase::tlsHandshake,
                                             StallPhase::responseHeaders, StallPhase::responseBody),
                          phaseName);

// How the report reaches the service: directly, or through a proxy that curl is told of in
// ALL_PROXY, as users do. With a SOCKS proxy of these two kinds, curl looks up the service's name
// itself after its lookup of the proxy's address has ended.
struct ProxyCase
{
    const char* name;
    const char* scheme; // none for a direct report
};

void PrintTo (const ProxyCase& proxy, std::ostream* out)
{
    *out << proxy.name;
}

class UnloadedDuringTheLookup : public ::testing::TestWithParam<ProxyCase>
{
};

// The report ends by its own connect limit while the service's name is still looked up (the
// lookup runs on in a thread of the network library's, held by the probe host; a proxy takes the
// connection and never answers the request), and the host then unloads the module before the
// lookup returns: the library must still be there when it does, or the host crashes. Then the
// process ends cleanly.
TEST_P (UnloadedDuringTheLookup, TheNetworkLibraryStaysUntilTheLookupReturns)
{
    std::optional<test::StallingLoopbackServer> proxy;
    std::string setting = "ALL_PROXY=";

    if (GetParam().scheme != nullptr)
    {
        proxy.emplace (StallPhase::socksRequest);
        ASSERT_TRUE (proxy->isRunning());
        setting += GetParam().scheme + ("://" + proxy->hostAndPort().toStdString());
    }

    ProbeHost host (probeFolder ("limited"), "limited", heldLookupUrl.toStdString(), setting);
    ASSERT_NE (host.process, nullptr);
    const bool unloaded = host.waitUntilSaid ("unloaded");
    const bool endedBeforeItsLookup = host.output.find ("ended before its lookup") != std::string::npos;
    ASSERT_TRUE (unloaded || endedBeforeItsLookup) << "the report did not end by its connect limit\n" << host.output;

    if (endedBeforeItsLookup)
        GTEST_SKIP() << "the connect limit ran out before the lookup began (a very busy machine): this run cannot tell";

    if (proxy.has_value())
    {
        EXPECT_TRUE (proxy->waitUntilHolding (watchdogMs)) << "the report did not go through the proxy";
    }

    EXPECT_TRUE (host.waitUntilSaid ("network library")) << host.output;
    EXPECT_NE (host.output.find ("network library loaded"), std::string::npos) << host.output;
    EXPECT_TRUE (host.waitUntilSaid ("threads ended")) << host.output;
    ASSERT_TRUE (host.waitUntilEnded());
    EXPECT_EQ (host.process->exitCode(), 0) << host.output;
}

std::string proxyCaseName (const ::testing::TestParamInfo<ProxyCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P (HeldLookup, UnloadedDuringTheLookup,
                          ::testing::Values (ProxyCase { "Direct", nullptr }, ProxyCase { "Socks5", "socks5" },
                                             ProxyCase { "Socks4", "socks4" }),
                          proxyCaseName);

// A host process forks while its report's name lookup is held, and the child calls exit() (not
// _exit), as a host's helper process may. The child has none of the report's threads (a fork
// copies only the forking thread), so its exit must not wait for them: it ends by itself, however
// long the parent's lookup is held. (The probe host gives it half a minute, where milliseconds
// do.)
TEST (HeldLookup, AForkedChildThatCallsExitEnds)
{
    ProbeHost host (probeFolder ("fork"), "fork", heldLookupUrl.toStdString());
    ASSERT_NE (host.process, nullptr);
    ASSERT_TRUE (host.waitUntilEnded());
    host.process->readRest (host.output);
    EXPECT_NE (host.output.find ("child exited 7\n"), std::string::npos) << host.output;
    EXPECT_EQ (host.process->exitCode(), 0) << host.output;
}

// How a report ended before its module was unloaded: it made no request (machine without an
// identifier), or its request got the service's whole reply.
enum class ReportEnd
{
    noRequest,
    wholeReply
};

void PrintTo (ReportEnd end, std::ostream* out)
{
    *out << (end == ReportEnd::noRequest ? "no request" : "whole reply");
}

class EndedReport : public ::testing::TestWithParam<ReportEnd>
{
};

// A request the network library completed leaves none of its lookups running, so nothing keeps
// the library loaded: it goes with the module (kept, it would take some 4 MB until the host quits).
// The exit's set-up stream, made at the first report of a process and freed before any request,
// does not count as a request.
TEST_P (EndedReport, TheNetworkLibraryIsUnloadedWithTheModule)
{
    std::optional<test::ScriptedUpdateService> service;

    if (GetParam() == ReportEnd::wholeReply)
    {
        service.emplace();
        ASSERT_TRUE (service->isRunning());
    }

    ProbeHost host (probeFolder ("ended"), "ended", service.has_value() ? service->baseUrl().toStdString() : "none");
    ASSERT_NE (host.process, nullptr);
    ASSERT_TRUE (host.waitUntilEnded());
    host.process->readRest (host.output);
    ASSERT_EQ (host.process->exitCode(), 0) << host.output;

    if (service.has_value())
    {
        ASSERT_EQ (service->requests().size(), 1u);
    }

    EXPECT_NE (host.output.find ("module unloaded"), std::string::npos) << host.output;
    EXPECT_NE (host.output.find ("network library unloaded"), std::string::npos) << host.output;
}

std::string reportEndName (const ::testing::TestParamInfo<ReportEnd>& info)
{
    return info.param == ReportEnd::noRequest ? "NoRequest" : "WholeReply";
}

INSTANTIATE_TEST_SUITE_P (Unload, EndedReport, ::testing::Values (ReportEnd::noRequest, ReportEnd::wholeReply),
                          reportEndName);

// A host process that ends while a report is held where no cancel reaches it (a plug-in scanner
// ending right after its scan). The module's static objects go at exit and the C library then
// cleans up the libraries a report is inside: the exit waits for the report, and the process ends
// cleanly once the report ends.
TEST (HeldReportAtExit, TheExitWaitsForTheReport)
{
    ProbeHost host (test::freshFolder ("exit"), "held", "keep");
    ASSERT_NE (host.process, nullptr);
    EXPECT_TRUE (host.waitUntilSaid ("exiting")) << host.output;

    // A process that did not wait would be gone by now (on a very slow machine it might not be
    // yet, and then this cannot tell).
    juce::Thread::sleep (200);
    EXPECT_TRUE (host.process->isRunning()) << "the process ended while its report ran";

    host.create ("release");
    ASSERT_TRUE (host.waitUntilEnded());
    EXPECT_EQ (host.process->exitCode(), 0) << host.output;
}

// The host unloaded the module before its exit, and the report ends while the exit runs the
// module's clean-ups in the module's code: the module must still be there for them (were it
// unloaded with the report's end, the process would crash).
TEST (HeldReportAtExit, AnUnloadedModuleStaysForItsExitCleanUps)
{
    ProbeHost host (test::freshFolder ("exit"), "held", "unload");
    ASSERT_NE (host.process, nullptr);
    EXPECT_TRUE (host.waitUntilSaid ("exiting")) << host.output;
    ASSERT_TRUE (host.waitUntilEnded());
    EXPECT_EQ (host.process->exitCode(), 0) << host.output;
}
} // namespace
} // namespace kestrova::common
