/*
 * Windows answers for host information: shell special folders, the executable's module path and
 * the DNS host name, each empty on failure.
 */
#include "platform/host/HostInformation.h"
#include "platform/host/HostSystem.h"
#include "platform/ModuleFileName.h"

#include <string>
#include <windows.h>
#include <shlobj.h>

namespace kestrova::platform
{
namespace
{
juce::File shellFolder (int csidl)
{
    wchar_t path[MAX_PATH + 1] {};
    if (! ::SHGetSpecialFolderPathW (nullptr, path, csidl, FALSE))
        return {};
    return juce::File (juce::String (path));
}
} // namespace

juce::File userDocumentsFolder()
{
    return shellFolder (CSIDL_PERSONAL);
}

juce::File userApplicationDataFolder()
{
    return shellFolder (CSIDL_APPDATA);
}

juce::String hostExecutablePath()
{
    return juce::String (moduleFileName (nullptr).c_str());
}

juce::String detail::systemComputerName()
{
    DWORD length = 0;
    ::GetComputerNameExW (ComputerNamePhysicalDnsHostname, nullptr, &length);
    if (length == 0)
        return {};

    std::wstring name (length, L'\0');
    if (! ::GetComputerNameExW (ComputerNamePhysicalDnsHostname, name.data(), &length))
        return {};
    return juce::String (name.c_str(), length);
}
} // namespace kestrova::platform
