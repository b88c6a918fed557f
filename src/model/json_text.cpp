/*
 * Reads JSON text into Json values, and writes Json values, strings and numbers back as text.
 * Parser holds the text, a cursor and the nesting depth. Parse dispatches through ParseValue to
 * one method per construct, and each of these recurses into ParseValue for nested values. Any
 * error throws SyntaxError carrying a line and column. On the writing side, AppendQuoted and
 * AppendNumber produce ASCII-only text, and TextWriter tracks the level and whether the next item
 * is first or follows a key, so its calls place commas, line breaks and indentation. Value walks a
 * whole tree through those calls, and write wraps that for one value.
 */
#include "model/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "model/date_time.h"
#include "model/utf8.h"

namespace fiscora::json {
namespace {

using ObjectItems = Json::object_t::Container;

constexpr char kHex[] = "0123456789abcdef";

// Accepts either case of hex digit; -1 marks any other character, which ReadHex4 turns into a
// syntax error.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Objects with fewer keys than this look for a duplicate key by a plain scan.
constexpr std::size_t kLinearKeyScan = 32;

// A single-use recursive-descent reader: pos_ walks forward through s_, each Parse method starts
// on the first character of its construct and leaves pos_ just past it, and any error throws out
// of the whole parse.
class Parser {
 public:
  Parser(std::string_view text, DateTexts dates) : s_(text), dates_(dates) {}

  Json Parse() {
    // A leading UTF-8 byte order mark is skipped; a text that is empty or only whitespace after it
    // reads as an empty object rather than an error.
    if (s_.size() >= 3 && std::memcmp(s_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    SkipWhitespace();
    Json result;
    if (pos_ == s_.size()) return Json::object();
    ParseValue(result);
    SkipWhitespace();
    // Anything after the first complete value, such as a second value, is rejected.
    if (pos_ != s_.size()) Fail("Unexpected token ILLEGAL", pos_);
    return result;
  }

 private:
  [[noreturn]] void Fail(const char* message, std::size_t at) const {
    int line = 1;
    int col = 1;
    for (std::size_t i = 0; i < at && i < s_.size(); ++i) {
      const char c = s_[i];
      if (c == '\n' || (c == '\r' && (i + 1 >= s_.size() || s_[i + 1] != '\n'))) {
        ++line;
        col = 1;
      } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++col;
      }
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, ". (Line: %d Col: %d)", line, col);
    throw SyntaxError(std::string(message) + buf);
  }
  [[noreturn]] void FailEnd() const { Fail("Unexpected end of input", s_.size()); }

  void SkipWhitespace() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  void ParseValue(Json& out) {
    if (pos_ >= s_.size()) FailEnd();
    switch (s_[pos_]) {
      case '{':
        ParseObject(out);
        return;
      case '[':
        ParseArray(out);
        return;
      case '"': {
        std::string text;
        ParseString(text);
        // Only strings of 5 to 25 bytes are offered to date recognition; a recognized date is
        // replaced by its canonical text, anything else is kept as read. Keys never pass through
        // here.
        if (dates_ == DateTexts::Recognize && text.size() >= 5 && text.size() <= 25) {
          const RecognizedDate date = RecognizeDate(text);
          if (date.kind != DateKind::None) text = CanonicalDateText(date);
        }
        out = std::move(text);
        return;
      }
      case 't':
        ParseLiteral("true");
        out = true;
        return;
      case 'f':
        ParseLiteral("false");
        out = false;
        return;
      case 'n':
        ParseLiteral("null");
        out = nullptr;
        return;
      default:
        if (s_[pos_] == '-' || IsDigit(s_[pos_])) {
          ParseNumber(out);
          return;
        }
        Fail("Unexpected token ILLEGAL", pos_);
    }
  }

  void Enter() {
    // depth_ counts the open objects and arrays; each container method decrements it on every
    // normal exit, so it stays the current nesting, and the limit is checked before the container
    // is built.
    if (++depth_ > kMaxNesting) Fail("Nesting too deep", pos_);
  }

  void ParseObject(Json& out) {
    Enter();
    ++pos_;  // '{'
    out = Json::object();
    // The cast exposes the ordered object's underlying sequence, so members are appended directly
    // in text order while duplicate checking is done here.
    auto& items = static_cast<ObjectItems&>(out.get_ref<Json::object_t&>());
    SkipWhitespace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      --depth_;
      return;
    }
    // One key buffer is cleared and reused for every member.
    std::string key;
    // Keys seen so far, filled once the object is too large for a linear scan, so
    // that objects with very many keys do not take quadratic time.
    std::unordered_set<std::string> seen;
    for (;;) {
      SkipWhitespace();
      if (pos_ >= s_.size()) FailEnd();
      if (s_[pos_] != '"') Fail("Expected string", pos_);
      key.clear();
      ParseString(key);
      SkipWhitespace();
      if (pos_ >= s_.size()) FailEnd();
      if (s_[pos_] != ':') Fail("Expected ':'", pos_);
      ++pos_;
      SkipWhitespace();
      bool duplicate = false;
      // Duplicate search is a linear scan while fewer than 32 members are stored. At the 33rd key
      // the set is filled once from all stored keys and then takes each new key, so from then on
      // each check is a hash lookup.
      if (seen.empty() && items.size() < kLinearKeyScan) {
        for (const auto& item : items) {
          if (item.first == key) {
            duplicate = true;
            break;
          }
        }
      } else {
        if (seen.empty()) {
          for (const auto& item : items) seen.insert(item.first);
        }
        duplicate = !seen.insert(key).second;
      }
      if (duplicate) {
        // The first occurrence of a key is the one that counts.
        Json ignored;
        // A duplicate's value is still parsed in full, so its syntax is checked and pos_ moves
        // past it, but the value is discarded.
        ParseValue(ignored);
      } else {
        // The member is appended with a null value first and then parsed in place, so a large
        // value is not moved into the object afterwards.
        items.emplace_back(key, nullptr);
        ParseValue(items.back().second);
      }
      SkipWhitespace();
      if (pos_ >= s_.size()) FailEnd();
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        break;
      }
      // A trailing comma fails earlier, with "Expected string" on the closing brace.
      Fail("Expected '}'", pos_);
    }
    --depth_;
  }

