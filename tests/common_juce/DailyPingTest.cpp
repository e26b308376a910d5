/*
 * Tests the once-a-day update report. runDailyPing asks the scripted service only when the stored
 * state's date is not the current day, stores the answer under that day, and publishes an update
 * when the stored or answered version is newer than the running one. A link off the test site is
 * published as the software page but kept as answered in the state file. Each fixture gets a fresh
 * app-data folder and a running scripted service whose reply is chosen by run's scenario argument.
 */
#include "common/update/DailyPing.h"
#include "common/update/PingState.h"
#include "tests/common_juce/ScriptedUpdateService.h"
#include "tests/common_juce/TestHome.h"
#include "tests/common_juce/UpdateTestContext.h"

#include <gtest/gtest.h>

namespace kestrova::common
{
namespace
{
// The calendar day the test context reports as current: every run stores it as the last ping date.
const juce::String today ("2026-12-14");
// Where a link off the test site is redirected, and where a reply without a link points.
const juce::String software = juce::String (test::testSite) + "/software";

class DailyPing : public ::testing::Test
{
protected:
    // Every test needs the scripted service listening; a failed start stops the test before any
    // run.
    void SetUp() override { ASSERT_TRUE (service.isRunning()); }

    // An empty scenario gets the service's default reply, which the first test shows as version
    // 3.2.0 with a download link on the test site.
    void run (const juce::String& scenario = {})
    {
        // A fresh canceller that nothing here cancels, so each run goes to its end.
        RequestCanceller canceller;
        runDailyPing (test::makeTestContext (service.baseUrl (scenario), appData), result, canceller);
    }

    // The state file depends on the app-data folder and the product id, so each fixture's fresh
    // folder starts with no stored answer.
    juce::File stateFile() const { return getPingStateFile (appData, editionReceiverProduct.productId); }

    test::ScriptedUpdateService service;
    juce::File appData = test::freshFolder ("appdata");
    PublishedUpdate result;
};

TEST_F (DailyPing, FirstRunOfTheDayReportsAndStoresTheAnswer)
{
    run();

    EXPECT_EQ (service.requests().size(), 1u);
    EXPECT_EQ (loadPingState (stateFile()), (PingState { today, "3.2.0", juce::String (test::testSite) + "/download/3.2.0" }));
    EXPECT_TRUE (result.isAvailable());
    EXPECT_EQ (result.url(), juce::String (test::testSite) + "/download/3.2.0");
}

TEST_F (DailyPing, ASecondRunTheSameDayOnlyEvaluatesTheStoredAnswer)
{
    // A state dated today makes the run skip the request and evaluate the stored 3.1.1 instead.
    savePingState (stateFile(), { today, "3.1.1", "https://kestrova-dsp.test/get" });
    run();

    // Gives a request that might run in the background time to reach the service before the empty
    // request list is checked.
    juce::Thread::sleep (200);
    EXPECT_TRUE (service.requests().empty());
    EXPECT_TRUE (result.isAvailable());
    EXPECT_EQ (result.url(), "https://kestrova-dsp.test/get");
}

TEST_F (DailyPing, AStoredLinkOffTheWebsiteBecomesTheSoftwarePage)
{
    savePingState (stateFile(), { today, "3.2.0", "https://evil.test/get" });
    run();
    EXPECT_EQ (result.url(), software);
}

TEST_F (DailyPing, AReplyLinkOffTheWebsiteBecomesTheSoftwarePage)
{
    run ("foreignurl");
    EXPECT_EQ (result.url(), software);
    // Stored as answered; it is checked each time it is used.
    EXPECT_EQ (loadPingState (stateFile()).updateUrl, "https://evil.test/x");
}

TEST_F (DailyPing, AReplyWithoutALinkPointsAtTheSoftwarePage)
{
    run ("numeric");
    EXPECT_TRUE (result.isAvailable());
    EXPECT_EQ (result.url(), software);
}

TEST_F (DailyPing, AnEqualVersionPublishesNothing)
{
    run ("equal");
    EXPECT_FALSE (result.isAvailable());
    EXPECT_TRUE (result.url().isEmpty());
    // The answer is stored even when it publishes nothing, so a later run the same day does not
    // ask again.
    EXPECT_EQ (loadPingState (stateFile()).latestVersion, "3.1.0");
}

TEST_F (DailyPing, AFailedReportKeepsTheEarlierAnswerAndIsNotRepeatedToday)
{
    // Yesterday's state forces a request; the server error must leave version and link alone and
    // only move the date to today.
    savePingState (stateFile(), { "2026-12-13", "3.1.5", "https://www.kestrova-dsp.test/old" });
    run ("servererror");

    EXPECT_EQ (loadPingState (stateFile()), (PingState { today, "3.1.5", "https://www.kestrova-dsp.test/old" }));
    EXPECT_TRUE (result.isAvailable());
    EXPECT_EQ (result.url(), "https://www.kestrova-dsp.test/old");

    // The scenario would answer with a newer version, but the request count stays at one: the
    // failed report already counts for today.
    run ("newer");
    EXPECT_EQ (service.requests().size(), 1u);
}

TEST_F (DailyPing, ADamagedStateFileReportsAgainAndIsRewrittenWhole)
{
    stateFile().getParentDirectory().createDirectory();
    // A truncated JSON object counts as no state, so the run reports again.
    stateFile().replaceWithText ("{\"last_ping_date\": \"" + today);
    run();

    EXPECT_EQ (service.requests().size(), 1u);
    EXPECT_EQ (loadPingState (stateFile()).lastPingDate, today);
}

TEST (EvaluateUpdate, PublishesOnlyANewerVersion)
{
    const auto context = test::makeTestContext ({}, {});
    struct Case
    {
        const char* latest;
        bool available;
    };
    // Empty, equal, older, non-numeric and letter-prefixed versions publish nothing; "v3.2" and a
    // bare "4" count as newer, so a leading v is accepted while "X-" is not.
    const Case cases[] = { { "", false }, { "3.1.0", false }, { "X-3.1.0", false }, { "3.0.9", false },
                           { "beta", false }, { "3.1.1", true }, { "v3.2", true }, { "4", true } };

    for (const auto& c : cases)
    {
        PublishedUpdate result;
        evaluateUpdate (context, result, c.latest, "https://www.kestrova-dsp.test/d");
        EXPECT_EQ (result.isAvailable(), c.available) << c.latest;
    }
}

TEST (PublishedUpdateResult, TheFirstPublishedLinkStays)
{
    PublishedUpdate result;
    EXPECT_FALSE (result.isAvailable());
    EXPECT_TRUE (result.url().isEmpty());

    // The second publish is ignored: the URL stays at the first link.
    result.publish ("https://www.kestrova-dsp.test/a");
    result.publish ("https://www.kestrova-dsp.test/b");
    EXPECT_TRUE (result.isAvailable());
    EXPECT_EQ (result.url(), "https://www.kestrova-dsp.test/a");
}
} // namespace
} // namespace kestrova::common
