#pragma once

// JSON text: the system's own reader and writer.
//
// Reading builds a Json value. Numbers with a fraction or an exponent become
// doubles, other numbers 64-bit integers (values above the int64 range that fit
// in 64 unsigned bits become unsigned integers, larger ones doubles). Strings that
// are recognised as dates (see RecognizeDate in date_time.h) are stored as their
// canonical local text, so string members read "2024-08-01" or "12:30:00.000" and
// date-time members recognise them again; DateTexts::Keep leaves them as written.
//
// Writing produces pure ASCII: every character above U+007E is written as \u
// escapes of its UTF-16 code units, numbers in the fixed 15-digit form of
// FormatNumber. String values are written as they stand, whatever they look
// like: only the date-time members of records are converted in UTC mode (see
// ToText and ToJson in json_mapping.h).

#include <string>
#include <string_view>

#include "model/json_types.h"

namespace fiscora::json {

// Objects and arrays nested deeper than this are refused by the reader.
inline constexpr int kMaxNesting = 512;

// What the reader does with a string that looks like a date.
enum class DateTexts {
  // Stored as its canonical local text (the system's reading of every answer).
  Recognize,
  // Stays the string it was: for texts that must come back as they were sent
  // (a service reading requests, a copy of an answer). Date-time members of
  // records recognise such strings all the same when they are read.
  Keep,
};

// Parses JSON text. An empty (or blank) text gives an empty object. Malformed text
// throws SyntaxError: "Unexpected token ILLEGAL", "Unexpected end of input" or
// "Expected ..." followed by ". (Line: %d Col: %d)"; invalid UTF-8, nesting deeper
// than kMaxNesting and numbers too large for a double are refused the same way.
Json parse(std::string_view text, DateTexts dates = DateTexts::Recognize);

// Writes a value: compact, or indented (two spaces per level, CR LF line breaks).
// Throws ConversionError for a non-finite double.
std::string write(const Json& value, bool indented = false);

// 15 significant digits; fixed notation for 1E-4 <= |v| < 1E15, otherwise
// "1.25E20"; always "." as the separator. Throws ConversionError for NaN/infinity.
std::string FormatNumber(double value);
void AppendNumber(std::string& out, double value);

// Appends `utf8` as a quoted JSON string escaped per UTF-16 code unit.
void AppendQuoted(std::string& out, std::string_view utf8);

// Appends one UTF-16 code unit as \u and four lower-case hexadecimal digits.
void AppendEscape(std::string& out, unsigned unit);
// Appends a code point as the \u escapes of its UTF-16 code units: two, a
// surrogate pair, for one outside the Basic Multilingual Plane.
void AppendCodePointEscapes(std::string& out, char32_t code_point);

// Incremental writer shared by write() and the record writer, so both give the
// same text.
class TextWriter {
 public:
  TextWriter(std::string& out, bool indented, bool utc)
      : out_(out), indented_(indented), utc_(utc) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // Starts a member of the current object.
  void Key(std::string_view key);
  // Starts an element of the current array (call before each element's value).
  void Element() { Separator(); }

  // Values. Each must follow Key() or Element(), or be the top-level value.
  // Only DateTimeValue depends on the mode: in UTC mode it is converted and
  // marked "Z"; strings, raw values included, are written as they stand.
  void Null() { out_ += "null"; }
  void Bool(bool v) { out_ += v ? "true" : "false"; }
  void Int(long long v);
  void UInt(unsigned long long v);
  void Double(double v) { AppendNumber(out_, v); }
  // A string member: written exactly as it stands, whatever it looks like.
  void String(std::string_view utf8) { AppendQuoted(out_, utf8); }
  void DateTimeValue(DateTime v);
  void Value(const Json& value);

  bool utc() const { return utc_; }
  bool indented() const { return indented_; }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void Separator();
  void NewLine(int level);

  std::string& out_;
  bool indented_;
  bool utc_;
  int level_ = 0;
  bool first_ = true;  // no member or element yet in the innermost container
  bool after_key_ = false;
};

}  // namespace fiscora::json
