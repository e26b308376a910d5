#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::test
{
// The temporary folder that HOME points at for the whole test run (the real home is never used).
juce::File testHome();

// A fresh, empty folder inside the test home.
juce::File freshFolder (const juce::String& name);
} // namespace kestrova::test
