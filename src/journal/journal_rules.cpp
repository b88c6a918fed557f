#include "journal/journal_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/placeholders.h"
#include "lang/system_reason.h"
#include "lang/translate.h"
#include "model/utf8.h"

namespace fiscora {

namespace {

std::string T(std::string_view text) {
  return TranslateText(text);
}

std::string Fill(std::string_view pattern, const std::vector<std::string>& values) {
  return FillPlaceholders(T(pattern), values, TMissingValue::Keep);
}

// One decimal with a comma: 2.06 -> "2,1".
std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string s(text);
  // "%.1f" writes the C locale's decimal point, so replacing '.' gives a comma; if the point is
  // already a comma, nothing changes.
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

// 1048576 -> "1 048 576" (no-break spaces).
std::string Grouped(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A space goes before each digit that has a multiple of three digits after it: for "1048576"
    // (7 digits) that is i=1 and i=4, giving "1 048 576".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u00A0";
    out += digits[i];
  }
  return out;
}

std::tm LocalTime(std::chrono::system_clock::time_point moment, int& millis) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(moment.time_since_epoch()).count();
  time_t seconds = static_cast<time_t>(ms / 1000);
  millis = static_cast<int>(ms % 1000);
  // Division truncates toward zero, so a time before the epoch is floored by hand: -1500 ms gives
  // seconds -1 and millis -500, which becomes -2 s plus 500 ms.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Just past the string starting at s[i], or the end of the text.
size_t StringEnd(std::string_view s, size_t i) {
  // Starts on the opening quote and skips the character after each backslash, so an escaped quote
  // never ends the string; an unterminated string runs to the end of the text. For `"a\"b",` it
  // returns 6.
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i + 1;
  }
  return s.size();
}

int HexValue(std::string_view s, size_t at) {
  // Gives -1 when fewer than four characters remain or any of them is not a hex digit; otherwise a
  // value from 0 to 0xFFFF.
  if (at + 4 > s.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = s[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// A quoted string with its \u escapes of non-ASCII characters read; every other
// escape as written.
void AppendReadable(std::string& out, std::string_view quoted) {
  for (size_t i = 0; i < quoted.size();) {
    // A backslash that is the last character is copied as it is.
    if (quoted[i] != '\\' || i + 1 >= quoted.size()) {
      out += quoted[i++];
      continue;
    }
    // Other escapes are copied as two characters, so `\"` stays escaped inside the output.
    if (quoted[i + 1] != 'u') {
      out.append(quoted.substr(i, 2));
      i += 2;
      continue;
    }
    const int unit = HexValue(quoted, i + 2);
    if (unit < 0x80) {  // ASCII (or not an escape at all): as written
      out.append(quoted.substr(i, 2));
      i += 2;
      continue;
    }
    char32_t code = static_cast<char32_t>(unit);
    size_t used = 6;
    if (unit >= 0xD800 && unit <= 0xDBFF && quoted.substr(i + 6, 2) == "\\u") {
      const int low = HexValue(quoted, i + 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
        used = 12;
      }
    }
    // A high surrogate without its low half, or a low one alone, falls in this range and is copied
    // as its 6 escape characters.
    if (code >= 0xD800 && code <= 0xDFFF) {  // a lone surrogate: as written
      out.append(quoted.substr(i, used));
    } else {
      AppendUtf8(out, code);
    }
    i += used;
  }
}

// The text with every line longer than `max_bytes` broken (after a "↵") where it
// reaches that length: a text view takes time growing with the square of a
// line's length to lay it out, so a line of a megabyte would freeze it.
std::string BreakLongLines(std::string text, size_t max_bytes = 1000) {
  size_t line_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      line_start = i + 1;
      continue;
    }
    // A break is due once a line reaches max_bytes bytes, so a 2,500-byte ASCII line becomes lines
    // of 1,000, 1,000 and 500 bytes.
    if (i - line_start < max_bytes) continue;
    size_t at = i;  // never inside a character
    while (at > line_start && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    // When only continuation bytes lie between here and the line start, no break is made on this
    // byte; the next byte gets another try.
    if (at == line_start) continue;
    text.insert(at, "\u21B5\n");
    // "↵" takes three bytes in UTF-8, so at + 3 is the inserted '\n'; the loop's ++i then moves to
    // the first byte of the moved text.
    i = at + 3;  // on the line break
    line_start = i + 1;
  }
  return text;
}

// A body for reading, and the mark of a cut one.
std::string BodyForReading(const TKeptBody& body) {
  std::string text = IndentJson(body.text);
  // For a cut body, text holds only the kept start, while size is the full size the note reports.
  if (body.Cut()) {
    text += "\n\n";
    text += Fill("[Тело обрезано: показаны первые %s байт из %s.]",
                 {Grouped(body.text.size()), Grouped(body.size)});
  }
  return text;
}

}  // namespace

std::string ResultText(TCallResult result) {
  switch (result) {
    case TCallResult::Done:
      return T("Выполнено");
    case TCallResult::Refused:
      return T("Отказано");
    case TCallResult::Failed:
      break;
  }
  // Failed, and any value outside the three cases, reads "Сбой".
  return T("Сбой");
}

std::string SizeText(uint64_t bytes) {
  if (bytes < 1024) return Fill("%s Б", {std::to_string(bytes)});
  const auto size = static_cast<double>(bytes);
  // Rounding can show the next unit's number: 1,048,575 bytes is 1023.999 KB, which prints as
  // "1024,0 КБ".
  if (bytes < uint64_t{1024} * 1024) return Fill("%s КБ", {OneDecimal(size / 1024.0)});
  return Fill("%s МБ", {OneDecimal(size / (1024.0 * 1024.0))});
}

std::string DurationText(int64_t microseconds) {
  // A negative duration counts as zero. 400 µs gives "0,4 мс", 34,600 µs gives "35 мс", and
  // 999,600 µs rounds to "1000 мс" because it is checked before rounding.
  const double ms = static_cast<double>(std::max<int64_t>(microseconds, 0)) / 1000.0;
  if (ms < 10) return Fill("%s мс", {OneDecimal(ms)});
  if (ms < 1000) return Fill("%s мс", {std::to_string(std::llround(ms))});
  return Fill("%s с", {OneDecimal(ms / 1000.0)});
}

std::string TimeOfDayText(std::chrono::system_clock::time_point moment) {
  int millis = 0;
  const std::tm t = LocalTime(moment, millis);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec, millis);
  return text;
}

