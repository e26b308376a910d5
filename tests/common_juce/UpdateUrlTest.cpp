/*
 * Tests isMakerWebsiteUrl, which accepts only lower-case https URLs whose host is exactly the
 * configured domain, with or without its label. A user part, a port, characters a shell acts on,
 * broken percent escapes, non-ASCII bytes or a very long path make it refuse. Also checks that the
 * page builders produce URLs it accepts.
 */
#include "common/update/UpdateSettings.h"

#include <gtest/gtest.h>

namespace kestrova::common
{
namespace
{
// Only the domain and label are set; the cases' hosts are judged against "www" plus
// "kestrova-dsp.test".
UpdateServiceSettings website()
{
    UpdateServiceSettings s;
    s.websiteDomain = "kestrova-dsp.test";
    s.websiteLabel = "www";
    return s;
}

struct UrlCase
{
    juce::String url;
    bool accepted;
};

TEST (MakerWebsiteUrl, AcceptsOnlyHttpsPagesOnTheTwoHostForms)
{
    // A percent escape needs two hex digits: "a%20b" passes while "a%2" and "a%zz" fail. Hosts
    // merely containing or starting like the domain must fail too.
    const UrlCase cases[] = {
        { "https://www.kestrova-dsp.test/download/3.2.0", true },
        { "https://kestrova-dsp.test/download?v=3.2.0&os=win#top", true },
        { "https://www.kestrova-dsp.test", true },
        { "https://www.kestrova-dsp.test/", true },
        { "https://www.kestrova-dsp.test/a%20b", true },
        { "https://www.kestrova-dsp.test/dl;v=1,2+3:4@5~_.-", true },
        // other schemes, hosts and host look-alikes
        { "http://www.kestrova-dsp.test/download", false },
        { "HTTPS://www.kestrova-dsp.test/download", false },
        { "file:///etc/passwd", false },
        { "https://evil.test/download", false },
        { "https://www.kestrova-dsp.test.evil.test/x", false },
        { "https://shop.kestrova-dsp.test/x", false },
        { "https://wwwkestrova-dsp.test/x", false },
        { "https://evil.test/?www.kestrova-dsp.test", false },
        // user info and ports
        { "https://www.kestrova-dsp.test@evil.test/x", false },
        { "https://user:pw@www.kestrova-dsp.test/x", false },
        { "https://www.kestrova-dsp.test:8443/x", false },
        // characters a shell or a command line would act on, and malformed escapes
        { "https://www.kestrova-dsp.test/$(touch x)", false },
        { "https://www.kestrova-dsp.test/`id`", false },
        { "https://www.kestrova-dsp.test/\"; rm", false },
        { "https://www.kestrova-dsp.test/a'b", false },
        { "https://www.kestrova-dsp.test/a\\b", false },
        { "https://www.kestrova-dsp.test/a b", false },
        { "https://www.kestrova-dsp.test/a\nb", false },
        { "https://www.kestrova-dsp.test/a%2", false },
        { "https://www.kestrova-dsp.test/a%zz", false },
        { juce::String::fromUTF8 ("https://www.kestrova-dsp.test/\xc3\xa9"), false },
        { "https://www.kestrova-dsp.test/" + juce::String::repeatedString ("a", 2100), false },
        { "", false },
    };

    // Each case gets fresh settings, so no case can affect another through them.
    for (const auto& c : cases)
        EXPECT_EQ (isMakerWebsiteUrl (c.url, website()), c.accepted) << c.url;
}

TEST (MakerWebsiteUrl, NothingIsAcceptedWithoutAConfiguredWebsite)
{
    // With empty settings the domain is empty, so an https URL with an empty host must still not
    // count as the website.
    EXPECT_FALSE (isMakerWebsiteUrl ("https:///x", {}));
    EXPECT_FALSE (isMakerWebsiteUrl ("https://", {}));
}

TEST (MakerWebsiteUrl, PagesUseTheHostWithItsLabel)
{
    EXPECT_EQ (makerWebsitePage (website(), "/software"), "https://www.kestrova-dsp.test/software");
    // Ties the built-in service settings to the software page URL: the URL built in must pass the
    // same check.
    EXPECT_TRUE (isMakerWebsiteUrl (makerSoftwarePageUrl(), builtInUpdateServiceSettings()));
    EXPECT_TRUE (makerManualPageUrl().endsWith ("/manual"));
    EXPECT_TRUE (makerXenraManualPageUrl().endsWith ("/manual-xenra"));
}
} // namespace
} // namespace kestrova::common
