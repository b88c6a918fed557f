/*
 * Converts between calendar parts and DateTime values, which count days from 1899-12-30, with the
 * time of day as a fraction that always counts forwards from that day's midnight, even for
 * negative days. Decode and TryEncodeDateTime are the two directions, and the std::chrono calendar
 * does the day arithmetic against the Unix epoch. Local/UTC shifts go through the C time functions
 * (mktime, localtime_r, gmtime_r) using Unix seconds. A fixed-width writer gives the JSON text,
 * and a small hand-written parser recognises date, time and date-time strings, converting any "Z"
 * or offset to local time.
 */
#include "model/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace fiscora {
namespace {

// Days here are always 86,400,000 ms long; daylight saving is dealt with only in the local/UTC
// conversions.
constexpr double kMsPerDay = 86400000.0;
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kUnixEpochDays = 25569;
// Day counts of 0001-01-01 and of the day after 9999-12-31.
constexpr double kFirstDay = -693593;
// The range test in IsValidDateTime keeps values below this bound, and it is exclusive.
constexpr double kEndDay = 2958466;

namespace chr = std::chrono;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int y, int m, int d) {
  const chr::year_month_day ymd{chr::year{y}, chr::month{static_cast<unsigned>(m)},
                                chr::day{static_cast<unsigned>(d)}};
  return chr::sys_days{ymd}.time_since_epoch().count();
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  const chr::year_month_day ymd{chr::sys_days{chr::days{z}}};
  y = static_cast<int>(ymd.year());
  m = static_cast<int>(static_cast<unsigned>(ymd.month()));
  d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

struct Parts {
  int year, month, day, hour, minute, second, ms;
};

Parts Decode(DateTime v) {
  // Before 1899-12-30 the fraction still counts forwards from midnight of the
  // (negative) day: -1.25 is 1899-12-29 06:00. A time of day that rounds up to
  // midnight is the start of the next day, whatever the sign: -1.9999999999
  // (1899-12-29 23:59:59.99999) is 1899-12-30 00:00.
  double whole = std::trunc(v.value);
  // The fraction is the distance from the truncated day whatever the sign, so -1.25 gives whole -1
  // and 0.25 * kMsPerDay = 21,600,000 ms, which is 06:00.
  int64_t ms_of_day = std::llround(std::fabs(v.value - whole) * kMsPerDay);
  int64_t days = static_cast<int64_t>(whole);
  if (ms_of_day >= static_cast<int64_t>(kMsPerDay)) {
    ms_of_day -= static_cast<int64_t>(kMsPerDay);
    days += 1;
  }
  Parts p{};
  // Day 0 minus 25569 is -25569 days from 1970-01-01, that is, 1899-12-30.
  CivilFromDays(days - kUnixEpochDays, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms_of_day / 3600000);
  p.minute = static_cast<int>(ms_of_day / 60000 % 60);
  p.second = static_cast<int>(ms_of_day / 1000 % 60);
  p.ms = static_cast<int>(ms_of_day % 1000);
  return p;
}

// Seconds since the Unix epoch of the parts read as UTC, plus their milliseconds.
int64_t UnixSeconds(const Parts& p) {
  return DaysFromCivil(p.year, p.month, p.day) * 86400 + int64_t{p.hour} * 3600 +
         int64_t{p.minute} * 60 + p.second;
}

// The moment `seconds` (+ `ms`) after the Unix epoch as local time or UTC; false
// when that falls outside years 1..9999.
bool FromUnix(int64_t seconds, int ms, bool to_local, DateTime& out) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  // A null result means the C library could not represent the moment; the caller then keeps its
  // fallback value.
  if (to_local ? localtime_r(&t, &tm) == nullptr : gmtime_r(&t, &tm) == nullptr) return false;
  return TryEncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                           tm.tm_sec, ms, out);
}

Parts ToUtcParts(DateTime local) {
  const Parts p = Decode(local);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // With tm_isdst -1, mktime decides daylight saving itself for the local wall-clock time.
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  std::tm utc{};
  gmtime_r(&t, &utc);
  // Milliseconds are carried over from the local parts, because the shift through time_t works in
  // whole seconds.
  const Parts u{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min,         utc.tm_sec,     p.ms};
  // The first and last hours of the calendar cannot always be shifted.
  if (u.year < 1) return Parts{1, 1, 1, 0, 0, 0, 0};
  if (u.year > 9999) return Parts{9999, 12, 31, 23, 59, 59, 999};
  return u;
}

// Only the last two decimal digits of v are written, so the caller's values must already be in
// range: 2024 goes through Append4 as Append2(20) and Append2(24).
void Append2(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}
void Append3(std::string& out, int v) {
  out += static_cast<char>('0' + v / 100 % 10);
  Append2(out, v % 100);
}
void Append4(std::string& out, int v) {
  Append2(out, v / 100);
  Append2(out, v % 100);
}

