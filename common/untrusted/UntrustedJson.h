#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::common
{
// Whether juce::JSON::parse would succeed on the text without ever holding more than maxDepth arrays
// and objects open at once (the outermost one counting 1). It reads the text the parser's way, step
// by step and without recursion: strings in double or single quotes with the same escapes, the same
// numbers, whitespace and trailing commas. A text the parser would refuse is refused here too; so is
// a '-' with nothing after it, on which the parser reads past the end of the text.
bool jsonParsesWithinDepth (const juce::String& text, int maxDepth);
} // namespace kestrova::common
