/*
 * Implements strict UTF-8 decoding and its users. DecodeUtf8 reads one character and checks
 * well-formedness byte by byte. SanitizeUtf8 walks text with it and copies valid characters or
 * writes U+FFFD for each malformed run. Utf8Offset counts characters with it. AppendUtf8 encodes
 * one code point.
 */
#include "model/utf8.h"

namespace fiscora {

TUtf8Char DecodeUtf8(std::string_view text, std::size_t pos) {
  // No bounds check here; the loop below tests pos + k < text.size() before each read past the
  // first byte.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  const unsigned char b0 = byte(0);
  TUtf8Char c;
  if (b0 < 0x80) {
    c.CodePoint = b0;
    c.Valid = true;
    return c;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  // Only the second byte gets a narrowed range; later bytes must be 0x80..0xBF.
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // Leads 0xC0 and 0xC1 are excluded because they could only encode overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return c;  // a continuation byte, or a byte that never starts a sequence
  }
  std::size_t k = 1;
  // Stops at the end of the text, so "\xE2\x82" at the end gives k = 2, Length 2 and an invalid
  // result.
  for (; k < len && pos + k < text.size(); ++k) {
    const unsigned char b = byte(k);
    // A byte that is out of range is not consumed: for E0 80, 0x80 is below lo 0xA0, so k stays 1
    // and 0x80 starts the next decode.
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  c.Length = k;
  if (k == len) {
    c.CodePoint = cp;
    c.Valid = true;
  }
  return c;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string SanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const TUtf8Char c = DecodeUtf8(text, i);
    if (c.Valid) {
      // Copies the original bytes instead of re-encoding, so valid input comes out byte for byte.
      out.append(text.data() + i, c.Length);
    } else {
      AppendUtf8(out, 0xFFFD);
    }
    // Length is at least 1, so the loop always advances.
    i += c.Length;
  }
  return out;
}

std::size_t Utf8Offset(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count; ++n) {
    // For "a\xC3\xA9", count 2 gives 3 and count 3 gives npos.
    if (i >= text.size()) return std::string_view::npos;
    i += DecodeUtf8(text, i).Length;
  }
  return i;
}

}  // namespace fiscora