  void ParseArray(Json& out) {
    Enter();
    ++pos_;  // '['
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    SkipWhitespace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      --depth_;
      return;
    }
    for (;;) {
      SkipWhitespace();
      // Elements are built in place as object members are; a trailing comma before ']' fails
      // inside ParseValue with "Unexpected token ILLEGAL".
      items.emplace_back();
      ParseValue(items.back());
      SkipWhitespace();
      if (pos_ >= s_.size()) FailEnd();
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        break;
      }
      Fail("Expected ']'", pos_);
    }
    --depth_;
  }

  // Matches the whole word byte for byte; the error position is the literal's first character, and
  // text running out mid-word is reported as end of input.
  void ParseLiteral(std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (pos_ + i >= s_.size()) FailEnd();
      if (s_[pos_ + i] != word[i]) Fail("Unexpected token ILLEGAL", pos_);
    }
    pos_ += word.size();
  }

  void ParseString(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      // Each run of plain printable ASCII is copied in one append; the run stops only at a quote,
      // backslash, control character or non-ASCII byte, each handled below. An unterminated string
      // ends as "Unexpected end of input".
      const std::size_t start = pos_;
      while (pos_ < s_.size()) {
        const auto c = static_cast<unsigned char>(s_[pos_]);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++pos_;
      }
      out.append(s_.data() + start, pos_ - start);
      if (pos_ >= s_.size()) FailEnd();
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return;
      }
      if (c == '\\') {
        ParseEscape(out);
      } else if (c >= 0x80) {
        // Multi-byte characters are validated but copied as their original bytes, so stored
        // strings stay UTF-8.
        const TUtf8Char ch = DecodeUtf8(s_, pos_);
        if (!ch.Valid) Fail("Invalid UTF-8 in string", pos_);
        out.append(s_.data() + pos_, ch.Length);
        pos_ += ch.Length;
      } else {
        Fail("Unexpected token ILLEGAL", pos_);  // raw control character
      }
    }
  }

  // Reads exactly four hex digits, most significant first: "00e9" gives 0xE9.
  unsigned ReadHex4() {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= s_.size()) FailEnd();
      const int h = HexValue(s_[pos_]);
      if (h < 0) Fail("Unexpected token ILLEGAL", pos_);
      v = (v << 4) | static_cast<unsigned>(h);
      ++pos_;
    }
    return v;
  }

  void ParseEscape(std::string& out) {
    ++pos_;  // backslash
    if (pos_ >= s_.size()) FailEnd();
    // The post-increment leaves pos_ after the escape letter, hence pos_ - 1 as the error position
    // below.
    const char c = s_[pos_++];
    switch (c) {
      case '"':
        out += '"';
        return;
      case '\\':
        out += '\\';
        return;
      case '/':
        out += '/';
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'u':
        break;
      default:
        Fail("Unexpected token ILLEGAL", pos_ - 1);
    }
    unsigned unit = ReadHex4();
    char32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate pairs with an escaped low surrogate that follows it.
      if (pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
        const std::size_t save = pos_;
        pos_ += 2;
        const unsigned low = ReadHex4();
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        } else {
          // When the following escape is not a low surrogate, pos_ is rewound so that escape is
          // read again on its own, and only the high one becomes U+FFFD.
          pos_ = save;
          cp = 0xFFFD;
        }
      } else {
        cp = 0xFFFD;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      cp = 0xFFFD;  // a lone low surrogate has no UTF-8 form
    }
    AppendUtf8(out, cp);
  }

  void ParseNumber(Json& out) {
    const std::size_t start = pos_;
    bool negative = false;
    if (s_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    if (pos_ >= s_.size()) FailEnd();
    // A leading zero is taken alone, so in "012" the number ends after the 0 and the caller
    // rejects the 1 as the next token.
    if (s_[pos_] == '0') {
      ++pos_;
    } else if (IsDigit(s_[pos_])) {
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    } else {
      Fail("Unexpected token ILLEGAL", pos_);
    }
    bool fractional = false;
    int exponent = 0;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      fractional = true;
      ++pos_;
      if (pos_ >= s_.size()) FailEnd();
      if (!IsDigit(s_[pos_])) Fail("Unexpected token ILLEGAL", pos_);
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      fractional = true;
      ++pos_;
      bool exp_negative = false;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
        exp_negative = s_[pos_] == '-';
        ++pos_;
      }
      if (pos_ >= s_.size()) FailEnd();
      if (!IsDigit(s_[pos_])) Fail("Unexpected token ILLEGAL", pos_);
      while (pos_ < s_.size() && IsDigit(s_[pos_])) {
        // The exponent stops growing once it reaches 100000, so the int cannot overflow; it is
        // used only by DecimalMagnitude, where that is already far beyond any double.
        if (exponent < 100000) exponent = exponent * 10 + (s_[pos_] - '0');
        ++pos_;
      }
      if (exp_negative) exponent = -exponent;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;
    // Integers without a fraction or exponent are kept exact: first as int64, then, for
    // non-negative ones too large for that, as uint64. Only beyond 18446744073709551615 do they
    // fall through to double.
    if (!fractional) {
      std::int64_t i;
      if (std::from_chars(first, last, i).ec == std::errc()) {
        out = i;
        return;
      }
      std::uint64_t u;
      if (!negative && std::from_chars(first, last, u).ec == std::errc()) {
        out = u;
        return;
      }
    }
    double d = 0;
    const auto r = std::from_chars(first, last, d);
    // from_chars reports out of range for both overflow and underflow, so the magnitude decides:
    // "1e-400" becomes 0 (or -0 when negative), while "1e400" is an error.
    if (r.ec == std::errc::result_out_of_range) {
      if (DecimalMagnitude(first, last, exponent) < 0) {
        d = negative ? -0.0 : 0.0;  // too small for a double: zero
      } else {
        Fail("Number out of range", start);
      }
    } else if (r.ec != std::errc()) {
      Fail("Unexpected token ILLEGAL", start);
    }
    out = d;
  }

  // Rough decimal exponent of a number literal, enough to tell underflow from
  // overflow.
  static long DecimalMagnitude(const char* first, const char* last, int exponent) {
    // When nonzero digits come before the point, their count (from the first nonzero one) is the
    // base; otherwise the base is minus the zeros right after the point. The parsed exponent is
    // then added: "0.0012e-400" gives -2 - 400 = -402, and "12.5e300" gives 2 + 300.
    long position = 0;  // digits before the point, after leading zeros
    bool seen_nonzero = false;
    bool after_point = false;
    long leading_fraction_zeros = 0;
    for (const char* p = first; p != last; ++p) {
      if (*p == '.') {
        after_point = true;
      } else if (*p == 'e' || *p == 'E') {
        break;
      } else if (IsDigit(*p)) {
        if (*p != '0') seen_nonzero = true;
        if (!after_point && seen_nonzero) ++position;
        if (after_point && !seen_nonzero) ++leading_fraction_zeros;
      }
    }
    return (position > 0 ? position : -leading_fraction_zeros) + exponent;
  }

  // A view only: the text passed to parse() must stay alive for the Parser's whole lifetime.
  std::string_view s_;
  DateTexts dates_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