std::string DateTimeText(std::chrono::system_clock::time_point moment) {
  int millis = 0;
  const std::tm t = LocalTime(moment, millis);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, millis);
  return text;
}

TJournalRow JournalRow(const TCallRecord& record) {
  TJournalRow row;
  row.path = record.path;
  row.time = TimeOfDayText(record.started);
  row.result = ResultOf(record);
  // Status 0 means no answer came back, so the transport error is shown, and the answer size in
  // details becomes "—".
  if (record.status == 0) {
    row.status = Fill("Нет ответа: %s", {record.transport_error});
  } else {
    row.status = std::to_string(record.status);
    if (!record.status_text.empty()) row.status += " " + record.status_text;
    if (record.response_code)
      row.status += " · " + Fill("код %s", {std::to_string(*record.response_code)});
  }
  row.details = Fill("%s · запрос %s · ответ %s",
                     {DurationText(record.times.total), SizeText(record.request_body.size),
                      record.status == 0 ? std::string("—") : SizeText(record.response_body.size)});
  row.spoken = row.path + ", " + row.time + ", " + ResultText(row.result) + ", " + row.status +
               ", " + row.details;
  return row;
}

std::string EntrySummary(const TCallRecord& record) {
  return Fill("Начат %s · %s", {DateTimeText(record.started), DurationText(record.times.total)});
}

std::string StatusLine(const TCallRecord& record) {
  if (record.status == 0) return {};
  // Falls back to "HTTP/1.1" when the answer's version was not recorded.
  std::string line =
      record.response_http_version.empty() ? std::string("HTTP/1.1") : record.response_http_version;
  line += " " + std::to_string(record.status);
  if (!record.status_text.empty()) line += " " + record.status_text;
  return line;
}

std::string HeadersText(const THttpHeaders& headers) {
  std::string text;
  // Headers come in their stored order, repeats included, joined by "\n" with no trailing line
  // break.
  for (const auto& [name, value] : headers) {
    if (!text.empty()) text += '\n';
    text.append(name).append(": ").append(value);
  }
  return text;
}

std::string RequestText(const TCallRecord& record) {
  std::string text;
  if (!record.sent) text += T("Запрос не ушёл: показано, что готовилось к отправке.") + "\n\n";
  // The request line here always names POST.
  text += "POST " + record.url + " " + record.http_version + "\n";
  if (!record.request_headers.empty()) text += HeadersText(record.request_headers) + "\n";
  text += "\n";
  text += BodyForReading(record.request_body);
  return BreakLongLines(std::move(text));
}

