/*
 * Converts between system time, local wall-clock readings and day counts. ToLocal splits a time
 * point into local fields, and DaysFromCivil and CivilFromDays map dates to and from days since
 * 1970-01-01. ToDays and FromDays shift that count to days since 1899-12-30. The zone-free
 * WallMilliseconds underlies ToDays and the 2021 count.
 */
#include "sim_clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace fiscora::sim {

LocalTime ToLocal(std::chrono::system_clock::time_point tp) {
  using namespace std::chrono;
  const auto ms_total = duration_cast<milliseconds>(tp.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms_total / 1000);
  int ms = static_cast<int>(ms_total % 1000);
  // Integer division truncates toward zero, so a moment before 1970 borrows a second: a total of
  // -1 ms becomes secs -1 and ms 999.
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  std::tm tm{};
  localtime_r(&secs, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     ms};
}

int64_t DaysFromCivil(int year, int month, int day) {
  // Counting years from March puts the leap day at the end of the year. 400 years hold 146097
  // days, so `era` and `yoe` split the date into whole cycles and a year within one, floored for
  // negative years.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t WallMilliseconds(const LocalTime& t) {
  const int64_t day_ms =
      ((static_cast<int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.ms;
  return DaysFromCivil(t.year, t.month, t.day) * 86400000 + day_ms;
}

namespace {
const int64_t kEpoch1899 = DaysFromCivil(1899, 12, 30);

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}
}  // namespace

double ToDays(const LocalTime& t) {
  // Example: 1899-12-31 12:00 gives 1.5.
  const int64_t ms = WallMilliseconds(t) - kEpoch1899 * 86400000;
  return static_cast<double>(ms) / 86400000.0;
}

LocalTime FromDays(double days) {
  const int64_t ms = static_cast<int64_t>(std::llround(days * 86400000.0)) + kEpoch1899 * 86400000;
  int64_t d = ms / 86400000;
  int64_t rest = ms % 86400000;
  // The count is rounded to whole milliseconds first. A negative remainder then borrows a day so
  // the time of day stays in range: days of -0.25 leave a remainder of -21600000, which becomes
  // 64800000, 18:00 on 1899-12-29.
  if (rest < 0) {
    rest += 86400000;
    --d;
  }
  LocalTime t;
  CivilFromDays(d, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.ms = static_cast<int>(rest % 1000);
  return t;
}

std::string FormatDateTime(const LocalTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.ms);
  return buf;
}

std::string FormatCompact(const LocalTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

int64_t MillisecondsSince2021(const LocalTime& t) {
  return WallMilliseconds(t) - DaysFromCivil(2021, 1, 1) * 86400000;
}

}  // namespace fiscora::sim
