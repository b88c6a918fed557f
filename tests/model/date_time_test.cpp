/*
 * Tests the day-number form of DateTime: encoding and decoding calendar fields, refusing
 * impossible moments, formatting JSON text in local or UTC mode, converting between UTC and local
 * time, and recognising date strings. Every expectation that depends on a zone sets it first
 * through ScopedTimeZone, so the expected texts hold for the offsets of that zone. RecognizeDate
 * and CanonicalDateText are checked together, because the canonical text is the only visible form
 * of what was recognised.
 */
#include "model/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/scoped_time_zone.h"

namespace fiscora {
namespace {

using test::ScopedTimeZone;

// Day numbers count from 1899-12-30 as 0, so 1900-01-01, two days later, is 2.0. The time of day
// is the fraction, so 18:00 adds 18/24 = 0.75 to give 45505.75. Before the epoch the fraction is
// added away from zero: 06:00 on day -1 is -1.25, not -0.75.
TEST(DateTimeTest, EncodesDaysSince1899AndRoundTrips) {
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0).value, 0.0);
  EXPECT_EQ(EncodeDateTime(1900, 1, 1, 0, 0, 0, 0).value, 2.0);
  EXPECT_EQ(EncodeDateTime(2024, 8, 1, 0, 0, 0, 0).value, 45505.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 8, 1, 18, 0, 0, 0).value, 45505.75);
  // Before the epoch the time of day still counts forwards from midnight.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).value, -1.25);

  // Each case must survive encode then decode with all seven fields intact: a leap day's last
  // millisecond, the calendar's first and last moments, one millisecond past 06:00 before the
  // epoch, and a moment just after February.
  struct Case {
    int y, mo, d, h, mi, s, ms;
  };
  for (const Case& c : {Case{2024, 2, 29, 23, 59, 59, 999}, Case{1, 1, 1, 0, 0, 0, 0},
                        Case{9999, 12, 31, 23, 59, 59, 999}, Case{1899, 12, 29, 6, 0, 0, 1},
                        Case{2000, 3, 1, 12, 30, 15, 5}}) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::tie(y, mo, d, h, mi, s, ms), std::tie(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms))
        << c.y << "-" << c.mo << "-" << c.d;
  }
}

// Each case breaks exactly one rule: month 13 or 0, 29 February in a non-leap year, 31 April, hour
// 24, minute or second 60, 1000 ms, year 0, or day 0.
TEST(DateTimeTest, ImpossibleMomentsAreRefused) {
  struct Case {
    int y, mo, d, h, mi, s, ms;
  };
  for (const Case& c :
       {Case{2024, 13, 1, 0, 0, 0, 0}, Case{2023, 2, 29, 0, 0, 0, 0}, Case{2024, 4, 31, 0, 0, 0, 0},
        Case{2024, 1, 1, 24, 0, 0, 0}, Case{2024, 1, 1, 0, 60, 0, 0}, Case{2024, 1, 1, 0, 0, 60, 0},
        Case{2024, 1, 1, 0, 0, 0, 1000}, Case{0, 1, 1, 0, 0, 0, 0}, Case{2024, 0, 1, 0, 0, 0, 0},
        Case{2024, 1, 0, 0, 0, 0, 0}}) {
    // The sentinel 42 shows that a failed TryEncodeDateTime leaves its output untouched, while
    // EncodeDateTime throws for the same fields.
    DateTime out{42};
    EXPECT_FALSE(TryEncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms, out));
    EXPECT_EQ(out.value, 42);
    EXPECT_THROW(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), json::ConversionError);
  }
}

