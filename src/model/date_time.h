#pragma once

// Date-time values: days since 1899-12-30 00:00 local time, the time of day as the
// fraction (see DateTime in json_types.h), their JSON text form and the rules by
// which strings in parsed JSON are recognised as dates.

#include <chrono>
#include <string>
#include <string_view>

#include "model/json_types.h"

namespace fiscora {

// Builds a moment from its parts. Throws json::ConversionError for an impossible
// moment (month 13, hour 24, February 30, year outside 1..9999, ...).
DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms);
// The same without throwing: false (and `out` untouched) for an impossible moment.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms,
                       DateTime& out);
// Whether the value names a moment of years 1 to 9999 (after rounding to the
// millisecond); false for NaN, infinities and day counts beyond the calendar.
bool IsValidDateTime(DateTime value);
// Splits a moment into its parts, rounded to the millisecond.
void DecodeDateTime(DateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& ms);

// Conversion between local time and UTC through the system time zone (TZ is
// respected, daylight saving included).
DateTime LocalToUtc(DateTime local);
DateTime UtcToLocal(DateTime utc);
// The local date-time of a moment of the system clock (to the millisecond), and
// of the present moment.
DateTime LocalDateTimeOf(std::chrono::system_clock::time_point moment);
DateTime NowLocal();

// "2024-08-01T12:34:56.789" (23 characters). With `utc` the value is taken as
// local time, converted to UTC and written with a trailing "Z" (24 characters).
// Throws json::ConversionError for a value outside the calendar (see
// IsValidDateTime), which has no such form.
std::string FormatJsonDateTime(DateTime value, bool utc);
void AppendJsonDateTime(std::string& out, DateTime value, bool utc);

enum class DateKind { None, Date, Time, DateTime };

struct RecognizedDate {
  DateKind kind = DateKind::None;
  DateTime value;  // local time
};

// Recognises a date ("2024-08-01"), a date-time ("2024-08-01T12:00:00", optionally
// "Z", a fraction of 1 to 3 digits counted as milliseconds, an offset "+05:00") or
// a time of day ("12:30:00", same options). The string must be 5 to 25 characters
// long; leading and trailing spaces are ignored. "Z" and offsets are converted to
// local time. Impossible dates and times are not recognised.
RecognizedDate RecognizeDate(std::string_view text);
inline bool IsDateText(std::string_view text) {
  return RecognizeDate(text).kind != DateKind::None;
}

// The canonical text of a recognised value: "yyyy-mm-dd" for a date, "hh:mm:ss.zzz"
// for a time, the 23-character local form for a date-time.
std::string CanonicalDateText(const RecognizedDate& date);

}  // namespace fiscora
