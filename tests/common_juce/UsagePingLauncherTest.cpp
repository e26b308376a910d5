#include "common/update/PingState.h"
#include "common/update/UpdateNotification.h"
#include "tests/common_juce/ProcessThreads.h"
#include "tests/common_juce/ScriptedUpdateService.h"
#include "tests/common_juce/TestHome.h"
#include "tests/common_juce/UpdateTestContext.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrova::common
{
namespace
{
template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs = test::reportWaitMs)
{
    for (int waited = 0; ! condition(); waited += 20)
    {
        if (waited > timeoutMs)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}

bool waitUntilFinished (const UsagePingLauncher& launcher, int timeoutMs = test::reportWaitMs)
{
    return waitUntil ([&] { return launcher.hasFinished(); }, timeoutMs);
}

class Launcher : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (service.isRunning()); }

    UpdateContext context (const juce::String& scenario = {}) const
    {
        return test::makeTestContext (service.baseUrl (scenario), appData);
    }

    test::ScriptedUpdateService service;
    juce::File appData = test::freshFolder ("appdata");
    UsagePingLauncher launcher;
};

TEST_F (Launcher, StartsOneWorkerHoweverOftenItIsCalled)
{
    EXPECT_TRUE (launcher.launch (context()));
    EXPECT_FALSE (launcher.launch (context()));
    ASSERT_TRUE (waitUntilFinished (launcher));

    // A receiver created after the worker finished starts nothing either.
    EXPECT_FALSE (launcher.launch (context()));
    EXPECT_EQ (service.requests().size(), 1u);
    EXPECT_TRUE (launcher.result().isAvailable());
}

TEST_F (Launcher, AMediaEncoderHostNeverReports)
{
    auto encoder = context();
    encoder.host.executablePath = [] { return juce::String ("C:\\Program Files\\Adobe\\Adobe Media Encoder 2026\\Adobe Media Encoder.exe"); };
    EXPECT_FALSE (launcher.launch (encoder));
    EXPECT_FALSE (launcher.launch (context())); // the process stays excluded

    juce::Thread::sleep (300);
    EXPECT_TRUE (service.requests().empty());
    EXPECT_FALSE (appData.getChildFile ("KestrovaDSP").exists());
    EXPECT_FALSE (launcher.result().isAvailable());
}

TEST_F (Launcher, OtherSpellingsOfMediaEncoderAreNotExcluded)
{
    auto host = context();
    host.host.executablePath = [] { return juce::String ("/opt/media encoder/bin/app"); };
    EXPECT_TRUE (launcher.launch (host));
    ASSERT_TRUE (waitUntilFinished (launcher));
    EXPECT_EQ (service.requests().size(), 1u);
}

TEST_F (Launcher, StopDuringASilentRequestCancelsItAndLeavesNoThread)
{
    const auto threadsBefore = test::threadsInProcess();
    // The service never answers, and the request's own limits lie far beyond any test run: only
    // the stop can end it.
    constexpr int hourMs = 3600 * 1000;
    auto silent = context ("silent");
    silent.service.connectionTimeoutMs = hourMs;
    silent.service.exchangeDeadlineMs = hourMs;

    ASSERT_TRUE (launcher.launch (silent));
    ASSERT_TRUE (service.waitForRequests (1, test::reportWaitMs));
    EXPECT_GT (test::threadsInProcess(), threadsBefore);

    const auto started = std::chrono::steady_clock::now();
    launcher.stop();
    const auto stopSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    // The stop only asks the report to stop and lets go of its threads: it waits for no network.
    // A second is generous for that on a loaded machine, and far below the request's hour.
    EXPECT_LT (stopSeconds, 1.0);

    // The report ends soon after, on its own threads, and leaves none behind (a thread of an
    // earlier test still on its way out can only make the count smaller).
    EXPECT_TRUE (waitUntilFinished (launcher));
    EXPECT_TRUE (waitUntil ([&] { return test::threadsInProcess() <= threadsBefore; }));
    EXPECT_FALSE (launcher.result().isAvailable());
    // The day was stored before the request: no second try today.
    EXPECT_EQ (loadPingState (getPingStateFile (appData, editionReceiverProduct.productId)).lastPingDate, "2026-12-14");
}

TEST_F (Launcher, TheDeadlineEndsASilentRequest)
{
    auto silent = context ("silent");
    silent.service.connectionTimeoutMs = 60000;
    silent.service.exchangeDeadlineMs = 500;

    ASSERT_TRUE (launcher.launch (silent));
    EXPECT_TRUE (waitUntilFinished (launcher));
    EXPECT_FALSE (launcher.result().isAvailable());
}

TEST_F (Launcher, NothingStartsAfterStop)
{
    launcher.stop();
    EXPECT_FALSE (launcher.launch (context()));
    juce::Thread::sleep (200);
    EXPECT_TRUE (service.requests().empty());
}

TEST (ModuleUpdateNotification, TheModulesReportPublishesTheUpdateForTheEditors)
{
    test::ScriptedUpdateService service;
    ASSERT_TRUE (service.isRunning());
    const auto context = test::makeTestContext (service.baseUrl(), test::freshFolder ("appdata"));

    EXPECT_FALSE (updateAvailable());
    EXPECT_TRUE (updateUrl().isEmpty());

    launchUsagePing (context);
    launchUsagePing (context); // a second receiver of the module

    for (int waited = 0; ! updateAvailable() && waited < test::reportWaitMs; waited += 20)
        juce::Thread::sleep (20);

    EXPECT_TRUE (updateAvailable());
    EXPECT_EQ (updateUrl(), juce::String (test::testSite) + "/download/3.2.0");
    EXPECT_EQ (service.requests().size(), 1u);
}
} // namespace
} // namespace kestrova::common
