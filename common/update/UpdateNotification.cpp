#include "common/update/UpdateNotification.h"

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

    worker = std::make_unique<UsagePingWorker> (std::move (context), published);

    if (worker->start())
        return true;

    worker.reset();
    return false;
}

void UsagePingLauncher::stop()
{
    const std::scoped_lock lock (mutex);
    stopped = true;

    if (worker != nullptr)
        worker->stop();
}

bool UsagePingLauncher::hasFinished() const
{
    const std::scoped_lock lock (mutex);
    return worker == nullptr || worker->hasFinished();
}

namespace
{
// Never destroyed: the two stop paths below may run in either order while the module goes away,
// and both must still find it.
UsagePingLauncher& moduleLauncher()
{
    static auto* launcher = new UsagePingLauncher();
    return *launcher;
}

// The framework shuts down when a module's last plug-in object is gone, before the module is
// unloaded: the usual place where a running report is cancelled and its thread joined.
struct StopAtFrameworkShutdown : juce::DeletedAtShutdown
{
    ~StopAtFrameworkShutdown() override { moduleLauncher().stop(); }
};

// The last resort when the framework never shut down: static destructors run when the module is
// unloaded or the process exits, and the thread must not outlive the module's code.
struct StopAtModuleUnload
{
    ~StopAtModuleUnload() { moduleLauncher().stop(); }
};
} // namespace

void launchUsagePing (const UpdateProduct& product)
{
    launchUsagePing (defaultUpdateContext (product));
}

void launchUsagePing (UpdateContext context)
{
    static StopAtModuleUnload unloadGuard;

    // Runs in a processor's constructor: whatever goes wrong here, the plug-in loads without it.
    try
    {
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
