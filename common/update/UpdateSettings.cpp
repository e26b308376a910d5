#include "common/update/UpdateSettings.h"

#include "UpdateBuildSettings.h"
#include "common/update/UpdateLimits.h"

namespace kestrova::common
{
namespace
{

bool isOrdinaryUrlCharacter (juce::juce_wchar c)
{
    // Letters and digits count only below 128, so non-ASCII letters are refused.
    return (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c))
           || juce::String ("-._~/?#=&%+,;:@").containsChar (c);
}

bool hasOnlyOrdinaryCharacters (const juce::String& url)
{
    for (int i = 0; i < url.length(); ++i)
    {
        const auto c = url[i];

        if (! isOrdinaryUrlCharacter (c))
            return false;

        // "%2F" passes, while "%2" at the end or "%zz" fails. The i + 2 < length test makes sure
        // both digits exist.
        if (c == '%'
            && ! (i + 2 < url.length() && juce::CharacterFunctions::getHexDigitValue (url[i + 1]) >= 0
                  && juce::CharacterFunctions::getHexDigitValue (url[i + 2]) >= 0))
            return false;
    }

    return true;
}
} // namespace

UpdateServiceSettings builtInUpdateServiceSettings()
{
    UpdateServiceSettings settings;
    settings.serviceUrl = build_settings::updateServiceUrl;
    settings.websiteDomain = build_settings::websiteDomain;
    settings.websiteLabel = build_settings::websiteLabel;
    settings.apiKey = build_settings::updateApiKey;
    return settings;
}

juce::String makerWebsitePage (const UpdateServiceSettings& settings, juce::StringRef path)
{
    return "https://" + settings.websiteLabel + "." + settings.websiteDomain + path;
}

juce::String makerManualPageUrl()
{
    return makerWebsitePage (builtInUpdateServiceSettings(), "/manual");
}

juce::String makerXenraManualPageUrl()
{
    return makerWebsitePage (builtInUpdateServiceSettings(), "/manual-xenra");
}

juce::String makerSoftwarePageUrl()
{
    return makerWebsitePage (builtInUpdateServiceSettings(), "/software");
}

bool isMakerWebsiteUrl (const juce::String& url, const UpdateServiceSettings& settings)
{
    const juce::String scheme ("https://");

    if (settings.websiteDomain.isEmpty() || url.length() > update_limits::maxUrlLength
        || ! url.startsWith (scheme) || ! hasOnlyOrdinaryCharacters (url))
        return false;

    // The authority runs to the first '/', '?' or '#'; a user info ('@') or port (':') in it
    // makes it differ from both host forms.
    const auto rest = url.substring (scheme.length());
    const auto end = rest.indexOfAnyOf ("/?#");
    const auto host = end < 0 ? rest : rest.substring (0, end);

    // The comparison is case-sensitive, so a host in another letter case is refused.
    return host == settings.websiteDomain || host == settings.websiteLabel + "." + settings.websiteDomain;
}
} // namespace kestrova::common
