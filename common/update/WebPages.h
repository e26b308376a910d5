#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kestrova::common
{
// Starts the user's browser on a URL; true when it was started.
using BrowserLauncher = std::function<bool (const juce::String& url)>;

// The system's browser. On Linux "xdg-open URL" is started directly, without a shell, in a session
// of its own whose parent has already gone (so no child is left for the host to reap); elsewhere
// the framework's launcher.
bool launchSystemBrowser (const juce::String& url);

// Opens a page of the maker's website (as isMakerWebsiteUrl checks it); anything else is refused.
bool openMakerWebPage (const juce::String& url, const BrowserLauncher& launch = launchSystemBrowser);

// The editors' links: the manual page at a path of the maker's website, and the update page (the
// link the update check found, or the maker's software page while there is none).
bool openManualPage (juce::StringRef path, const BrowserLauncher& launch = launchSystemBrowser);
bool openUpdatePage (const juce::String& updateUrl, const BrowserLauncher& launch = launchSystemBrowser);
} // namespace kestrova::common
