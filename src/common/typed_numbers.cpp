#include "common/typed_numbers.h"

#include <charconv>
#include <cmath>

namespace fiscora {

std::optional<double> ReadTypedNumber(std::string_view text) {
  // Digits with at most one point: from_chars alone would also take a sign.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos)
    return std::nullopt;
  double value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, std::chars_format::fixed);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

double AmountOf(std::string_view text) {
  return ReadTypedNumber(text).value_or(0.0);
}

std::optional<uint32_t> ReadRegisterId(std::string_view text) {
  if (text.empty()) return 0u;
  // Digits only: from_chars alone would also take a leading minus sign.
  if (text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  uint32_t value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, 10);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

uint32_t RegisterIdOf(std::string_view text) {
  return ReadRegisterId(text).value_or(0);
}

}  // namespace fiscora
