/*
 * FillPlaceholders copies the pattern in one pass, turns "%%" into "%", and at any other "%" lets
 * ReadPlaceholder parse flag, width, precision and kind. Each parsed placeholder takes the next
 * value: ValueText renders it by kind, a "%s" precision cuts a text, and the width pads it with
 * spaces counted in UTF-8 characters. The vector overload wraps each text as a value.
 */
#include "common/placeholders.h"

#include <charconv>
#include <cmath>

namespace fiscora {

namespace {

// A placeholder as written: flags, width, precision and kind.
struct TPlaceholder {
  bool left = false;
  std::size_t width = 0;
  int precision = -1;  // none
  char kind = 0;
  std::size_t length = 0;  // characters of the pattern it takes, "%" included
};

// Reads the placeholder at pattern[at] (a "%"); kind 0 when there is none there.
TPlaceholder ReadPlaceholder(std::string_view pattern, std::size_t at) {
  TPlaceholder p;
  std::size_t i = at + 1;
  if (i < pattern.size() && pattern[i] == '-') {
    p.left = true;
    ++i;
  }
  // Digits are read only while the width is below 1000 (the precision below 100); a digit left
  // over sits where the kind should be, so "%12345s" is not a placeholder and its "%" stays.
  while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && p.width < 1000)
    p.width = p.width * 10 + std::size_t(pattern[i++] - '0');
  if (i < pattern.size() && pattern[i] == '.') {
    p.precision = 0;
    ++i;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && p.precision < 100)
      p.precision = p.precision * 10 + (pattern[i++] - '0');
  }
  if (i < pattern.size() && (pattern[i] == 's' || pattern[i] == 'd' || pattern[i] == 'f')) {
    p.kind = pattern[i];
    // length runs from the "%" to the kind: "%-10s" is 5.
    p.length = i + 1 - at;
  }
  return p;
}

std::string NumberText(double v, std::chars_format format, int precision) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, format, precision);
  // A number too long for the buffer makes to_chars fail and shows as nothing.
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::string ValueText(const TPlaceholderValue& value, const TPlaceholder& p) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* whole = std::get_if<int64_t>(&value)) {
    // A whole number ignores the precision except under "%f": 7 is "7" by "%.1d" and "7.0" by
    // "%.1f".
    if (p.kind != 'f') return std::to_string(*whole);
    return NumberText(double(*whole), std::chars_format::fixed, p.precision < 0 ? 2 : p.precision);
  }
  const double v = std::get<double>(value);
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  switch (p.kind) {
    case 'd':
      return NumberText(v, std::chars_format::fixed, 0);
    case 'f':
      return NumberText(v, std::chars_format::fixed, p.precision < 0 ? 2 : p.precision);
    default:
      // General form with 15 significant digits shows 0.1 as "0.1" and 1e20 as "1e+20".
      return NumberText(v, std::chars_format::general, 15);
  }
}

// Characters of UTF-8 text (every byte that does not continue a sequence).
std::size_t CharacterCount(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `count` characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cut falls where character number count starts, never inside a sequence: "héllo" cut to 2
    // is "hé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count)
      return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::string FillPlaceholders(std::string_view pattern, std::span<const TPlaceholderValue> values,
                             TMissingValue missing) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    const TPlaceholder p = ReadPlaceholder(pattern, i);
    if (p.kind == 0) {
      out += c;  // not a placeholder: the "%" stays
      continue;
    }
    if (next >= values.size()) {
      if (missing == TMissingValue::Keep) out.append(pattern.substr(i, p.length));
      i += p.length - 1;
      continue;
    }
    std::string text = ValueText(values[next++], p);
    // A number's precision is its decimals, so only a text value is cut.
    if (p.kind == 's' && p.precision >= 0 && std::holds_alternative<std::string>(values[next - 1]))
      text = std::string(FirstCharacters(text, std::size_t(p.precision)));
    const std::size_t shown = CharacterCount(text);
    // The width pads and never cuts: 42 by "%5d" is "   42", by "%-5d" "42   ".
    if (shown < p.width) {
      const std::string pad(p.width - shown, ' ');
      if (p.left)
        text += pad;
      else
        text.insert(0, pad);
    }
    out += text;
    i += p.length - 1;
  }
  return out;
}

std::string FillPlaceholders(std::string_view pattern, const std::vector<std::string>& texts,
                             TMissingValue missing) {
  std::vector<TPlaceholderValue> values(texts.begin(), texts.end());
  return FillPlaceholders(pattern, values, missing);
}

}  // namespace fiscora
