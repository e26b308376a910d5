#include "common/untrusted/UntrustedJson.h"
#include "common/update/FlatJson.h"
#include "tests/common_juce/SmallStack.h"

#include <gtest/gtest.h>

namespace
{
using kestrova::common::jsonParsesWithinDepth;

juce::String utf8 (const char* bytes)
{
    return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
}

// Arrays and objects inside each other in a parsed value, the outermost counting 1.
int depthOf (const juce::var& v)
{
    int inner = 0;

    if (auto* array = v.getArray())
        for (const auto& item : *array)
            inner = std::max (inner, depthOf (item));
    else if (auto* object = v.getDynamicObject())
        for (const auto& property : object->getProperties())
            inner = std::max (inner, depthOf (property.value));
    else
        return 0;

    return inner + 1;
}

// Texts on which a guard that reads strings or numbers differently from JUCE's parser goes wrong.
const char* const trickyTexts[] = {
    R"({"a": ['"', [[[1]]]]})",        // a double quote inside a single-quoted string
    R"({"a": ['\'', [[1]]]})",         // an escaped single quote inside one
    R"({"a": ["'", [[1]]]})",          // a single quote inside a double-quoted string
    R"({"a": '[[[[', "b": "]]]]"})",   // brackets inside strings of both kinds
    R"({"a": "\\", "b": [[1]]})",      // an escaped backslash before the closing quote
    R"(["\"", '\"', "\'", '\\'])",
    R"([-'5, [[[[1]]]]])",             // after '-' the parser takes any character as the first digit...
    R"([-"5, [[[[1]]]]])",
    R"([- '0, [[1]]])",                // ...also after white space
    R"([-'.5, [1]])",
    R"([-[, [[1]]])",
    R"([1.5e3, -0.25, 1E-2, 0.5e, 7])",
    R"([1e])",
    R"([.5])",
    R"([1, 2,])",                      // trailing commas are accepted
    R"({"a": 1,})",
    R"({"": 1})",                      // a property needs a name
    R"({'a': 1})",                     // and double quotes around it
    R"({"a" 1})",
    R"(["\u0041", "\u00e9"])",
    R"(["\u0000"])",
    R"(["\u00zz", [[1]]])",
    R"(["\u00")",
    R"(["a\)",
    R"(["open)",
    R"(['open)",
    R"([true, false, null])",
    R"([tru])",
    R"([nul, [[1]]])",
    R"([[1]]]]]] trailing text is ignored)",
    R"({"a": {"b": {"c": []}}, "d": [{}]})",
    "",
    "   ",
    "x",
    "42",
    R"("text")",
    "[1,\xc2\xa0 2]",                   // white space outside ASCII
    "[1,\xe2\x80\x83 2]",
    "[\"a\xc0\xa2, [[[1]]]]",          // an overlong encoding the parser reads as a double quote
    "['\xc3\xa9', \"\xf0\x9f\x98\x80\"]",
};

TEST (JsonNestingGuard, AgreesWithTheParserAndCountsItsDepth)
{
    for (const auto* bytes : trickyTexts)
    {
        const auto text = utf8 (bytes);
        juce::var parsed;
        const bool parses = juce::JSON::parse (text, parsed).wasOk();

        EXPECT_EQ (jsonParsesWithinDepth (text, 1000), parses) << bytes;

        if (parses)
        {
            const auto depth = depthOf (parsed);
            EXPECT_TRUE (jsonParsesWithinDepth (text, depth)) << bytes;

            if (depth > 0)
            {
                EXPECT_FALSE (jsonParsesWithinDepth (text, depth - 1)) << bytes;
            }
        }
    }
}

TEST (JsonNestingGuard, RefusesAMinusAtTheEndOnWhichTheParserReadsPastTheText)
{
    // Not given to the parser: it would read the bytes after the text.
    for (const auto* text : { "[-", "[- ", "{\"a\": -", "[1, -\t\n" })
        EXPECT_FALSE (jsonParsesWithinDepth (text, 1000)) << text;
}

TEST (JsonNestingGuard, DeepNestingHiddenBehindAQuoteIsRefusedBeforeParsing)
{
    // Within the reply's size cap, behind each kind of quote the parser knows.
    const auto deep = [] (const char* opening) {
        return juce::String (opening) + juce::String::repeatedString ("[", 30000) + juce::String::repeatedString ("]", 30000) + "]}";
    };

    for (const auto* opening : { R"({"a": ['"', )", R"({"a": ["'", )", R"({"a": [-'0, )" })
    {
        const auto text = deep (opening);
        juce::var result { 1 };
        kestrova::testing::runOnSmallStack ([&] { result = kestrova::common::parseUntrustedJsonObject (text, { 64 * 1024, 8 }); });
        EXPECT_TRUE (result.isVoid()) << opening;
    }
}
} // namespace
