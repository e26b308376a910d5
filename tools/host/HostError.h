#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace kestrova::host
{
// Commands stop with a readable message: main prints it to stderr and exits with 1.
[[noreturn]] inline void fail (const juce::String& message)
{
    throw std::runtime_error (message.toStdString());
}
} // namespace kestrova::host
