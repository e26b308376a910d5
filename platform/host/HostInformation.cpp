#include "platform/host/HostInformation.h"
#include "platform/host/HostSystem.h"

#include <filesystem>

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

    for (const auto& address : juce::MACAddress::getAllAddresses())
        return address.toString();

    return {};
}

bool isRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    // From UTF-8 explicitly: a narrow path would be read in the ANSI code page on Windows.
    const std::filesystem::path path (reinterpret_cast<const char8_t*> (file.getFullPathName().toRawUTF8()));
    std::error_code error;
    return std::filesystem::is_regular_file (path, error);
}
} // namespace kestrova::platform
