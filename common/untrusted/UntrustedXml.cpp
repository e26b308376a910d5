/*
 * Screens bytes before JUCE's XML parser sees them. The input must stay under a byte limit, be
 * strict UTF-8, contain no doctype and hold no more than a set number of '<' characters; otherwise
 * parsing is skipped and an empty pointer is returned. readStateXml first strips an 8-byte header,
 * a magic word and a text length, then applies the same checks.
 */
#include "common/untrusted/UntrustedXml.h"

#include <cstdint>
#include <cstring>

namespace kestrova::common
{
namespace
{
// RFC 3629: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing above
// U+10FFFF. JUCE's decoder reads a stray continuation byte 0xBC or an overlong C0 BC as '<'.
bool isStrictUtf8 (const unsigned char* s, size_t n) noexcept
{
    size_t i = 0;

    while (i < n)
    {
        const auto lead = s[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length;
        uint32_t codePoint, smallest;

        // The lead byte fixes the length, its payload bits and the smallest code point that length
        // may encode. Example: C1 81 gives 0x41, which is below 0x80 and is refused as overlong.
        if ((lead & 0xe0) == 0xc0)      { length = 2; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { length = 3; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { length = 4; codePoint = lead & 0x07u; smallest = 0x10000; }
        else return false;

        // A sequence cut off by the end of the input is refused.
        if (n - i < length)
            return false;

        for (size_t k = 1; k < length; ++k)
        {
            const auto next = s[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

bool containsDoctype (const char* s, size_t n) noexcept
{
    static constexpr char doctype[] = "<!doctype";
    constexpr size_t length = sizeof (doctype) - 1;

    for (size_t i = 0; i + length <= n; ++i)
    {
        size_t k = 0;

        // From the third byte on, 0x20 is ORed in so that letters match in either case; "<!" must
        // match exactly.
        while (k < length && (s[i + k] | (k >= 2 ? 0x20 : 0)) == doctype[k])
            ++k;

        if (k == length)
            return true;
    }

    return false;
}
} // namespace

bool isXmlWithinLimits (const char* utf8, size_t numBytes, UntrustedXmlLimits limits) noexcept
{
    if (utf8 == nullptr || numBytes > limits.maxBytes)
        return false;

    if (! isStrictUtf8 (reinterpret_cast<const unsigned char*> (utf8), numBytes) || containsDoctype (utf8, numBytes))
        return false;

    int tags = 0;

    // Every '<' counts, so the cap bounds elements, comments and declarations together.
    for (size_t i = 0; i < numBytes; ++i)
        if (utf8[i] == '<' && ++tags > limits.maxTags)
            return false;

    return true;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, size_t numBytes, UntrustedXmlLimits limits)
{
    // Empty input is refused before any check.
    if (numBytes == 0 || ! isXmlWithinLimits (utf8, numBytes, limits))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (utf8, static_cast<int> (numBytes)));
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, UntrustedXmlLimits limits)
{
    return parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, UntrustedXmlLimits limits)
{
    constexpr uint32_t binaryXmlMagic = 0x21324356; // "VC2!"

    // Anything not longer than the 8 header bytes is refused.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4));

    if (textLength <= 0)
        return {};

    // Only the bytes actually present are read. Example: with 108 bytes and a declared length of
    // 500, 100 bytes are checked.
    return parseUntrustedXml (static_cast<const char*> (data) + 8, static_cast<size_t> (std::min (sizeInBytes - 8, textLength)),
                              limits);
}
} // namespace kestrova::common
