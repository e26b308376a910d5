/*
 * Builds the day's usage report, posts it as JSON to the service's /ping address and reads the
 * latest version and update link from the answer. sendUsagePing gathers host and product facts,
 * attaches the stream to the canceller so that another thread can abort the transfer, then checks
 * the error state, the status, the reply's size and cancellation before parsing the reply within
 * fixed limits. A step that fails before the parse returns false and leaves latest and url as they
 * were.
 */
#include "common/update/UsageReport.h"

#include "common/update/FlatJson.h"
#include "common/update/UpdateLimits.h"

#include <optional>

namespace kestrova::common
{
namespace
{
constexpr int readChunkBytes = 4096;

bool isUsableStatus (int status)
{
    // A 404 is let through like a 2xx; its body must still parse into an object naming a latest
    // version for the ping to count.
    return (status >= 200 && status <= 299) || status == 404;
}

// The whole reply, or nothing when it is larger than allowed, broke off or was cancelled.
std::optional<juce::String> readWholeReply (juce::WebInputStream& stream)
{
    juce::MemoryBlock body;
    char chunk[readChunkBytes];

    while (! stream.isExhausted())
    {
        const auto got = stream.read (chunk, (int) sizeof (chunk));

        // A read of zero or less only ends the loop; whether that was a clean end is left to
        // isError below.
        if (got <= 0)
            break;

        // Checked before appending, so exactly 64 KiB is kept and one more byte refuses the whole
        // reply.
        if (body.getSize() + (size_t) got > (size_t) maxReplyBytes)
            return std::nullopt;

        body.append (chunk, (size_t) got);
    }

    // A cut-off body or a cancelled transfer ends like a complete one; only the error state tells.
    if (stream.isError())
        return std::nullopt;

    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
}
} // namespace

std::string serialiseUsageReport (const UsageReport& report)
{
    return writeFlatJsonObject ({ { "machine_id", report.machineId },
                                  { "machine_name", report.machineName },
                                  { "date", report.date },
                                  { "app_version", report.appVersion },
                                  { "product", report.product } });
}

juce::String usageReportHeaders (const juce::String& apiKey)
{
    juce::String headers ("Content-Type: application/json");

    if (apiKey.isNotEmpty())
        headers << "\r\nX-API-KEY: " << apiKey;

    // Every header line ends in CRLF, the last one too: with key "abc" this gives "Content-Type:
    // application/json\r\nX-API-KEY: abc\r\n".
    return headers + "\r\n";
}

bool sendUsagePing (const UpdateContext& context, RequestCanceller& canceller, juce::String& latest, juce::String& url)
{
    const auto machineId = context.host.machineId();

    if (machineId.isEmpty())
        return false;

    const auto body = serialiseUsageReport ({ machineId,
                                              context.host.hostName(),
                                              formatIso8601 (context.localNow()),
                                              context.product.versionTag,
                                              context.product.productId });

    const auto request = juce::URL (context.service.serviceUrl + "/ping").withPOSTData (juce::MemoryBlock (body.data(), body.size()));
    // true makes this a POST of the data set on the URL.
    juce::WebInputStream stream (request, true);
    stream.withExtraHeaders (usageReportHeaders (context.service.apiKey))
        .withConnectionTimeout (context.service.connectionTimeoutMs)
        .withNumRedirectsToFollow (0);

    // Only an attached stream can be cancelled from another thread; when attaching fails, no
    // connection is tried.
    const AttachedRequest attached (canceller, stream);

    // connect() also reports success for a refused connection or a time-out that ended the
    // transfer, so the error state and the status decide.
    if (! attached.isAttached() || ! stream.connect (nullptr) || stream.isError())
        return false;

    if (! isUsableStatus (stream.getStatusCode()))
        return false;

    const auto text = readWholeReply (stream);

    // A cancel that arrives after the read still discards the reply, since a cancelled transfer
    // can end like a complete one.
    if (! text.has_value() || canceller.isCancelled())
        return false;

    const auto reply = parseUntrustedJsonObject (*text, { maxReplyBytes, maxReplyDepth });

    if (reply.isVoid())
        return false;

    // url may come back empty; openUpdatePage then falls back to the maker's software page.
    latest = readTextProperty (reply, "latest_version", update_limits::maxVersionLength);
    url = readTextProperty (reply, "update_url", update_limits::maxUrlLength);
    return latest.isNotEmpty();
}
} // namespace kestrova::common
