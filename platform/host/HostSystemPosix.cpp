#include "platform/host/HostInformation.h"
#include "platform/host/HostSystem.h"

namespace kestrova::platform
{
juce::File userDocumentsFolder()
{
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
