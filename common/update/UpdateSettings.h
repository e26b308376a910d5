#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::common
{
// What a receiver deliverable reports itself as, and compares the service's answer with.
struct UpdateProduct
{
    const char* versionTag;
    const char* productId; // also names the state file
};

inline constexpr UpdateProduct editionReceiverProduct { "X-3.1.0", "KestrovaXenra" };
inline constexpr UpdateProduct firstGenerationReceiverProduct { "3.1.0", "Kestrova" };

struct UpdateServiceSettings
{
    juce::String serviceUrl;    // base address; the usage report is posted to serviceUrl + "/ping"
    juce::String websiteDomain; // the maker's host without its web-server label
    juce::String websiteLabel;  // the web-server label, e.g. "www"
    juce::String apiKey;        // empty: no key header is sent
    int connectionTimeoutMs = 10000;
    int exchangeDeadlineMs = 30000; // the whole report, from connecting to the reply's last byte
};

// The settings this build was configured with.
UpdateServiceSettings builtInUpdateServiceSettings();

// "https://" + label + "." + domain + path.
juce::String makerWebsitePage (const UpdateServiceSettings& settings, juce::StringRef path);

// Pages of the maker's website, as configured at build time (for the editors' links).
juce::String makerManualPageUrl();      // "/manual", first-generation receiver
juce::String makerXenraManualPageUrl(); // "/manual-xenra", edition editors
juce::String makerSoftwarePageUrl();    // "/software"

// Whether a link that came from outside may be opened: https on exactly one of the website's two
// host forms, no user info or port, and only ordinary URL characters (the link ends up on a
// command line on some systems, so quotes, '$', '\' and the like are refused).
bool isMakerWebsiteUrl (const juce::String& url, const UpdateServiceSettings& settings);
} // namespace kestrova::common
