#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::test
{
// The number of threads this process runs now (Linux).
inline int threadsInProcess()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace kestrova::test
