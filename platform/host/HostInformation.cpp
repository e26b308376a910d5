/*
 * Derives the host name, cut to 127 characters, and a machine identity: the system folder's file
 * identifier, else the first MAC address.
 */
#include "platform/host/HostInformation.h"
#include "platform/host/HostSystem.h"

namespace kestrova::platform
{
namespace
{
constexpr int maxHostNameLength = 127;
}

juce::String computerHostName()
{
    return detail::systemComputerName().substring (0, maxHostNameLength);
}

juce::String machineIdentifier()
{
   #if JUCE_WINDOWS
    const auto systemFolder = juce::File::getSpecialLocation (juce::File::windowsSystemDirectory);
   #else
    const auto systemFolder = juce::File ("~");
   #endif

    if (const auto id = systemFolder.getFileIdentifier(); id != 0)
        return juce::String::toHexString ((juce::int64) id);

    // Returns on the first address, so the loop never runs twice.
    for (const auto& address : juce::MACAddress::getAllAddresses())
        return address.toString();

    return {};
}
} // namespace kestrova::platform
