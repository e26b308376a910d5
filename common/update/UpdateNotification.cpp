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

    worker = UsagePingWorker::start (std::move (context), published);
    return worker != nullptr;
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
// Never destroyed: the framework may shut down after the module's static objects are gone (at
// process exit), and must still find it.
UsagePingLauncher& moduleLauncher()
{
    static auto* launcher = new UsagePingLauncher();
    return *launcher;
}

// The framework shuts down when a module's last plug-in object is gone, before the module is
// unloaded: a running report is cancelled there. Nothing is done when the module's static objects
// go: a report's threads hold the module, so that happens only after they ended or at process
// exit, where they are left as they are.
struct StopAtFrameworkShutdown : juce::DeletedAtShutdown
{
    ~StopAtFrameworkShutdown() override { moduleLauncher().stop(); }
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
