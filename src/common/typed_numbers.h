#pragma once

// Numbers typed by the user into the pages' fields: decimal digits, with a point
// as the decimal separator. No sign, exponent, "inf" or "nan" is taken.

#include <cstdint>
#include <optional>
#include <string_view>

namespace fiscora {

// An amount as typed: digits with at most one point ("150", "150.5", ".5",
// "150."); nothing when the text is not such a number (an empty text included).
std::optional<double> ReadTypedNumber(std::string_view text);

// The same, 0 when the text does not convert.
double AmountOf(std::string_view text);

// A register id as typed: a decimal number that fits a register id; 0 for an
// empty text, a text that is not a number or one too large.
uint32_t RegisterIdOf(std::string_view text);

// A register id (or another whole number of the service, such as a register's
// token) as typed, for a request that must not send what was not typed: 0 for an
// empty field, the number when the text is decimal digits that fit 32 bits;
// nothing when the service cannot take it (above 4294967295, or not digits).
std::optional<uint32_t> ReadRegisterId(std::string_view text);

}  // namespace fiscora
