/*
 * Writes and reads the flat JSON shared by the update service and the state file.
 * writeFlatJsonObject quotes each name and value through appendQuoted. parseUntrustedJsonObject
 * checks size and nesting before JUCE's parser sees the text. readTextProperty pulls bounded
 * scalar values out of the parsed object.
 */
#include "common/update/FlatJson.h"

#include "common/untrusted/UntrustedJson.h"

namespace kestrova::common
{
namespace
{
void appendQuoted (std::string& out, const char* utf8)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';

    // Stops at the terminating zero byte.
    for (auto* p = utf8; *p != 0; ++p)
    {
        const auto byte = static_cast<unsigned char> (*p);

        switch (byte)
        {
            case '"':  out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (byte < 32)
                {
                    out += "\\u00";
                    out += hexDigits[byte >> 4];
                    out += hexDigits[byte & 15];
                }
                else
                {
                    out += static_cast<char> (byte); // UTF-8 bytes pass through unchanged
                }
        }
    }

    out += '"';
}
} // namespace

std::string writeFlatJsonObject (std::initializer_list<std::pair<const char*, juce::String>> properties)
{
    std::string out = "{";
    // The first property gets a bare line break and each later one ",\r\n". With no properties the
    // output is "{\r\n}".
    const char* separator = "\r\n";

    for (const auto& [name, value] : properties)
    {
        out += separator;
        out += "  ";
        appendQuoted (out, name);
        out += ": ";
        appendQuoted (out, value.toRawUTF8());
        separator = ",\r\n";
    }

    out += "\r\n}";
    return out;
}

juce::var parseUntrustedJsonObject (const juce::String& text, UntrustedJsonLimits limits)
{
    // Both checks run before parsing, because the parser recurses once per level.
    // getNumBytesAsUTF8 counts bytes, not characters.
    if (text.getNumBytesAsUTF8() > (size_t) limits.maxBytes || ! jsonParsesWithinDepth (text, limits.maxDepth))
        return {};

    juce::var parsed;

    // A top-level array, string or number is refused just like a parse error.
    if (juce::JSON::parse (text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return {};

    return parsed;
}

juce::String readTextProperty (const juce::var& object, const char* name, int maxLength)
{
    const auto& value = object[name];

    // Objects, arrays and void read as empty. Numbers and booleans become their text form.
    if (! (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return {};

    const auto text = value.toString().trim();
    // The length is counted in characters after trimming.
    return text.length() > maxLength ? juce::String() : text;
}
} // namespace kestrova::common
