#pragma once

// Filling the printf-like placeholders of messages, document lines and log
// entries: the one filler for every pattern the program fills.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fiscora {

// One value for a placeholder: a text, a whole number or a fractional number.
using TPlaceholderValue = std::variant<std::string, int64_t, double>;

// What FillPlaceholders does with a placeholder that has no value left.
enum class TMissingValue { Keep, Drop };

// Fills the placeholders of `pattern` in order with `values`. A placeholder is
// "%s", "%d" or "%f", optionally with "-" (align left), a width and a precision
// ("%-10s", "%5d", "%.2f"); "%%" is a percent sign and any other "%" stays as
// written. "%s" shows a text as it is and a number in plain form; "%d" a whole
// number (a fractional one rounded); "%f" a number with the precision's digits
// (two without one); numbers always with a point, whatever the locale. A text is
// shown as it is by every kind, cut to the precision by "%s". Widths and
// precisions count characters, not bytes. A placeholder without a value left is
// kept as written or dropped, as `missing` says; the values are never read past,
// so a pattern from a language pack cannot make it fail.
std::string FillPlaceholders(std::string_view pattern, std::span<const TPlaceholderValue> values,
                             TMissingValue missing);
std::string FillPlaceholders(std::string_view pattern, const std::vector<std::string>& texts,
                             TMissingValue missing);

}  // namespace fiscora
