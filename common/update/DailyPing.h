#pragma once

#include "common/update/PublishedUpdate.h"
#include "common/update/RequestCanceller.h"
#include "common/update/UpdateContext.h"

namespace kestrova::common
{
// Publishes an update when latest is newer than the build's tag: with url when it is a page of
// the maker's website, else with the website's software page.
void evaluateUpdate (const UpdateContext& context, PublishedUpdate& result, const juce::String& latest, const juce::String& url);

// The worker's body: at most one report per local calendar day and user (the state file keeps the
// day and the last answer), then the answer, or the one stored on an earlier day, is evaluated.
void runDailyPing (const UpdateContext& context, PublishedUpdate& result, RequestCanceller& canceller);
} // namespace kestrova::common
