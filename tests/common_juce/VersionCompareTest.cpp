#include "common/update/VersionCompare.h"

#include <gtest/gtest.h>

namespace kestrova::common
{
namespace
{
struct StripCase
{
    const char* text;
    const char* expected;
};

TEST (StripToFirstDigit, KeepsTheTextFromTheFirstDigitTrimmed)
{
    const StripCase cases[] = {
        { "X-3.1.0", "3.1.0" },    { "v 3.2 ", "3.2" },   { "3.1.0", "3.1.0" },
        { "release", "" },         { "", "" },            { "  \t7 beta\n", "7 beta" },
        { "abc9.x", "9.x" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stripToFirstDigit (c.text), juce::String (c.expected)) << c.text;
}

struct CompareCase
{
    const char* a;
    const char* b;
    int expected;
};

TEST (CompareVersions, ComparesPartByPartFromTheFirstDigit)
{
    const CompareCase cases[] = {
        // the build's tags against answers of the service
        { "X-3.1.0", "3.1.0", 0 },   { "X-3.1.0", "3.1.1", -1 }, { "X-3.1.0", "3.1", 0 },
        { "X-3.1.0", "v3.2", -1 },   { "3.1.0", "3.0.9", 1 },    { "3.1.0", "X-3.1.0", 0 },
        // numbers, not text: 10 is above 9
        { "3.10", "3.9", 1 },        { "3.9", "3.10", -1 },
        // missing and empty parts count 0; "3..1" has an empty middle part
        { "3", "3.0.0", 0 },         { "3..1", "3.0.1", 0 },     { "3.1.", "3.1", 0 },
        // no digits: no parts at all
        { "beta", "", 0 },           { "beta", "0", 0 },         { "beta", "1", -1 },
        // a part is read by its leading integer, like atol
        { "3.1rc2", "3.1", 0 },      { "3.2-beta", "3.1.9", 1 }, { "3.x", "3.0", 0 },
        { "3. 2", "3.2", 0 },        { "3.-1", "3.0", -1 },      { "3.+4", "3.4", 0 },
        // absurdly long numbers saturate instead of overflowing
        { "3.99999999999999999999999", "3.1", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}
} // namespace
} // namespace kestrova::common
