/*
 * Compares version strings numerically: each is cut to its first digit, split at dots, and
 * compared part by part, where a part's value is its leading integer.
 */
#include "common/update/VersionCompare.h"

#include <limits>

namespace kestrova::common
{
namespace
{
juce::StringArray splitAtDots (const juce::String& text)
{
    juce::StringArray parts;

    if (text.isEmpty())
        return parts;

    int start = 0;

    // Each search resumes after the previous dot, so "3..1" gives "3", "" and "1", and a trailing
    // dot gives an empty last part.
    for (int dot = text.indexOfChar ('.'); dot >= 0; dot = text.indexOfChar (start, '.'))
    {
        parts.add (text.substring (start, dot));
        start = dot + 1;
    }

    parts.add (text.substring (start));
    return parts;
}

// Reads like atol (leading blanks, an optional sign, then digits) but saturates instead of
// overflowing on an absurdly long number.
juce::int64 leadingInteger (const juce::String& part)
{
    // Digits stop counting once value reaches limit, so value * 10 + 9 can never overflow.
    constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10 - 1;
    auto p = part.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    // A part such as "-2" reads as -2, so "3.-2" is older than "3.0".
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;

    // Stops at the first non-digit: "1rc2" reads as 1 and an empty part as 0.
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        if (value < limit)
            value = value * 10 + (*p - '0');

    return negative ? -value : value;
}
} // namespace

juce::String stripToFirstDigit (const juce::String& text)
{
    const auto first = text.indexOfAnyOf ("0123456789");
    return first < 0 ? juce::String() : text.substring (first).trim();
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = splitAtDots (stripToFirstDigit (a));
    const auto partsB = splitAtDots (stripToFirstDigit (b));

    for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
    {
        // Past the end StringArray gives an empty string, read as 0, so "3.1" equals "3.1.0".
        const auto x = leadingInteger (partsA[i]);
        const auto y = leadingInteger (partsB[i]);

        if (x != y)
            return x < y ? -1 : 1;
    }

    return 0;
}
} // namespace kestrova::common
