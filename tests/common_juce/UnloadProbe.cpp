// A loadable module holding the update check, as a plug-in does, so that a test can unload it
// while a report is in flight.
#include "common/update/UpdateNotification.h"
#include "tests/common_juce/UpdateTestContext.h"

#include <juce_events/juce_events.h>

#define PROBE_EXPORT extern "C" __attribute__ ((visibility ("default")))

// The report is given ten minutes to connect and to finish, so that only the service ends it.
PROBE_EXPORT void probeLaunch (const char* serviceUrl, const char* appData)
{
    auto context = kestrova::test::makeTestContext (serviceUrl, juce::File (appData));
    context.service.connectionTimeoutMs = 600000;
    context.service.exchangeDeadlineMs = 600000;
    kestrova::common::launchUsagePing (std::move (context));
}

// What the framework does when the module's last plug-in object goes.
PROBE_EXPORT void probeShutdownFramework()
{
    juce::shutdownJuce_GUI();
}
