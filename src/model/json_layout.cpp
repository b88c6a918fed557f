#include "model/json_layout.h"

#include <vector>

#include "model/utf8.h"

namespace fiscora::json {
namespace {

constexpr char kLayoutHex[] = "0123456789abcdef";

void AppendLayoutEscape(std::string& out, unsigned unit) {
  const char buf[6] = {'\\',
                       'u',
                       kLayoutHex[(unit >> 12) & 0xF],
                       kLayoutHex[(unit >> 8) & 0xF],
                       kLayoutHex[(unit >> 4) & 0xF],
                       kLayoutHex[unit & 0xF]};
  out.append(buf, 6);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Copies the string token that starts at text[i] (the opening quote) and returns
// the position after its closing quote.
std::size_t CopyString(std::string_view text, std::size_t i, std::string& out) {
  out += '"';
  ++i;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      out += '"';
      return i + 1;
    }
    if (c == '\\') {  // an escape stays as written
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const TUtf8Char ch = DecodeUtf8(text, i);
    i += ch.Length;
    if (ch.CodePoint >= 0x10000) {
      const char32_t v = ch.CodePoint - 0x10000;
      AppendLayoutEscape(out, 0xD800 + static_cast<unsigned>(v >> 10));
      AppendLayoutEscape(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
    } else {
      AppendLayoutEscape(out, static_cast<unsigned>(ch.CodePoint));
    }
  }
  return i;
}

}  // namespace

std::string Reindent(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::vector<char> open;  // the brackets of the containers we are in
  int level = 0;
  bool first = true;       // no member or element yet in the innermost container
  bool after_key = false;  // the next token is a member's value
  auto new_line = [&out](int depth) {
    out += "\r\n";
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  };
  auto separator = [&] {
    if (!first) out += ',';
    first = false;
    new_line(level);
  };
  // A byte-order mark before the text is not part of it (the reader skips it too).
  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsBlank(c) || c == ',' || c == ':') {  // the layout is ours to make
      ++i;
      continue;
    }
    if (c == '}' || c == ']') {
      --level;
      new_line(level);
      out += c;
      if (!open.empty()) open.pop_back();
      first = false;
      after_key = false;
      ++i;
      continue;
    }
    const bool in_object = !open.empty() && open.back() == '{';
    const bool in_array = !open.empty() && open.back() == '[';
    if (in_object && !after_key) {  // a member's key
      separator();
      i = CopyString(text, i, out);
      out += ':';
      after_key = true;
      continue;
    }
    if (in_array) separator();
    if (c == '{' || c == '[') {
      if (after_key) new_line(level);
      out += c;
      open.push_back(c);
      ++level;
      first = true;
      after_key = false;
      ++i;
      continue;
    }
    if (c == '"') {
      i = CopyString(text, i, out);
    } else {  // a number, true, false or null, as written
      const std::size_t start = i;
      while (i < text.size() && !IsBlank(text[i]) && text[i] != ',' && text[i] != '}' &&
             text[i] != ']')
        ++i;
      out.append(text.substr(start, i - start));
    }
    after_key = false;
  }
  if (out.empty()) return "{\r\n}";
  return out;
}

}  // namespace fiscora::json
