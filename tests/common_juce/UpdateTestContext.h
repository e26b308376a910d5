#pragma once

#include "common/update/UpdateContext.h"

namespace kestrova::test
{
inline constexpr const char* testSite = "https://www.kestrova-dsp.test";

// A report's limits are generous, since a busy machine may keep the scripted service from answering
// for seconds; a test that needs a report to end early sets its own. What a test waits for a
// report's effect outlasts them.
inline constexpr int reportConnectionTimeoutMs = 30000;
inline constexpr int reportDeadlineMs = 60000;
inline constexpr int reportWaitMs = reportDeadlineMs + 30000;

// The edition receiver on a fixed clock (2026-12-14 09:05:07.042 +01:00) and a fixed machine,
// reporting to serviceUrl and keeping its state under appData.
inline common::UpdateContext makeTestContext (const juce::String& serviceUrl, const juce::File& appData)
{
    common::UpdateContext context;
    context.product = common::editionReceiverProduct;
    context.service.serviceUrl = serviceUrl;
    context.service.websiteDomain = "kestrova-dsp.test";
    context.service.websiteLabel = "www";
    context.service.connectionTimeoutMs = reportConnectionTimeoutMs;
    context.service.exchangeDeadlineMs = reportDeadlineMs;
    context.host.applicationDataFolder = [appData] { return appData; };
    context.host.hostName = [] { return juce::String ("studio-pc"); };
    context.host.executablePath = [] { return juce::String ("/opt/daw/bin/daw"); };
    context.host.machineId = [] { return juce::String ("4f2a9c"); };
    context.localNow = [] { return common::LocalDateTime { 2026, 12, 14, 9, 5, 7, 42, 3600 }; };
    return context;
}
} // namespace kestrova::test
