#pragma once

#include "common/update/RequestCanceller.h"
#include "common/update/UpdateContext.h"

#include <string>

namespace kestrova::common
{
struct UsageReport
{
    juce::String machineId;
    juce::String machineName;
    juce::String date; // ISO 8601 local time with offset
    juce::String appVersion;
    juce::String product;
};

// The request body's exact bytes.
std::string serialiseUsageReport (const UsageReport& report);

// "Content-Type: application/json", then "\r\nX-API-KEY: <key>" when a key is set, then "\r\n".
juce::String usageReportHeaders (const juce::String& apiKey);

// The reply's limits: larger or deeper replies are refused unparsed.
inline constexpr int maxReplyBytes = 64 * 1024;
inline constexpr int maxReplyDepth = 8;

// Posts the day's usage report and reads the answer. True only when the exchange completed
// without error, the status was 2xx or 404 and the reply was a JSON object naming a non-empty
// latest version; then latest and url hold the reply's values. No report without a machine
// identifier. Redirects are not followed (the key would travel with them).
bool sendUsagePing (const UpdateContext& context, RequestCanceller& canceller, juce::String& latest, juce::String& url);
} // namespace kestrova::common
