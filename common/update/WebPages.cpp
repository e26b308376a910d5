#include "common/update/WebPages.h"

#include "common/update/UpdateSettings.h"

#if JUCE_LINUX || JUCE_BSD
 #include <spawn.h>
 #include <sys/wait.h>
extern char** environ;
#endif

namespace kestrova::common
{
bool launchSystemBrowser (const juce::String& url)
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework's launcher hands the URL to a shell; here it stays one argument. "setsid -f"
    // forks the opener away and returns at once, so the wait below is short and leaves no zombie.
    std::string link = url.toStdString();
    char setsid[] = "setsid", fork[] = "-f", opener[] = "xdg-open";
    char* argv[] = { setsid, fork, opener, link.data(), nullptr };
    pid_t pid = 0;

    if (posix_spawnp (&pid, "setsid", nullptr, nullptr, argv, environ) != 0)
        return false;

    int status = 0;
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
   #else
    return juce::URL (url).launchInDefaultBrowser();
   #endif
}

bool openMakerWebPage (const juce::String& url, const BrowserLauncher& launch)
{
    return isMakerWebsiteUrl (url, builtInUpdateServiceSettings()) && launch (url);
}

bool openManualPage (juce::StringRef path, const BrowserLauncher& launch)
{
    return openMakerWebPage (makerWebsitePage (builtInUpdateServiceSettings(), path), launch);
}

bool openUpdatePage (const juce::String& updateUrl, const BrowserLauncher& launch)
{
    return openMakerWebPage (updateUrl.isNotEmpty() ? updateUrl : makerSoftwarePageUrl(), launch);
}
} // namespace kestrova::common
