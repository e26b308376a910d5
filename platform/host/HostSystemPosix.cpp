#include "platform/host/HostInformation.h"
#include "platform/host/HostSystem.h"
#include "platform/SmallFileRead.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrova::platform
{
namespace
{
// The user's folder settings hold a few lines; a longer file is taken as none.
constexpr std::size_t maxFolderSettingsBytes = 64 * 1024;

// The folder that the user's folder settings give for a key, else the fallback: the framework's
// own lookup, but with a bounded read of the settings, which the framework reads to their end
// (and would wait on for ever were they a pipe).
juce::File xdgFolder (const char* key, const char* fallback)
{
    const auto home = juce::File ("~");
    const auto settings = readSmallFile (home.getChildFile (".config/user-dirs.dirs").getFullPathName().toStdString(),
                                         maxFolderSettingsBytes);

    if (settings)
    {
        for (const auto& raw : juce::StringArray::fromLines (juce::String::fromUTF8 (settings->data(), (int) settings->size())))
        {
            const auto line = raw.trimStart();

            // e.g. XDG_DOCUMENTS_DIR="$HOME/Documents"
            if (! line.startsWith (key))
                continue;

            const juce::File folder (line.replace ("$HOME", home.getFullPathName())
                                         .fromFirstOccurrenceOf ("=", false, false)
                                         .trim()
                                         .unquoted());

            if (folder.isDirectory())
                return folder;
        }
    }

    return juce::File (fallback);
}
} // namespace

juce::File userDocumentsFolder()
{
    // The framework takes the home folder from HOME, else from the user database, and makes a
    // relative one relative to the working directory; without an absolute home folder there is no
    // Documents folder to speak of.
    const char* home = std::getenv ("HOME");

    if (home == nullptr)
        if (const auto* user = ::getpwuid (::getuid()))
            home = user->pw_dir;

    if (home == nullptr || home[0] != '/')
        return {};

    return xdgFolder ("XDG_DOCUMENTS_DIR", "~/Documents");
}

juce::File userApplicationDataFolder()
{
    // As the framework has it: this key too is looked for in that file, not in the environment.
    return xdgFolder ("XDG_CONFIG_HOME", "~/.config");
}

juce::String hostExecutablePath()
{
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName();
}

juce::String detail::systemComputerName()
{
    return juce::SystemStats::getComputerName();
}
} // namespace kestrova::platform