// The second argument of FormatJsonDateTime selects UTC mode, which appends Z after shifting by
// the zone's offset; local mode writes the stored fields as they are.
TEST(DateTimeTest, JsonFormInLocalAndUtcModes) {
  EXPECT_EQ(FormatJsonDateTime(DateTime{}, false), "1899-12-30T00:00:00.000");
  const DateTime v = EncodeDateTime(2024, 8, 1, 12, 34, 56, 789);
  EXPECT_EQ(FormatJsonDateTime(v, false), "2024-08-01T12:34:56.789");
  // Decoding rounds to the millisecond; a time of day that rounds up to midnight
  // is the next day's start, before 1899-12-30 as after it.
  const struct {
    double days;
    const char* text;
  } decoded[] = {
      {-693593.999, "0001-01-01T23:58:33.600"},     {-693593.9999999999, "0001-01-02T00:00:00.000"},
      {-1.9999999999, "1899-12-30T00:00:00.000"},   {-2.5, "1899-12-28T12:00:00.000"},
      {-0.9999999999, "1899-12-31T00:00:00.000"},   {1.9999999999, "1900-01-01T00:00:00.000"},
      {45505.999999999, "2024-08-02T00:00:00.000"},
  };
  // Worked example for the first row: day -693593 is 0001-01-01, and .999 of 86,400,000 ms stops
  // 86,400 ms short of midnight, giving 23:58:33.600. At -2.5, day -2 is 1899-12-28, and the half
  // day counts forwards to 12:00.
  for (const auto& c : decoded) {
    EXPECT_TRUE(IsValidDateTime(DateTime{c.days})) << c.days;
    EXPECT_EQ(FormatJsonDateTime(DateTime{c.days}, false), c.text) << c.days;
  }
  // These values are refused in both modes. -693594 is the day before 0001-01-01, and 2958466 is
  // the day after 9999-12-31. 2958465.9999999999 rounds to the midnight after the last day. 1e20
  // and NaN have no calendar date.
  for (double days : {-693594.0, 2958466.0, 2958465.9999999999, 1e20, -1e20,
                      std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(FormatJsonDateTime(DateTime{days}, false), json::ConversionError) << days;
    EXPECT_THROW(FormatJsonDateTime(DateTime{days}, true), json::ConversionError) << days;
  }
  {
    // Berlin is UTC+2 in August and UTC+1 in January, so 12:34 local becomes 10:34Z, and 00:30 on
    // 15 January becomes 23:30Z on the 14th.
    ScopedTimeZone tz("Europe/Berlin");
    EXPECT_EQ(FormatJsonDateTime(v, true), "2024-08-01T10:34:56.789Z");  // summer time
    EXPECT_EQ(FormatJsonDateTime(EncodeDateTime(2024, 1, 15, 0, 30, 0, 0), true),
              "2024-01-14T23:30:00.000Z");  // winter time, crosses midnight
  }
  {
    // Tokyo is UTC+9 all year, so 12:34:56.789 local is 03:34:56.789Z on the same day.
    ScopedTimeZone tz("Asia/Tokyo");
    EXPECT_EQ(FormatJsonDateTime(v, true), "2024-08-01T03:34:56.789Z");
  }
}

// Each conversion uses the offset valid at that moment: +2 for the July instant and +1 for the
// December one. LocalToUtc undoes UtcToLocal exactly in summer.
TEST(DateTimeTest, LocalUtcConversionFollowsDaylightSaving) {
  ScopedTimeZone tz("Europe/Berlin");
  const DateTime summer_utc = EncodeDateTime(2024, 7, 1, 12, 0, 0, 0);
  const DateTime winter_utc = EncodeDateTime(2024, 12, 1, 12, 0, 0, 0);
  EXPECT_EQ(FormatJsonDateTime(UtcToLocal(summer_utc), false), "2024-07-01T14:00:00.000");
  EXPECT_EQ(FormatJsonDateTime(UtcToLocal(winter_utc), false), "2024-12-01T13:00:00.000");
  EXPECT_EQ(FormatJsonDateTime(LocalToUtc(UtcToLocal(summer_utc)), false),
            "2024-07-01T12:00:00.000");
  // The moment keeps its milliseconds through both conversions.
  const DateTime ms = EncodeDateTime(2024, 3, 31, 0, 59, 59, 999);
  // Across the spring switch, 00:59:59.999 UTC still uses +1 and gives 01:59:59.999. One
  // millisecond later, +2 applies and gives 03:00. No input maps to a 02:xx local time.
  EXPECT_EQ(FormatJsonDateTime(UtcToLocal(ms), false), "2024-03-31T01:59:59.999");
  EXPECT_EQ(FormatJsonDateTime(UtcToLocal(EncodeDateTime(2024, 3, 31, 1, 0, 0, 0)), false),
            "2024-03-31T03:00:00.000");
}

// LocalDateTimeOf turns a system_clock instant into a local DateTime. With Tokyo's +9,
// 20:30:00.250 UTC becomes 05:30:00.250 on the next day.
TEST(DateTimeTest, ClockMomentsBecomeLocalDateTimes) {
  using namespace std::chrono;
  ScopedTimeZone tz("Asia/Tokyo");
  const struct {
    system_clock::time_point moment;
    const char* local;
  } cases[] = {
      {sys_days{2024y / 8 / 1} + 20h + 30min + 250ms, "2024-08-02T05:30:00.250"},
      // Before 1970 the milliseconds still count forwards within the second.
      {sys_days{1969y / 12 / 31} + 14h + 59min + 59s + 999ms, "1969-12-31T23:59:59.999"},
      {sys_days{1899y / 12 / 29} + 15h, "1899-12-30T00:00:00.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatJsonDateTime(LocalDateTimeOf(c.moment), false), c.local);
  }
  // The present moment lies between two readings of the clock taken around it.
  const DateTime before = LocalDateTimeOf(system_clock::now());
  const DateTime now = NowLocal();
  const DateTime after = LocalDateTimeOf(system_clock::now());
  EXPECT_LE(before.value, now.value);
  EXPECT_LE(now.value, after.value);
}

// One expected outcome of RecognizeDate together with the CanonicalDateText of its result.
struct RecognitionCase {
  const char* text;
  DateKind kind;
  const char* canonical;  // empty when not recognised
};

// Digits after the point are a millisecond count, not a decimal fraction, so .5 gives 005. Z and
// ±hh:mm offsets are converted to Berlin local time: 12:00+05:00 is 07:00 UTC, which is 09:00 with
// the summer +2. 01:30-01:30 is 03:00 UTC, which is 05:00.
TEST(DateTimeTest, RecognisesTheThreeFormsInBerlin) {
  ScopedTimeZone tz("Europe/Berlin");
  const RecognitionCase cases[] = {
      {"2024-08-01", DateKind::Date, "2024-08-01"},
      {"  2024-08-01 ", DateKind::Date, "2024-08-01"},
      {"2024-08-01T12:00:00", DateKind::DateTime, "2024-08-01T12:00:00.000"},
      {"2024-08-01T12:00:00.5", DateKind::DateTime, "2024-08-01T12:00:00.005"},
      {"2024-08-01T12:00:00.50", DateKind::DateTime, "2024-08-01T12:00:00.050"},
      {"2024-08-01T12:00:00.500", DateKind::DateTime, "2024-08-01T12:00:00.500"},
      {"2024-08-01T12:00:00Z", DateKind::DateTime, "2024-08-01T14:00:00.000"},
      {"2024-01-01T12:00:00Z", DateKind::DateTime, "2024-01-01T13:00:00.000"},
      {"2024-08-01T12:00:00.123Z", DateKind::DateTime, "2024-08-01T14:00:00.123"},
      {"2024-08-01T12:00:00Z.1", DateKind::DateTime, "2024-08-01T14:00:00.001"},
      {"2024-08-01T12:00:00+05:00", DateKind::DateTime, "2024-08-01T09:00:00.000"},
      {"2024-08-01T01:30:00-01:30", DateKind::DateTime, "2024-08-01T05:00:00.000"},
      {"2024-08-01T12:00:00.1+05:00", DateKind::None, ""},  // 27 characters
      {"12:30:00", DateKind::Time, "12:30:00.000"},
      {"12:30:00.25", DateKind::Time, "12:30:00.025"},
      {"23:59:59", DateKind::Time, "23:59:59.000"},
      // Stays a string: impossible values, other shapes, too long.
      {"2024-13-01", DateKind::None, ""},
      {"2023-02-29", DateKind::None, ""},
      {"2024-08-01T24:00:00", DateKind::None, ""},
      {"2024-08-01T12:60:00", DateKind::None, ""},
      {"24:00:00", DateKind::None, ""},
      {"2024-08-01t12:00:00", DateKind::None, ""},
      {"2024-08-01 12:00:00", DateKind::None, ""},
      {"2024-8-1", DateKind::None, ""},
      {"2024-08-01T12:00", DateKind::None, ""},
      {"2024-08-01T12:00:00.", DateKind::None, ""},
      {"2024-08-01T12:00:00.1234", DateKind::None, ""},
      {"2024-08-01T12:00:00.123+05:00", DateKind::None, ""},  // 29 characters
      {"2024-08-01T12:00:00+0500", DateKind::None, ""},
      {"12:30:00Z.5Z", DateKind::None, ""},
      {"tomorrow", DateKind::None, ""},
      {"", DateKind::None, ""},
      {"1234", DateKind::None, ""},
      {"12345678", DateKind::None, ""},
  };
  // Unrecognised strings must also give an empty canonical text, so CanonicalDateText depends on
  // the kind as well as the value.
  for (const auto& c : cases) {
    const RecognizedDate r = RecognizeDate(c.text);
    EXPECT_EQ(r.kind, c.kind) << '"' << c.text << '"';
    EXPECT_EQ(CanonicalDateText(r), c.canonical) << '"' << c.text << '"';
  }
}

// A time-only string lands on day 0, so 06:00, a quarter of a day, is exactly 0.25.
TEST(DateTimeTest, TimeOnlyStringsLieOnTheZeroDate) {
  const RecognizedDate r = RecognizeDate("06:00:00");
  ASSERT_EQ(r.kind, DateKind::Time);
  EXPECT_DOUBLE_EQ(r.value.value, 0.25);
}

// With Tokyo's +9, 20:00Z becomes 05:00 on the next day. 9999-12-31T23:00Z would become 08:00 in
// year 10000, so it is not recognised.
TEST(DateTimeTest, UtcStringsDependOnTheZone) {
  {
    ScopedTimeZone tz("Asia/Tokyo");
    EXPECT_EQ(CanonicalDateText(RecognizeDate("2024-08-01T20:00:00Z")), "2024-08-02T05:00:00.000");
    // Moments that leave the calendar when shifted: the string stays a string, and
    // the UTC form stops at the calendar's first moment.
    EXPECT_EQ(RecognizeDate("9999-12-31T23:00:00Z").kind, DateKind::None);
    // Shifting local 0001-01-01 00:00 back by nine hours would fall before year 1, and the UTC
    // form is expected at the calendar's first moment instead.
    EXPECT_EQ(FormatJsonDateTime(EncodeDateTime(1, 1, 1, 0, 0, 0, 0), true),
              "0001-01-01T00:00:00.000Z");
  }
  {
    // In the UTC zone neither Z nor +00:00 shifts the time, so both give the same canonical text.
    ScopedTimeZone tz("UTC");
    EXPECT_EQ(CanonicalDateText(RecognizeDate("2024-08-01T20:00:00Z")), "2024-08-01T20:00:00.000");
    EXPECT_EQ(CanonicalDateText(RecognizeDate("2024-08-01T20:00:00+00:00")),
              "2024-08-01T20:00:00.000");
  }
}

}  // namespace
}  // namespace fiscora