// Each call builds a fresh Parser, so no position or depth carries over between texts.
Json parse(std::string_view text, DateTexts dates) {
  return Parser(text, dates).Parse();
}

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') break;
      ++i;
    }
    out.append(s.data() + start, i - start);
    if (i >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          AppendEscape(out, c);  // U+0000, other control characters and U+007F
      }
      ++i;
      continue;
    }
    const TUtf8Char ch = DecodeUtf8(s, i);
    i += ch.Length;
    AppendCodePointEscapes(out, ch.CodePoint);  // U+FFFD for bytes that are not UTF-8
  }
  out += '"';
}

void AppendEscape(std::string& out, unsigned unit) {
  const char buf[6] = {'\\',
                       'u',
                       kHex[(unit >> 12) & 0xF],
                       kHex[(unit >> 8) & 0xF],
                       kHex[(unit >> 4) & 0xF],
                       kHex[unit & 0xF]};
  out.append(buf, 6);
}

void AppendCodePointEscapes(std::string& out, char32_t code_point) {
  if (code_point >= 0x10000) {
    const char32_t v = code_point - 0x10000;
    AppendEscape(out, 0xD800 + static_cast<unsigned>(v >> 10));
    AppendEscape(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
  } else {
    AppendEscape(out, static_cast<unsigned>(code_point));
  }
}

// Writes at most 15 significant digits with trailing zeros removed, and both signed zeros give
// "0". Decimal exponents from -4 to 14 use plain notation, others d.dddEx: 1234.5 gives "1234.5",
// 0.001 gives "0.001", 1e15 gives "1E15", 1.5e-5 gives "1.5E-5".
void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    throw ConversionError("Cannot write a non-finite number (NaN or infinity) as JSON");
  }
  if (value == 0) {
    out += '0';
    return;
  }
  char buf[40];
  // Scientific notation with 14 decimals gives 15 significant digits, and 40 bytes hold the
  // longest such text.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  // buf holds "[-]d.dddddddddddddde[+-]xx"
  const char* p = buf;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[16];
  int n = 0;
  for (; p != r.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  int exponent = 0;
  // A '+' on the exponent is skipped, since from_chars does not accept one.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
  while (n > 1 && digits[n - 1] == '0') --n;
  if (negative) out += '-';
  // Values from 1.7976931348623151E308 up round to 1.79769313486232E308, above the
  // largest double, which no reader accepts: write the largest double instead.
  if (exponent == 308 &&
      std::string_view(digits, static_cast<std::size_t>(n)) >= "179769313486232") {
    out += "1.7976931348623157E308";
    return;
  }
  if (exponent >= -4 && exponent < 15) {
    if (exponent >= 0) {
      // Places beyond the stored digits become zeros: 1.2e10 has digits "12" and gives
      // "12000000000".
      for (int i = 0; i <= exponent; ++i) out += i < n ? digits[i] : '0';
      if (n > exponent + 1) {
        out += '.';
        out.append(digits + exponent + 1, static_cast<std::size_t>(n - exponent - 1));
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, static_cast<std::size_t>(n));
    }
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits + 1, static_cast<std::size_t>(n - 1));
    }
    out += 'E';
    if (exponent < 0) out += '-';
    char eb[8];
    const auto er = std::to_chars(eb, eb + sizeof eb, exponent < 0 ? -exponent : exponent);
    out.append(eb, er.ptr);
  }
}

