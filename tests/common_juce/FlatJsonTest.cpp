/*
 * Tests a writer of one-level JSON objects with string values, and a reader that refuses untrusted
 * text over a length or nesting limit. The writer's layout is fixed to the byte, its escapes
 * follow JSON's rules, and its output parses back to the same strings through JUCE's parser.
 * readTextProperty turns scalars of a parsed object into trimmed text and gives empty text for
 * objects, arrays, null, missing keys and values longer than its limit.
 */
#include "common/update/FlatJson.h"

#include <gtest/gtest.h>

namespace kestrova::common
{
namespace
{
TEST (FlatJsonWriter, MultiLineLayoutWithCrLfAndNoFinalLineEnd)
{
    // Each pair goes on its own line indented two spaces, lines end in CRLF, the last pair has no
    // comma and the closing brace has no line end; an empty object is the two braces on two lines.
    EXPECT_EQ (writeFlatJsonObject ({ { "a", "1" }, { "b", "" } }), "{\r\n  \"a\": \"1\",\r\n  \"b\": \"\"\r\n}");
    EXPECT_EQ (writeFlatJsonObject ({}), "{\r\n}");
}

struct EscapeCase
{
    juce::String value;
    // Compared byte for byte with the writer's output.
    std::string written; // between the quotes
};

TEST (FlatJsonWriter, EscapesControlCharactersQuotesAndBackslashes)
{
    const EscapeCase cases[] = {
        { "say \"hi\"", "say \\\"hi\\\"" },
        { "C:\\Users", "C:\\\\Users" },
        { juce::String ("\b\t\n\f\r"), "\\b\\t\\n\\f\\r" },
        { juce::String::charToString (1) + juce::String::charToString (0x1f), "\\u0001\\u001f" },
        { juce::String::charToString (0x1b), "\\u001b" },
        { "a/b\x7f", "a/b\x7f" }, // slash and DEL stay as they are
        { juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb5"), "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb5" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (writeFlatJsonObject ({ { "k", c.value } }), "{\r\n  \"k\": \"" + c.written + "\"\r\n}") << c.written;
}

TEST (FlatJsonWriter, WrittenTextParsesBackToTheSameValues)
{
    const auto awkward = juce::String ("q\"b\\\b\t\n\f\r") + juce::String::charToString (2) + juce::String::fromUTF8 ("\xc3\xa9");
    const auto text = writeFlatJsonObject ({ { "x", awkward } });
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()));
    EXPECT_EQ (parsed["x"].toString(), awkward);
}

// A length limit of 1000 and a nesting limit of 3, the outer object included.
constexpr UntrustedJsonLimits limits { 1000, 3 };

juce::String nested (int depth)
{
    // For depth 2 this yields {"v": "1", "n": [[]]}, three deep counting the object.
    return "{\"v\": \"1\", \"n\": " + juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth) + "}";
}

TEST (UntrustedJson, AcceptsOnlyObjectsWithinTheLimits)
{
    EXPECT_TRUE (parseUntrustedJsonObject ("{\"v\": \"1\"}", limits).isObject());
    EXPECT_TRUE (parseUntrustedJsonObject (nested (2), limits).isObject()); // depth 3 with the object
    EXPECT_TRUE (parseUntrustedJsonObject ("{\"s\": \"[[[[[[\"}", limits).isObject()); // brackets in strings do not count
    EXPECT_TRUE (parseUntrustedJsonObject ("{\"s\": \"\\\"[[[[\"}", limits).isObject()); // nor after an escaped quote

    EXPECT_TRUE (parseUntrustedJsonObject (nested (3), limits).isVoid());
    // 1000 padding characters plus the braces and key go past the length limit of 1000.
    EXPECT_TRUE (parseUntrustedJsonObject ("{\"pad\": \"" + juce::String::repeatedString ("x", 1000) + "\"}", limits).isVoid());
    // Arrays, bare strings, numbers, truncated text and empty text all give void: only a complete
    // object is accepted.
    EXPECT_TRUE (parseUntrustedJsonObject ("[\"1\"]", limits).isVoid());
    EXPECT_TRUE (parseUntrustedJsonObject ("\"text\"", limits).isVoid());
    EXPECT_TRUE (parseUntrustedJsonObject ("42", limits).isVoid());
    EXPECT_TRUE (parseUntrustedJsonObject ("{\"v\": ", limits).isVoid());
    EXPECT_TRUE (parseUntrustedJsonObject ("", limits).isVoid());
}

TEST (UntrustedJson, NestingFarBeyondTheStackIsRefusedWithoutParsing)
{
    // A million open brackets fit the length limit but are far past depth 8; the depth count must
    // refuse them before any recursive parse.
    const auto deep = juce::String::repeatedString ("[", 1000000);
    EXPECT_TRUE (parseUntrustedJsonObject (deep, { 4000000, 8 }).isVoid());
}

TEST (UntrustedJson, TextPropertiesAreTrimmedScalarsWithinTheirLength)
{
    const auto object = juce::JSON::parse (R"({"s": "  a b \n", "i": 4, "d": 3.5, "b": true,
                                               "o": {"x": "1"}, "a": ["1"], "n": null, "long": "123456"})");

    EXPECT_EQ (readTextProperty (object, "s", 5), "a b");
    EXPECT_EQ (readTextProperty (object, "i", 5), "4");
    EXPECT_EQ (readTextProperty (object, "d", 5), "3.5");
    // Only non-empty is checked for a boolean, leaving its spelling open.
    EXPECT_TRUE (readTextProperty (object, "b", 5).isNotEmpty());
    EXPECT_EQ (readTextProperty (object, "o", 5), "");
    EXPECT_EQ (readTextProperty (object, "a", 5), "");
    EXPECT_EQ (readTextProperty (object, "n", 5), "");
    EXPECT_EQ (readTextProperty (object, "missing", 5), "");
    // A six-character value over a limit of 5 gives empty text rather than a cut one; with limit 6
    // it comes back whole.
    EXPECT_EQ (readTextProperty (object, "long", 5), "");
    EXPECT_EQ (readTextProperty (object, "long", 6), "123456");
}
} // namespace
} // namespace kestrova::common
