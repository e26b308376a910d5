// A loadable module holding the update check, as a plug-in does, so that a test can let go of it
// while a report is in flight.
#include "common/update/UpdateNotification.h"
#include "tests/common_juce/UpdateTestContext.h"

#include <juce_events/juce_events.h>

#define PROBE_EXPORT extern "C" __attribute__ ((visibility ("default")))

// The report is given ten minutes to finish, and connectLimitMs to connect (its name lookup
// included).
PROBE_EXPORT void probeLaunch (const char* serviceUrl, const char* appData, int connectLimitMs)
{
    auto context = kestrova::test::makeTestContext (serviceUrl, juce::File (appData));
    context.service.connectionTimeoutMs = connectLimitMs;
    context.service.exchangeDeadlineMs = 600000;
    kestrova::common::launchUsagePing (std::move (context));
}

namespace
{
// Stands for the module's static objects made after the update check started (the framework makes
// many as a plug-in runs): their clean-up runs first at process exit, in the module's code. This
// one lets the held report end there and takes its time.
struct ReleaseAtExit
{
    juce::File folder;

    ~ReleaseAtExit()
    {
        folder.getChildFile ("release").create();
        juce::Thread::sleep (500);
    }
};
} // namespace

// A report held where no cancel reaches it: asked for the machine's identifier, it creates the
// file "held" in folder and waits until the file "release" exists there; it then finds no
// identifier and ends without a request. With releaseAtExit, the process's exit creates that file.
PROBE_EXPORT void probeLaunchHeld (const char* folder, bool releaseAtExit)
{
    const juce::File files (folder);
    auto context = kestrova::test::makeTestContext ("http://127.0.0.1:9", files);
    context.host.machineId = [files]
    {
        files.getChildFile ("held").create();

        while (! files.getChildFile ("release").exists())
            juce::Thread::sleep (5);

        return juce::String();
    };
    kestrova::common::launchUsagePing (std::move (context));

    if (releaseAtExit)
        static ReleaseAtExit releaser { files };
}

// What the framework does when the module's last plug-in object goes.
PROBE_EXPORT void probeShutdownFramework()
{
    juce::shutdownJuce_GUI();
}
