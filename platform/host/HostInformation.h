#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kestrova::platform
{
// The user's Documents folder (presets live below it); an empty path when it cannot be determined.
juce::File userDocumentsFolder();

// The user's roaming application-data folder (the update check keeps its state there).
juce::File userApplicationDataFolder();

// The computer's host name, at most 127 characters; empty when it cannot be read.
juce::String computerHostName();

// Full path of the executable that loaded the plug-in.
juce::String hostExecutablePath();

// A stable identifier of this computer: the file-system identifier of the system folder (the home
// folder on Linux) in hexadecimal, else the first network MAC address; empty when neither exists.
juce::String machineIdentifier();

// The host calls above as replaceable functions, so that code using them can be tested with
// its own folders, names and paths.
struct HostInformation
{
    std::function<juce::File()> applicationDataFolder = userApplicationDataFolder;
    std::function<juce::String()> hostName = computerHostName;
    std::function<juce::String()> executablePath = hostExecutablePath;
    std::function<juce::String()> machineId = machineIdentifier;
};
} // namespace kestrova::platform
