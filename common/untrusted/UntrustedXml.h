#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace kestrova::common
{
// Bounds for XML that comes from outside: a host's saved state, a preset file.
struct UntrustedXmlLimits
{
    size_t maxBytes; // UTF-8 bytes of the document text
    int maxTags;     // '<' characters in it: JUCE's parser recurses once per element level, and every
                     // element it makes starts at one of them, so this bounds the nesting whatever the
                     // parser makes of a malformed text
};

// Our states and presets hold about twenty tags in under 2 KiB; these bounds are far above that and
// keep the parser's recursion a few hundred levels short of any thread's stack.
inline constexpr UntrustedXmlLimits kStateXmlLimits { 256 * 1024, 256 };

// Whether the text may be handed to JUCE's XML parser: strict UTF-8 (so every '<' the parser can
// meet is a '<' byte), no more than maxBytes and maxTags, and no document type declaration (its
// entities would nest elements that the text does not show, one inside itself without end).
bool isXmlWithinLimits (const char* utf8, size_t numBytes, UntrustedXmlLimits limits = kStateXmlLimits) noexcept;

// The document element of the text, or null when the text is outside the limits or is no XML.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, size_t numBytes,
                                                     UntrustedXmlLimits limits = kStateXmlLimits);
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, UntrustedXmlLimits limits = kStateXmlLimits);

// A plug-in state in the framework's binary XML form ("VC2!", a little-endian 32-bit length n, the
// text), read as juce::AudioProcessor::getXmlFromBinary reads it (min (n, size - 8) bytes of text,
// nothing for a short block, another magic or n <= 0), but null when that text is outside the limits.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes,
                                                UntrustedXmlLimits limits = kStateXmlLimits);
} // namespace kestrova::common
