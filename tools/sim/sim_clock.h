#pragma once

// Local wall-clock moments for the stand-in service: the register works in local
// time, date-times are days since 1899-12-30 00:00 (time of day as the fraction)
// and factory numbers count milliseconds since 2021-01-01 00:00 local.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace fiscora::sim {

using Clock = std::function<std::chrono::system_clock::time_point()>;

struct LocalTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, ms = 0;
};

LocalTime ToLocal(std::chrono::system_clock::time_point tp);

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int year, int month, int day);

// Milliseconds since 1970-01-01 00:00 of the same wall-clock reading (no zone).
int64_t WallMilliseconds(const LocalTime& t);

// Days since 1899-12-30 00:00, the time of day as the fraction.
double ToDays(const LocalTime& t);
LocalTime FromDays(double days);

// "2024-08-01T12:34:56.789"
std::string FormatDateTime(const LocalTime& t);
// "20240801T123456", as used in receipt-check addresses.
std::string FormatCompact(const LocalTime& t);

// Milliseconds from 2021-01-01 00:00 local to `t`.
int64_t MillisecondsSince2021(const LocalTime& t);

}  // namespace fiscora::sim