std::string AnswerText(const TCallRecord& record) {
  std::string text;
  // With no answer, the text holds the error and any headers that were recorded, but no body.
  if (record.status == 0) {
    text += Fill("Нет ответа: %s", {record.transport_error});
    if (!record.response_headers.empty()) text += "\n\n" + HeadersText(record.response_headers);
    return BreakLongLines(std::move(text));
  }
  text += StatusLine(record) + "\n";
  if (!record.response_headers.empty()) text += HeadersText(record.response_headers) + "\n";
  text += "\n";
  text += BodyForReading(record.response_body);
  return BreakLongLines(std::move(text));
}

std::string IndentJson(std::string_view s) {
  // A level deeper than this is shown at this depth; a text that would grow past
  // this size is shown as it is (a deep nest of brackets would multiply it).
  constexpr int kMaxShownDepth = 32;
  // The budget is three times the input plus 64 KiB, so 10,000 bytes allow 95,536. It is checked
  // once per step, so the output may pass it by one step's text before the input is returned
  // unchanged.
  const size_t budget = s.size() * 3 + size_t{64} * 1024;
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  // Only text whose first non-blank character is '{' or '[' is indented; "  42" comes back as it
  // is, leading spaces included.
  if (i >= s.size() || (s[i] != '{' && s[i] != '[')) return std::string(s);

  std::string out;
  out.reserve(s.size() + s.size() / 2);
  int depth = 0;
  const auto new_line = [&] {
    out += '\n';
    // Indentation stops growing at 64 spaces.
    out.append(static_cast<size_t>(std::min(depth, kMaxShownDepth)) * 2, ' ');
  };
  while (i < s.size()) {
    if (out.size() > budget) return std::string(s);
    const char c = s[i];
    // Blanks outside strings are dropped; blanks inside strings are kept, because strings are
    // copied whole.
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    if (c == '{' || c == '[') {
      size_t next = i + 1;
      while (next < s.size() && IsSpace(s[next])) ++next;
      // An empty container stays on one line with its inner blanks removed: "[ ]" becomes "[]".
      if (next < s.size() && s[next] == (c == '{' ? '}' : ']')) {  // empty: "{}" or "[]"
        out += c;
        out += s[next];
        i = next + 1;
        continue;
      }
      out += c;
      ++depth;
      new_line();
      ++i;
    } else if (c == '}' || c == ']') {
      // Extra closing brackets leave the depth at zero instead of going below it.
      depth = std::max(depth - 1, 0);
      new_line();
      out += c;
      ++i;
    } else if (c == ',') {
      out += ',';
      new_line();
      ++i;
    } else if (c == ':') {
      out += ": ";
      ++i;
    } else if (c == '"') {
      const size_t end = StringEnd(s, i);
      AppendReadable(out, s.substr(i, end - i));
      i = end;
    } else {  // a number, a literal, or whatever else stands there: as written
      size_t end = i;
      while (end < s.size() && !IsSpace(s[end]) &&
             std::string_view(",:{}[]\"").find(s[end]) == std::string_view::npos)
        ++end;
      out.append(s.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

std::string CurlRefusalMessage(TCurlRefusal refusal) {
  switch (refusal) {
    case TCurlRefusal::None:
      // No refusal means no message: an empty string.
      return {};
    case TCurlRefusal::NoUrl:
      return T("Этот вызов не был выполнен: повторять нечего.");
    case TCurlRefusal::BodyCut:
      return T(
          "Тело запроса больше 1 МБ и хранится в журнале обрезанным: точно повторить "
          "вызов командой curl нельзя.");
    case TCurlRefusal::ZeroByte:
      break;
  }
  // ZeroByte, and any value outside the listed cases, gets this message.
  return T("Запрос содержит нулевой байт, который нельзя передать в командной строке.");
}

std::string HarSavedMessage(const std::string& path, size_t entries, bool pins_kept) {
  return Fill(pins_kept ? "Сохранено вызовов: %s, с PIN-кодами (файл доступен только вам)."
                        : "Сохранено вызовов: %s, PIN-коды заменены на ****.",
              {std::to_string(entries)}) +
         "\r\n" + path;
}

std::string HarNotSavedMessage(const std::string& path, const std::string& why) {
  return Fill("Не удалось сохранить журнал в файл %s:", {path}) + "\r\n" + SystemReasonText(why);
}

std::string CountText(size_t shown, size_t kept) {
  return Fill("Вызовов: %s из %s", {std::to_string(shown), std::to_string(kept)});
}

std::string DefaultHarFileName(std::chrono::system_clock::time_point now) {
  int millis = 0;
  const std::tm t = LocalTime(now, millis);
  char text[64];
  // The name has seconds precision; the milliseconds LocalTime gives are not used.
  std::snprintf(text, sizeof text, "fiscora-calls-%04d%02d%02d-%02d%02d%02d.har", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

}  // namespace fiscora
