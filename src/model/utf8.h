#pragma once

// UTF-8 text: the one decoder that the JSON reader and writer, the service
// records and the HTTP runner share.

#include <cstddef>
#include <string>
#include <string_view>

namespace fiscora {

// One character of UTF-8 text.
struct TUtf8Char {
  char32_t CodePoint = 0xFFFD;  // U+FFFD for a malformed sequence
  // Bytes taken: the whole sequence; for a malformed one the longest start that
  // could have begun a well-formed sequence, at least 1 byte. One U+FFFD stands
  // for those bytes.
  std::size_t Length = 1;
  bool Valid = false;
};

// Decodes the character that starts at text[pos] (pos < text.size()). Overlong
// forms, surrogates, values above U+10FFFF and sequences cut short are malformed.
TUtf8Char DecodeUtf8(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

// The text with every malformed sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// Byte offset just after the first `count` characters of the text, or npos when
// it has fewer.
std::size_t Utf8Offset(std::string_view text, std::size_t count);

}  // namespace fiscora
