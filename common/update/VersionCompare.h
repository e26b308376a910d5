#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::common
{
// The text from its first decimal digit on, trimmed; empty when it holds no digit.
juce::String stripToFirstDigit (const juce::String& text);

// -1 when a is older than b, 0 when equal, 1 when newer. Both are cut to their first digit, split
// at "." and compared part by part by each part's leading integer (missing parts count 0), so
// "X-3.1.0" equals "3.1" and is older than "v3.2".
int compareVersions (const juce::String& a, const juce::String& b);
} // namespace kestrova::common
