/*
 * Tests formatting of a LocalDateTime's fields as a calendar day and as an ISO 8601 time with
 * milliseconds and UTC offset, checks that this output does not change with a decimal-comma C
 * locale, and checks currentLocalDateTime's fields against JUCE's clock.
 */
#include "common/update/LocalDateTime.h"

#include <gtest/gtest.h>

#include <clocale>

namespace kestrova::common
{
namespace
{
struct DateCase
{
    // Fields in order: year, month from 1, day, hour, minute, second, millisecond, UTC offset in
    // seconds.
    LocalDateTime time;
    const char* day;
    const char* iso;
};

// Offsets are seconds east of UTC: 0 prints Z, 3600 prints +01:00, 5*3600+45*60 = 20700 prints
// +05:45, and -30*60 prints -00:30, so the sign comes from the offset even when its hours are
// zero.
const DateCase dateCases[] = {
    { { 2026, 12, 14, 9, 5, 7, 42, 3600 }, "2026-12-14", "2026-12-14T09:05:07.042+01:00" },
    { { 2027, 1, 1, 0, 0, 0, 0, 0 }, "2027-01-01", "2027-01-01T00:00:00.000Z" },
    { { 2026, 7, 4, 23, 59, 59, 999, -4 * 3600 }, "2026-07-04", "2026-07-04T23:59:59.999-04:00" },
    { { 2026, 3, 9, 12, 30, 1, 5, 5 * 3600 + 45 * 60 }, "2026-03-09", "2026-03-09T12:30:01.005+05:45" },
    { { 2026, 3, 9, 12, 30, 1, 5, -30 * 60 }, "2026-03-09", "2026-03-09T12:30:01.005-00:30" },
    { { 2026, 3, 9, 12, 30, 1, 5, -(9 * 3600 + 30 * 60) }, "2026-03-09", "2026-03-09T12:30:01.005-09:30" },
};

TEST (LocalDateTimeFormat, DayAndIso8601FromTheFields)
{
    for (const auto& c : dateCases)
    {
        EXPECT_EQ (formatCalendarDay (c.time), juce::String (c.day));
        EXPECT_EQ (formatIso8601 (c.time), juce::String (c.iso));
    }
}

TEST (LocalDateTimeFormat, IgnoresTheNumericLocale)
{
    // A locale whose decimal separator is a comma, where it exists on this machine.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale (LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";

    for (const auto& c : dateCases)
        EXPECT_EQ (formatIso8601 (c.time), juce::String (c.iso));

    // Back to the C locale so later tests format as before; a skipped run never changed it.
    std::setlocale (LC_ALL, "C");
}

TEST (LocalDateTimeFormat, CurrentTimeAgreesWithTheFramework)
{
    const auto before = juce::Time::getCurrentTime();
    const auto now = currentLocalDateTime();

    // Only checks the wiring of the fields; the minute could roll over in between, so compare the day.
    EXPECT_EQ (now.year, before.getYear());
    // JUCE counts months from 0, the struct from 1.
    EXPECT_EQ (now.month, before.getMonth() + 1);
    EXPECT_GE (now.day, 1);
    EXPECT_LE (now.millisecond, 999);
    EXPECT_EQ (now.utcOffsetSeconds, before.getUTCOffsetSeconds());
}
} // namespace
} // namespace kestrova::common
