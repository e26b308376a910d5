/*
 * Builds locale-independent date strings from LocalDateTime fields. appendPadded writes an integer
 * zero-padded to a minimum width. calendarDay joins year, month and day, and formatIso8601 extends
 * that day with the time and the UTC offset. currentLocalDateTime fills the fields from JUCE's
 * clock.
 */
#include "common/update/LocalDateTime.h"

#include <cstdlib>
#include <string>

namespace kestrova::common
{
namespace
{
void appendPadded (std::string& out, int value, int width)
{
    // The sign goes before the padding, so -5 at width 2 gives "-05". Width is a minimum, so year
    // 12345 keeps five digits.
    auto digits = std::to_string (std::abs (value));

    if (value < 0)
        out += '-';

    if ((int) digits.size() < width)
        out.append ((size_t) width - digits.size(), '0');

    out += digits;
}

std::string calendarDay (const LocalDateTime& time)
{
    std::string out;
    appendPadded (out, time.year, 4);
    out += '-';
    appendPadded (out, time.month, 2);
    out += '-';
    appendPadded (out, time.day, 2);
    return out;
}
} // namespace

LocalDateTime currentLocalDateTime()
{
    const auto now = juce::Time::getCurrentTime();
    // JUCE counts months from 0, hence the +1.
    return { now.getYear(),    now.getMonth() + 1, now.getDayOfMonth(), now.getHours(),
             now.getMinutes(), now.getSeconds(),   now.getMilliseconds(), now.getUTCOffsetSeconds() };
}

juce::String formatCalendarDay (const LocalDateTime& time)
{
    return calendarDay (time);
}

juce::String formatIso8601 (const LocalDateTime& time)
{
    auto out = calendarDay (time);
    out += 'T';
    appendPadded (out, time.hour, 2);
    out += ':';
    appendPadded (out, time.minute, 2);
    out += ':';
    appendPadded (out, time.second, 2);
    out += '.';
    appendPadded (out, time.millisecond, 3);

    // A zero offset is always written "Z", never "+00:00".
    if (time.utcOffsetSeconds == 0)
    {
        out += 'Z';
    }
    else
    {
        // Sign from the whole offset, so that -00:30 keeps its minus.
        const auto offsetMinutes = std::abs (time.utcOffsetSeconds) / 60;
        // The offset is truncated to whole minutes: -19800 s gives 330 minutes, written "-05:30".
        out += time.utcOffsetSeconds < 0 ? '-' : '+';
        appendPadded (out, offsetMinutes / 60, 2);
        out += ':';
        appendPadded (out, offsetMinutes % 60, 2);
    }

    return out;
}
} // namespace kestrova::common
