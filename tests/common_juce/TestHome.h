#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::test
{
// The folder HOME points at in this test process (the real home is never used).
juce::File testHome();

// A fresh, empty folder inside the test home, its name starting with name.
juce::File freshFolder (const juce::String& name);
} // namespace kestrova::test