std::string FormatNumber(double value) {
  std::string out;
  AppendNumber(out, value);
  return out;
}

void TextWriter::NewLine(int level) {
  // Lines always end in CRLF and indent by two spaces per level.
  out_ += "\r\n";
  out_.append(static_cast<std::size_t>(level) * 2, ' ');
}

// A comma goes before every item of a container except its first; indented output puts each item
// on its own line.
void TextWriter::Separator() {
  if (!first_) out_ += ',';
  first_ = false;
  after_key_ = false;
  if (indented_) NewLine(level_);
}

void TextWriter::Open(char bracket) {
  // In indented mode, a container that is a member's value starts on the line after its key, not
  // after the colon.
  if (indented_ && after_key_) NewLine(level_);
  after_key_ = false;
  out_ += bracket;
  ++level_;
  first_ = true;
}

void TextWriter::Close(char bracket) {
  // Indented output puts the closing bracket on its own line even when the container got no items,
  // giving "{", CRLF, "}".
  --level_;
  if (indented_) NewLine(level_);
  out_ += bracket;
  first_ = false;
  after_key_ = false;
}

// Keys get the same escaping as string values; no space follows the colon in either mode.
void TextWriter::Key(std::string_view key) {
  Separator();
  AppendQuoted(out_, key);
  out_ += ':';
  after_key_ = true;
}

