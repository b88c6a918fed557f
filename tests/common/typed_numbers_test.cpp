/*
 * Checks the parsers for numbers typed into fields. ReadTypedNumber takes only digits with at most
 * one point and at least one digit, and AmountOf turns a refused text into 0. A register id must
 * be a plain decimal number that fits in 32 bits: RegisterIdOf gives 0 for anything else, and
 * ReadRegisterId returns no value for such text while an empty field gives 0, as "0" does.
 */
#include "common/typed_numbers.h"

#include <gtest/gtest.h>

namespace fiscora {
namespace {

TEST(TypedNumbers, OnlyDigitsWithOnePointConvert) {
  EXPECT_EQ(ReadTypedNumber("12.5"), 12.5);
  EXPECT_EQ(ReadTypedNumber("12."), 12.0);
  EXPECT_EQ(ReadTypedNumber(".5"), 0.5);
  EXPECT_EQ(ReadTypedNumber("007"), 7.0);
  // Signs, leading spaces, exponents, a comma and inf or nan are all refused.
  for (const char* text : {"", ".", "1.2.3", "12,5", "1e5", "12a", " 5", "-5", "+5", "inf", "nan"})
    EXPECT_FALSE(ReadTypedNumber(text).has_value()) << text;
  EXPECT_EQ(AmountOf("150.5"), 150.5);
  EXPECT_EQ(AmountOf("abc"), 0.0);
}

TEST(TypedNumbers, ARegisterIdIsADecimalNumberThatFits) {
  EXPECT_EQ(RegisterIdOf("100101"), 100101u);
  // 4294967295 is the largest uint32_t value; one more must give 0 rather than wrap around.
  EXPECT_EQ(RegisterIdOf("4294967295"), 4294967295u);
  for (const char* text : {"", "4294967296", "12a", "-1", "+1", " 1"})
    EXPECT_EQ(RegisterIdOf(text), 0u) << text;
}

TEST(TypedNumbers, ARegisterIdTheServiceCannotTakeIsToldApartFromAnEmptyField) {
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"", 0u},
      {"0", 0u},
      {"007", 7u},
      {"100101", 100101u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"12a", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(ReadRegisterId(text), id) << text;
}

}  // namespace
}  // namespace fiscora
