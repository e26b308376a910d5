#include "common/update/UpdateNotification.h"
#include "platform/ProcessEnvironment.h"

#include <juce_events/juce_events.h>

namespace kestrova::common
{
UsagePingLauncher::~UsagePingLauncher()
{
    stop();
}

bool UsagePingLauncher::launch (UpdateContext context)
{
    if (launched.exchange (true))
        return false;

    if (context.host.executablePath().contains ("Media Encoder"))
        return false;

    const std::scoped_lock lock (mutex);

    if (stopped)
        return false;

    worker = UsagePingWorker::start (std::move (context), published);
    return worker != nullptr;
}

void UsagePingLauncher::stop()
{
    if (const auto running = stopLaunching())
    {
        running->stop();
        running->letGo();
    }
}

void UsagePingLauncher::stopAndWait()
{
    if (const auto running = stopLaunching())
    {
        running->stop();
        running->waitUntilDone();
    }
}

std::shared_ptr<UsagePingWorker> UsagePingLauncher::stopLaunching()
{
    const std::scoped_lock lock (mutex);
    stopped = true;
    return worker;
}

bool UsagePingLauncher::hasFinished() const
{
    const std::scoped_lock lock (mutex);
    return worker == nullptr || worker->hasFinished();
}

namespace
{
// Never destroyed: the framework may shut down after the module's static objects are gone (at
// process exit), and must still find it.
UsagePingLauncher& moduleLauncher()
{
    static auto* launcher = new UsagePingLauncher();
    return *launcher;
}

// The framework shuts down when a module's last plug-in object is gone, before the module is
// unloaded: a running report is cancelled there and let go of, and the module stays loaded for it.
struct StopAtFrameworkShutdown : juce::DeletedAtShutdown
{
    ~StopAtFrameworkShutdown() override { moduleLauncher().stop(); }
};

// The module's static objects go at process exit, where a report may still run, or when it is
// unloaded without the framework's shutdown (its plug-in objects still alive: only a broken host
// does that). Exit clean-ups run in the reverse order of their registration, so the libraries the
// report is inside are cleaned up only after this object has stopped the report and waited for it
// (however long the service stalls the request, it sees the stop between waits of at most 100 ms:
// cmake/juce-patches/40-curl-waits-see-cancel.patch; nor is a name lookup still running waited
// for: 50-curl-lookups-not-waited-for.patch). A child forked from the process has none of the
// report's threads (a fork copies only the forking thread), so its exit waits for nothing. Windows
// ends every other thread before it tells the modules of the exit, and its report threads hold
// their module.
struct WaitForTheReportAtExit
{
    // A library that registers its clean-up when first used is used here first, before this
    // object's own clean-up is registered: the HTTP library with its TLS library (a stream is set
    // up, no request made) and the framework's pool of names (the reply's JSON property names).
    WaitForTheReportAtExit()
    {
       #if ! JUCE_WINDOWS
        const juce::WebInputStream setUp (juce::URL ("https://localhost/"), true);
        juce::StringPool::getGlobalPool();
       #endif
    }

    ~WaitForTheReportAtExit()
    {
       #if ! JUCE_WINDOWS
        if (platform::currentProcessId() == madeIn)
            moduleLauncher().stopAndWait();
       #endif
    }

   #if ! JUCE_WINDOWS
    const int madeIn = platform::currentProcessId();
   #endif
};
} // namespace

void launchUsagePing (const UpdateProduct& product)
{
    launchUsagePing (defaultUpdateContext (product));
}

void launchUsagePing (UpdateContext context)
{
    // Runs in a processor's constructor: whatever goes wrong here, the plug-in loads without it.
    try
    {
        static WaitForTheReportAtExit exitGuard;

        if (moduleLauncher().launch (std::move (context)))
            new StopAtFrameworkShutdown(); // owned and deleted by the framework
    }
    catch (...)
    {
    }
}

bool updateAvailable()
{
    return moduleLauncher().result().isAvailable();
}

juce::String updateUrl()
{
    return moduleLauncher().result().url();
}
} // namespace kestrova::common