void TextWriter::Int(long long v) {
  // 24 bytes hold the 20 characters of the longest 64-bit value, sign included.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void TextWriter::UInt(unsigned long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

// The date text goes between quotes, with utc_ passed on to AppendJsonDateTime unchanged.
void TextWriter::DateTimeValue(DateTime v) {
  out_ += '"';
  AppendJsonDateTime(out_, v, utc_);
  out_ += '"';
}

// Walks the tree recursively, members in their stored order; Key or Element comes before each
// member or element, so the writer's state places commas and indentation.
void TextWriter::Value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      BeginObject();
      for (const auto& item : value.get_ref<const Json::object_t&>()) {
        Key(item.first);
        Value(item.second);
      }
      EndObject();
      return;
    case Json::value_t::array:
      BeginArray();
      for (const auto& element : value.get_ref<const Json::array_t&>()) {
        Element();
        Value(element);
      }
      EndArray();
      return;
    case Json::value_t::string:
      // An item name that looks like a date is still a name: never converted.
      AppendQuoted(out_, value.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      Bool(value.get<bool>());
      return;
    case Json::value_t::number_integer:
      Int(value.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      UInt(value.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      Double(value.get<double>());
      return;
    case Json::value_t::null:
    // Types with no JSON text are written as null.
    case Json::value_t::binary:
    case Json::value_t::discarded:
      Null();
      return;
  }
}

// Builds a fresh writer over a local string, so each call returns one complete text.
std::string write(const Json& value, bool indented) {
  std::string out;
  out.reserve(256);
  TextWriter w(out, indented, false);
  w.Value(value);
  return out;
}

}  // namespace fiscora::json
