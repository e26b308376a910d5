/*
 * Runs the once-a-day usage report and turns the service's answer into a published update.
 * runDailyPing loads the per-product state file. On a day already recorded it only re-evaluates
 * the stored answer. Otherwise it stores the new day first, sends the report, stores any answer it
 * got, and evaluates whatever the state then holds.
 */
#include "common/update/DailyPing.h"

#include "common/update/PingState.h"
#include "common/update/UsageReport.h"
#include "common/update/VersionCompare.h"

namespace kestrova::common
{
void evaluateUpdate (const UpdateContext& context, PublishedUpdate& result, const juce::String& latest, const juce::String& url)
{
    // An empty answer means no version is known, and a non-negative comparison leaves the result
    // untouched.
    if (latest.isEmpty() || compareVersions (context.product.versionTag, latest) >= 0)
        return;

    // A link outside the maker's website is swapped for the software page, so an answer can never
    // make the editor open another address.
    result.publish (isMakerWebsiteUrl (url, context.service) ? url : makerWebsitePage (context.service, "/software"));
}

void runDailyPing (const UpdateContext& context, PublishedUpdate& result, RequestCanceller& canceller)
{
    const auto file = getPingStateFile (context.host.applicationDataFolder(), context.product.productId);
    auto state = loadPingState (file);
    const auto today = formatCalendarDay (context.localNow());

    // A state that failed to load has an empty date, which never equals today, so a report is
    // sent.
    if (state.lastPingDate == today)
    {
        evaluateUpdate (context, result, state.latestVersion, state.updateUrl);
        return;
    }

    // The day is stored before the request, so a failed report is not repeated today by this or
    // any other process.
    state.lastPingDate = today;
    savePingState (file, state);

    juce::String latest, url;

    // On failure the earlier day's answer stays in state and is still evaluated below.
    if (sendUsagePing (context, canceller, latest, url))
    {
        state.latestVersion = latest;
        state.updateUrl = url;
        // Saved a second time only when there is a new answer.
        savePingState (file, state);
    }

    evaluateUpdate (context, result, state.latestVersion, state.updateUrl);
}
} // namespace kestrova::common
