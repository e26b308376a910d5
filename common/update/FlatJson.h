#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace kestrova::common
{
// Writes a JSON object of string properties in the multi-line form the update service and the
// state file use: "{", one line per property with a two-space indent, "}", CR LF between lines
// and none after the brace. Values are UTF-8; quote, backslash, BS, TAB, LF, FF and CR take their
// two-character escapes, other characters below 32 a lower-case \u00xx escape.
std::string writeFlatJsonObject (std::initializer_list<std::pair<const char*, juce::String>> properties);

// Limits for JSON that comes from the network or a file.
struct UntrustedJsonLimits
{
    int maxBytes;
    int maxDepth; // arrays and objects inside each other, the outermost one counting 1
};

// The object that a JSON text holds, or a void var when the text is too long, nested too deeply
// (checked before parsing: the parser recurses once per level), no JSON or not an object.
juce::var parseUntrustedJsonObject (const juce::String& text, UntrustedJsonLimits limits);

// A property read as text and trimmed. Strings, numbers and booleans count; a missing property,
// any other value or a text longer than maxLength reads as empty.
juce::String readTextProperty (const juce::var& object, const char* name, int maxLength);
} // namespace kestrova::common