// yyyy-mm-dd
void AppendDatePart(std::string& out, const Parts& p) {
  Append4(out, p.year);
  out += '-';
  Append2(out, p.month);
  out += '-';
  Append2(out, p.day);
}

// hh:mm:ss.zzz
void AppendTimePart(std::string& out, const Parts& p) {
  Append2(out, p.hour);
  out += ':';
  Append2(out, p.minute);
  out += ':';
  Append2(out, p.second);
  out += '.';
  Append3(out, p.ms);
}

void AppendParts(std::string& out, const Parts& p) {
  AppendDatePart(out, p);
  out += 'T';
  AppendTimePart(out, p);
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads `n` digits at `pos`.
bool Digits(std::string_view s, std::size_t pos, int n, int& value) {
  // The length is checked before any character is read, so a short string fails instead of reading
  // past its end.
  if (pos + static_cast<std::size_t>(n) > s.size()) return false;
  value = 0;
  for (int i = 0; i < n; ++i) {
    const char c = s[pos + static_cast<std::size_t>(i)];
    if (!IsAsciiDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// hh:mm:ss, then optional "Z", fraction (+ "Z" after a date), offset.
bool ParseTimePart(std::string_view s, std::size_t pos, bool after_date, int& h, int& mi, int& sec,
                   int& ms, bool& zulu, bool& has_offset, int& offset_minutes) {
  // Each separator index is checked against the size before it is read; after a successful match,
  // pos points just past the seconds.
  if (!Digits(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' ||
      !Digits(s, pos + 3, 2, mi) || pos + 5 >= s.size() || s[pos + 5] != ':' ||
      !Digits(s, pos + 6, 2, sec)) {
    return false;
  }
  pos += 8;
  ms = 0;
  zulu = false;
  has_offset = false;
  offset_minutes = 0;
  if (pos < s.size() && s[pos] == 'Z') {
    zulu = true;
    ++pos;
  }
  // One to three digits are read as a count of milliseconds, so ".5" gives 5 ms and ".500" gives
  // 500. A fourth digit stops the loop and then fails the end-of-string test.
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int n = 0;
    while (n < 3 && pos < s.size() && IsAsciiDigit(s[pos])) {
      ms = ms * 10 + (s[pos] - '0');
      ++pos;
      ++n;
    }
    if (n == 0) return false;
    // Only after a date may "Z" follow the fraction; a time of day accepts "Z" only before it.
    if (after_date && pos < s.size() && s[pos] == 'Z') {
      zulu = true;
      ++pos;
    }
  }
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const int sign = s[pos] == '-' ? -1 : 1;
    int oh = 0, om = 0;
    if (!Digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !Digits(s, pos + 4, 2, om)) {
      return false;
    }
    // Offsets up to ±23:59 are accepted; "+05:00" gives 300 minutes and "-05:00" gives -300.
    if (oh > 23 || om > 59) return false;
    has_offset = true;
    offset_minutes = sign * (oh * 60 + om);
    pos += 6;
  }
  // Anything left over, such as a second "Z" or trailing text, rejects the whole string.
  return pos == s.size();
}

}  // namespace

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms,
                       DateTime& out) {
  // Fields are range-checked one by one before the calendar check below, so chrono never sees a
  // month of 0 or 13.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999) {
    return false;
  }
  const chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                chr::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return false;  // February 30, April 31, February 29 of a common year
  const double days =
      static_cast<double>(chr::sys_days{ymd}.time_since_epoch().count() + kUnixEpochDays);
  const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / kMsPerDay;
  // Negative days subtract the fraction, so that Decode reads it forwards: day -1 at 06:00 becomes
  // -1.25.
  out.value = days < 0 ? days - time : days + time;
  return true;
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  DateTime out;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, ms, out)) {
    // The message lists the fields exactly as they were passed, including those out of range.
    throw json::ConversionError("Invalid date-time: " + std::to_string(year) + "-" +
                                std::to_string(month) + "-" + std::to_string(day) + " " +
                                std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                                std::to_string(second) + "." + std::to_string(ms));
  }
  return out;
}

bool IsValidDateTime(DateTime value) {
  // A negative day's fraction counts forwards, so all of (kFirstDay - 1, kFirstDay]
  // still lies on 0001-01-01. The comparisons are false for NaN.
  if (!(value.value > kFirstDay - 1 && value.value < kEndDay)) return false;
  const Parts p = Decode(value);  // rounding to the millisecond may reach the next day
  return p.year >= 1 && p.year <= 9999;
}

void DecodeDateTime(DateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& ms) {
  const Parts p = Decode(value);
  year = p.year;
  month = p.month;
  day = p.day;
  hour = p.hour;
  minute = p.minute;
  second = p.second;
  ms = p.ms;
}

