/*
 * Tests the usage-report exchange against a scripted local service. Each case builds a test
 * context aimed at one scenario of the service and sends the report through sendUsagePing with a
 * fresh canceller. It then checks the recorded requests and the version and link the reply handed
 * back. The fixture owns the service and a fresh app-data folder, and SetUp stops a test at once
 * if the service did not start. Header text is also checked on its own, and the failure paths
 * cover a missing machine id, refused and silent connections, unusable replies and a canceller
 * cancelled before the call.
 */
#include "common/update/UsageReport.h"
#include "tests/common_juce/ScriptedUpdateService.h"
#include "tests/common_juce/TestHome.h"
#include "tests/common_juce/UpdateTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrova::common
{
namespace
{
class UsageReportExchange : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (service.isRunning()); }

    // Resets latest and url to a marker before each send, so values from an earlier send in the
    // same test cannot pass for this one's. A new canceller per call means no earlier cancel
    // carries over.
    bool send (const UpdateContext& context)
    {
        RequestCanceller canceller;
        latest = "unset";
        url = "unset";
        return sendUsagePing (context, canceller, latest, url);
    }

    test::ScriptedUpdateService service;
    juce::File appData = test::freshFolder ("appdata");
    juce::String latest, url;
};

// Compares against the recorded header names exactly as given, so the caller passes the lower-case
// form. A count of 1 proves the header went out once, not merely that it was present.
long headerCount (const test::RecordedRequest& request, const char* lowerCaseName)
{
    return std::count (request.headerNames.begin(), request.headerNames.end(), juce::String (lowerCaseName));
}

// The exact body the default test context must produce, CRLF line endings included. It is compared
// byte for byte, so any change in field order, indentation or line endings fails the first test.
const std::string expectedBody = "{\r\n"
                                  "  \"machine_id\": \"4f2a9c\",\r\n"
                                  "  \"machine_name\": \"studio-pc\",\r\n"
                                  "  \"date\": \"2026-12-14T09:05:07.042+01:00\",\r\n"
                                  "  \"app_version\": \"X-3.1.0\",\r\n"
                                  "  \"product\": \"KestrovaXenra\"\r\n"
                                  "}";

TEST_F (UsageReportExchange, PostsTheReportToPingWithOnlyTheContentTypeWhenNoKeyIsSet)
{
    ASSERT_TRUE (send (test::makeTestContext (service.baseUrl(), appData)));

    const auto requests = service.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/ping");
    EXPECT_EQ (requests[0].headers["Content-Type"], "application/json");
    EXPECT_EQ (headerCount (requests[0], "content-type"), 1);
    EXPECT_EQ (headerCount (requests[0], "x-api-key"), 0);
    EXPECT_EQ (requests[0].body, expectedBody);
    // The default scenario's reply names 3.2.0 and a download path, and both come back through the
    // out-parameters, the path prefixed with the test site.
    EXPECT_EQ (latest, "3.2.0");
    EXPECT_EQ (url, juce::String (test::testSite) + "/download/3.2.0");
}

TEST_F (UsageReportExchange, SendsTheKeyHeaderWhenAKeyIsSet)
{
    auto context = test::makeTestContext (service.baseUrl(), appData);
    context.service.apiKey = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV";
    // Switching the product changes both the version tag and the product name in the body: the
    // default context's product reports its version with a prefix, this one without.
    context.product = firstGenerationReceiverProduct;
    ASSERT_TRUE (send (context));

    const auto requests = service.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].headers["X-API-KEY"], context.service.apiKey);
    EXPECT_EQ (headerCount (requests[0], "x-api-key"), 1);
    EXPECT_EQ (requests[0].headers["Content-Type"], "application/json");
    // Searched for rather than compared whole, so only the tail holding the version and product is
    // pinned here.
    EXPECT_NE (requests[0].body.find ("\"app_version\": \"3.1.0\",\r\n  \"product\": \"Kestrova\"\r\n}"), std::string::npos);
}

