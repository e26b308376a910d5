#pragma once

// The operating system's answers behind HostInformation.h, one implementation per platform.

#include <juce_core/juce_core.h>

namespace kestrova::platform::detail
{
// The computer's name as the system gives it, not yet shortened.
juce::String systemComputerName();
} // namespace kestrova::platform::detail