DateTime LocalToUtc(DateTime local) {
  const Parts u = ToUtcParts(local);
  DateTime out;
  if (!TryEncodeDateTime(u.year, u.month, u.day, u.hour, u.minute, u.second, u.ms, out)) {
    // When the shifted parts cannot be encoded, the local value comes back unchanged.
    return local;
  }
  return out;
}

DateTime UtcToLocal(DateTime utc) {
  const Parts p = Decode(utc);
  DateTime out;
  // The parts are read as UTC wall-clock time, turned into Unix seconds and then into local time;
  // on failure, the input is returned unchanged.
  return FromUnix(UnixSeconds(p), p.ms, true, out) ? out : utc;
}

DateTime LocalDateTimeOf(std::chrono::system_clock::time_point moment) {
  // The floor keeps the millisecond remainder in 0..999 even for moments before 1970.
  const auto since_epoch = chr::floor<chr::milliseconds>(moment.time_since_epoch());
  const auto seconds = chr::floor<chr::seconds>(since_epoch);
  DateTime out;
  FromUnix(seconds.count(), static_cast<int>((since_epoch - seconds).count()), true, out);
  return out;
}

DateTime NowLocal() {
  return LocalDateTimeOf(chr::system_clock::now());
}

void AppendJsonDateTime(std::string& out, DateTime value, bool utc) {
  if (!IsValidDateTime(value)) {
    char buf[40];
    // With %.17g the double is printed with enough digits to tell it apart from its neighbours.
    std::snprintf(buf, sizeof buf, "%.17g", value.value);
    throw json::ConversionError(std::string("Cannot write date-time ") + buf +
                                ": outside the calendar (years 1 to 9999)");
  }
  // With utc, the value is shifted from local time before it is written; otherwise its own parts
  // are written.
  const Parts p = utc ? ToUtcParts(value) : Decode(value);
  AppendParts(out, p);
  if (utc) out += 'Z';
}

std::string FormatJsonDateTime(DateTime value, bool utc) {
  std::string out;
  out.reserve(24);
  AppendJsonDateTime(out, value, utc);
  return out;
}

RecognizedDate RecognizeDate(std::string_view text) {
  RecognizedDate none;
  // The 5-to-25 length limit applies before the spaces are trimmed; after trimming, at least eight
  // characters are needed, and the first two must be digits.
  if (text.size() < 5 || text.size() > 25) return none;
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.size() < 8 || !IsAsciiDigit(s[0]) || !IsAsciiDigit(s[1])) return none;

  // A time of day keeps these defaults, so its value is a fraction of day 0.
  int year = 1899, month = 12, day = 30, h = 0, mi = 0, sec = 0, ms = 0, offset = 0;
  bool zulu = false, has_offset = false;
  DateKind kind;
  // A colon at index 2 marks a time of day; anything else must start as yyyy-mm-dd.
  if (s[2] == ':') {
    if (!ParseTimePart(s, 0, false, h, mi, sec, ms, zulu, has_offset, offset)) return none;
    kind = DateKind::Time;
  } else {
    if (!Digits(s, 0, 4, year) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, month) ||
        s[7] != '-' || !Digits(s, 8, 2, day)) {
      return none;
    }
    if (s.size() == 10) {
      kind = DateKind::Date;
    } else {
      if (s[10] != 'T' || !ParseTimePart(s, 11, true, h, mi, sec, ms, zulu, has_offset, offset))
        return none;
      kind = DateKind::DateTime;
    }
  }
  DateTime value;
  if (!TryEncodeDateTime(year, month, day, h, mi, sec, ms, value)) return none;
  if (zulu || has_offset) {
    const Parts p = Decode(value);
    // The wall-clock time read as UTC, minus the offset, is the UTC moment: "12:00:00+02:00" gives
    // 10:00 UTC, which is then turned into local time.
    const int64_t utc_seconds = UnixSeconds(p) - static_cast<int64_t>(offset) * 60;
    // A moment that falls outside the calendar in local time stays a string.
    if (!FromUnix(utc_seconds, p.ms, true, value)) return none;
  }
  return RecognizedDate{kind, value};
}

std::string CanonicalDateText(const RecognizedDate& date) {
  std::string out;
  switch (date.kind) {
    case DateKind::None:
      break;
    case DateKind::Date:
      // Date and Time are printed from their own parts, with no range check; only DateTime goes
      // through AppendJsonDateTime, which can throw.
      AppendDatePart(out, Decode(date.value));
      break;
    case DateKind::Time:
      AppendTimePart(out, Decode(date.value));
      break;
    case DateKind::DateTime:
      AppendJsonDateTime(out, date.value, false);
      break;
  }
  return out;
}

}  // namespace fiscora