TEST (UsageReportHeaders, AreExact)
{
    // Each header line ends in CRLF, the key header follows Content-Type, and an empty key drops
    // the key header entirely.
    EXPECT_EQ (usageReportHeaders (""), "Content-Type: application/json\r\n");
    EXPECT_EQ (usageReportHeaders ("K"), "Content-Type: application/json\r\nX-API-KEY: K\r\n");
}

TEST_F (UsageReportExchange, NoMachineIdentifierMeansNoReport)
{
    auto context = test::makeTestContext (service.baseUrl(), appData);
    // An empty machine id makes send return false. The sleep gives any stray request time to
    // arrive before checking that none did.
    context.host.machineId = [] { return juce::String(); };
    EXPECT_FALSE (send (context));
    juce::Thread::sleep (200);
    EXPECT_TRUE (service.requests().empty());
}

// One scenario of the service and what the exchange must make of it. latest and urlPath are read
// only when ok is true, and a null urlPath means the link must come back empty.
struct ReplyCase
{
    const char* scenario;
    bool ok;
    const char* latest = nullptr; // expected when ok
    const char* urlPath = nullptr; // after the test site, when ok; nullptr: empty
};

TEST_F (UsageReportExchange, OnlyACompleteUsableReplyNamingAVersionCounts)
{
    // Six scenarios must succeed and nine must fail. What each scenario replies is set by the
    // scripted service; this table only pins the outcome, the version and the link.
    const ReplyCase cases[] = {
        { "newer", true, "3.2.0", "/download/3.2.0" },
        { "equal", true, "3.1.0", "/x" },
        { "padded", true, "3.2.0", "/d" },
        { "numeric", true, "4", nullptr },
        { "created", true, "3.2.0", "/download/3.2.0" },
        { "notfound", true, "3.2.0", "/download/3.2.0" },
        { "noversion", false },
        { "array", false },
        { "notjson", false },
        { "unauthorized", false },
        { "servererror", false },
        { "redirect", false },
        { "truncated", false },
        { "oversized", false },
        { "nested", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scenario);
        const auto ok = send (test::makeTestContext (service.baseUrl (c.scenario), appData));
        EXPECT_EQ (ok, c.ok);

        // Values are checked only when both sides agree on success, so a wrong ok is reported
        // once, by the line above, and not again here.
        if (ok && c.ok)
        {
            EXPECT_EQ (latest, c.latest);
            EXPECT_EQ (url, c.urlPath == nullptr ? juce::String() : juce::String (test::testSite) + c.urlPath);
        }
    }

    // The redirect was answered but not followed: one request per case, none to its target.
    EXPECT_EQ (service.requests().size(), std::size (cases));
}

TEST_F (UsageReportExchange, RefusedConnectionFails)
{
    // A non-positive number means no refusing port could be had, and the test stops there.
    const test::RefusedLoopbackPort refused;
    ASSERT_GT (refused.number(), 0);
    EXPECT_FALSE (send (test::makeTestContext ("http://127.0.0.1:" + juce::String (refused.number()), appData)));
}

TEST_F (UsageReportExchange, SilentServiceTimesOut)
{
    // Only the connection timeout is shortened, to one second. The silent scenario never answers,
    // so send must give up within the limits of the context.
    auto context = test::makeTestContext (service.baseUrl ("silent"), appData);
    context.service.connectionTimeoutMs = 1000;
    EXPECT_FALSE (send (context));
}

TEST_F (UsageReportExchange, CancelledBeforehandSendsNothing)
{
    // A canceller cancelled before the call makes sendUsagePing fail without contacting the
    // service, which the wait and the empty request list confirm.
    RequestCanceller canceller;
    canceller.cancel();
    EXPECT_FALSE (sendUsagePing (test::makeTestContext (service.baseUrl(), appData), canceller, latest, url));
    juce::Thread::sleep (200);
    EXPECT_TRUE (service.requests().empty());
}
} // namespace
} // namespace kestrova::common
