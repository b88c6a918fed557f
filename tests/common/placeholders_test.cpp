/*
 * Checks FillPlaceholders, which fills %d, %s and %f fields in order. It applies widths,
 * precisions and left alignment measured in characters, and converts whatever kind of value each
 * field receives. Fields with no value left are kept or dropped as TMissingValue says, and any
 * other directive stays as written.
 */
#include "common/placeholders.h"

#include <gtest/gtest.h>

#include <clocale>

namespace fiscora {
namespace {

using V = std::vector<TPlaceholderValue>;

TEST(FillPlaceholders, FillsInOrderWithWidthsPrecisionsAndKinds) {
  struct Case {
    const char* pattern;
    V values;
    TMissingValue missing;
    std::string expected;
  };
  // In the fifth case %.1f of 2.25 gives 2.2, %5s pads ab with three spaces, %-3d pads 1 on the
  // right, and %f of the integer 7 gives 7.00.
  const Case cases[] = {
      {"Ошибка [%d] %s",
       {std::string("404"), std::string("\r\nNot Found")},
       TMissingValue::Keep,
       "Ошибка [404] \r\nNot Found"},
      {"%s: %d", {std::string("MAC 00:11"), int64_t{-42}}, TMissingValue::Keep, "MAC 00:11: -42"},
      {"%d bytes of %s", {2.6, 1.5}, TMissingValue::Keep, "3 bytes of 1.5"},
      {"100%% of %s", {std::string("band")}, TMissingValue::Keep, "100% of band"},
      {"%.1f mm|%5s|%-3d|%f",
       {2.25, std::string("ab"), int64_t{1}, int64_t{7}},
       TMissingValue::Keep,
       "2.2 mm|   ab|1  |7.00"},
      // Widths and precisions count characters, not bytes.
      {"[%6s][%.3s]",
       {std::string("Касса"), std::string("Сату")},
       TMissingValue::Keep,
       "[ Касса][Сат]"},
      // No value left: kept as written, or dropped (on documents).
      {"%s and %5s %d", {std::string("one")}, TMissingValue::Keep, "one and %5s %d"},
      {"%s and %5s %d", {std::string("one")}, TMissingValue::Drop, "one and  "},
      // Anything else after "%" stays as written.
      {"%q %s ends with %", {std::string("x")}, TMissingValue::Drop, "%q x ends with %"},
      {"%s", {1e20}, TMissingValue::Keep, "1e+20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillPlaceholders(c.pattern, c.values, c.missing), c.expected) << c.pattern;
  // Texts only, as messages and document lines give them.
  EXPECT_EQ(FillPlaceholders("Продаж: %d", std::vector<std::string>{"3"}, TMissingValue::Drop),
            "Продаж: 3");
}

TEST(FillPlaceholders, NumbersKeepThePointUnderACommaLocale) {
  // Copied, since the pointer setlocale returns may be overwritten by the next call. The locale is
  // restored before the assertion so a failure cannot leave the comma locale in place.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "no ru_RU locale";
  const std::string filled =
      FillPlaceholders("%.2f %s %d", V{1234.5, 0.25, 2.5}, TMissingValue::Keep);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(filled, "1234.50 0.25 2");
}

}  // namespace
}  // namespace fiscora
