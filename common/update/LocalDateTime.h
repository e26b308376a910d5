#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::common
{
// A wall-clock instant in local time as integer fields, so that formatting it depends neither on
// the host's locale nor on floating-point printing.
struct LocalDateTime
{
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int utcOffsetSeconds = 0; // local time minus UTC
};

LocalDateTime currentLocalDateTime();

// "YYYY-MM-DD".
juce::String formatCalendarDay (const LocalDateTime& time);

// ISO 8601 with separators and milliseconds: "YYYY-MM-DDThh:mm:ss.sss" followed by "Z" at UTC or
// by the offset "+hh:mm" / "-hh:mm".
juce::String formatIso8601 (const LocalDateTime& time);
} // namespace kestrova::common
