#include "platform/host/HostInformation.h"
#include "platform/host/HostSystem.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrova::platform
{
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

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File userApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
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
