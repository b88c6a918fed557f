/*
 * Turns journal records into HAR 1.2 text and supplies the helpers it needs. WriteHar sorts a copy
 * of the entries by sequence and writes each one through Entry, which calls Request, Response and
 * Timings on one json::TextWriter. Their Begin/End and Key/value calls must pair in exactly this
 * nesting. Bodies pass through MaskPin unless PINs are kept; it is a single forward scan over raw
 * text that tracks only whether the next string is a key.
 */
#include "journal/har_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora {

namespace {

// --- the PIN mask: a walk over the body's text ----------------------------------------

bool IsJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t SkipSpace(std::string_view s, size_t i) {
  while (i < s.size() && IsJsonSpace(s[i])) ++i;
  return i;
}

// Just past the string that starts at s[i] ('"'), or npos when it does not end.
size_t ClosedStringEnd(std::string_view s, size_t i) {
  // A backslash skips the byte after it. Example: for "a\"b" the escaped quote is skipped and the
  // result is 6, just past the final quote.
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

// Just past the value that starts at s[i], or npos when it does not end.
size_t ValueEnd(std::string_view s, size_t i) {
  if (i >= s.size()) return std::string_view::npos;
  if (s[i] == '"') return ClosedStringEnd(s, i);
  if (s[i] == '{' || s[i] == '[') {
    // Both kinds of bracket count alike and strings are jumped over, so brackets inside strings do
    // not count. For {"a":[1]} depth goes 1, 2, 1, 0, and the result is just past the final brace.
    int depth = 0;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"') {
        i = ClosedStringEnd(s, i);
        if (i == std::string_view::npos) return i;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return std::string_view::npos;
  }
  while (i < s.size() && !IsJsonSpace(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
  return i;
}

// A key's text with its escapes read (enough to compare it with an ASCII name).
std::string KeyText(std::string_view quoted) {
  std::string key;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '\\' && i + 2 < quoted.size()) {
      c = quoted[++i];
      if (c == 'u' && i + 4 < quoted.size()) {
        unsigned code = 0;
        std::sscanf(std::string(quoted.substr(i + 1, 4)).c_str(), "%4x", &code);
        c = code < 0x80 ? static_cast<char>(code) : '?';
        i += 4;
      }
    }
    key += c;
  }
  return key;
}

// --- writing --------------------------------------------------------------------

double Ms(int64_t us) {
  return static_cast<double>(us) / 1000.0;
}

void Headers(json::TextWriter& w, const THttpHeaders& headers) {
  w.BeginArray();
  for (const auto& [name, value] : headers) {
    w.Element();
    w.BeginObject();
    w.Key("name");
    w.String(name);
    w.Key("value");
    w.String(value);
    w.EndObject();
  }
  w.EndArray();
}

void EmptyArray(json::TextWriter& w, const char* key) {
  w.Key(key);
  w.BeginArray();
  w.EndArray();
}

std::string HeaderValue(const THttpHeaders& headers, std::string_view name) {
  for (const auto& [n, v] : headers)
    if (json::KeyEquals(n, name)) return v;
  return {};
}

// A kept body's "text", with "_truncated" (the whole body's size) when it was cut.
void BodyText(json::TextWriter& w, const TKeptBody& body, const std::string& text) {
  w.Key("text");
  w.String(text);
  if (body.Cut()) {
    w.Key("_truncated");
    w.UInt(body.size);
  }
}

// The method is always written as POST. A call that was never sent gets -1 for both sizes; without
// a Content-Type header the MIME type falls back to application/json.
void Request(json::TextWriter& w, const TCallRecord& r, bool keep_pins) {
  w.Key("request");
  w.BeginObject();
  w.Key("method");
  w.String("POST");
  w.Key("url");
  w.String(r.url);
  w.Key("httpVersion");
  w.String(r.http_version);
  EmptyArray(w, "cookies");
  w.Key("headers");
  Headers(w, r.request_headers);
  EmptyArray(w, "queryString");
  w.Key("postData");
  w.BeginObject();
  w.Key("mimeType");
  const std::string type = HeaderValue(r.request_headers, "Content-Type");
  w.String(type.empty() ? "application/json" : type);
  BodyText(w, r.request_body, keep_pins ? r.request_body.text : MaskPin(r.request_body.text));
  w.EndObject();
  w.Key("headersSize");
  w.Int(r.sent ? r.request_head_size : -1);
  w.Key("bodySize");
  w.Int(r.sent ? static_cast<long long>(r.request_body.size) : -1);
  w.EndObject();
}

void Response(json::TextWriter& w, const TCallRecord& r, bool keep_pins) {
  // A status of 0 stands for no answer. Only bodySize then becomes -1, while headersSize is
  // written as recorded.
  const bool answered = r.status != 0;
  w.Key("response");
  w.BeginObject();
  w.Key("status");
  w.Int(r.status);
  w.Key("statusText");
  w.String(r.status_text);
  w.Key("httpVersion");
  w.String(r.response_http_version);
  EmptyArray(w, "cookies");
  w.Key("headers");
  Headers(w, r.response_headers);
  w.Key("content");
  w.BeginObject();
  w.Key("size");
  w.UInt(r.response_body.size);
  w.Key("mimeType");
  w.String(HeaderValue(r.response_headers, "Content-Type"));
  BodyText(w, r.response_body, keep_pins ? r.response_body.text : MaskPin(r.response_body.text));
  w.EndObject();
  w.Key("redirectURL");
  w.String("");
  w.Key("headersSize");
  w.Int(r.response_head_size);
  w.Key("bodySize");
  w.Int(answered ? static_cast<long long>(r.response_body.size) : -1);
  w.EndObject();
}

void Timings(json::TextWriter& w, const THarTimings& t) {
  w.Key("timings");
  w.BeginObject();
  const std::pair<const char*, double> phases[] = {
      {"blocked", t.blocked}, {"dns", t.dns},         {"connect", t.connect}, {"send", t.send},
      {"wait", t.wait},       {"receive", t.receive}, {"ssl", t.ssl}};
  for (const auto& [name, value] : phases) {
    w.Key(name);
    w.Double(value);
  }
  w.EndObject();
}

// Timings are worked out once, so "time" and the "timings" phases come from the same numbers.
void Entry(json::TextWriter& w, const TCallRecord& r, bool keep_pins) {
  const THarTimings timings = HarTimings(r.times);
  w.Element();
  w.BeginObject();
  w.Key("startedDateTime");
  w.String(IsoDateTime(r.started));
  w.Key("time");
  w.Double(timings.total);
  Request(w, r, keep_pins);
  Response(w, r, keep_pins);
  w.Key("cache");
  w.BeginObject();
  w.EndObject();
  Timings(w, timings);
  // Only a call without a status carries "_transportError"; "_responseCode" is written only when
  // the record holds one.
  if (r.status == 0) {
    w.Key("_transportError");
    w.String(r.transport_error);
  }
  if (r.response_code) {
    w.Key("_responseCode");
    w.Int(*r.response_code);
  }
  w.EndObject();
}

}  // namespace

// Example: {"pin": "1234", "a": 1} becomes {"pin": "****", "a": 1}. The text up to the value is
// copied, the mask is added, and copying resumes at the value's end. A whole object or array under
// a PIN key becomes one masked string.
std::string MaskPin(std::string_view body) {
  // One pass over the text, knowing at each string whether it is a member's key; it
  // works on a body the journal cut short as well, masking what it holds.
  std::string out;
  size_t copied = 0;
  // The stack holds true for an object. expect_key becomes true after an object's "{" or after a
  // comma inside an object, and false after a key or any closing bracket.
  std::vector<bool> in_object;  // the containers we are in: object or array
  bool expect_key = false;
  size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '"') {
      const size_t end = ClosedStringEnd(body, i);
      // An unterminated string ends the scan; its tail is appended unchanged below.
      if (end == std::string_view::npos) break;
      // Strings that are not keys are skipped whole, so braces and commas inside them never change
      // the state.
      if (!expect_key) {
        i = end;
        continue;
      }
      expect_key = false;
      const std::string key = KeyText(body.substr(i, end - i));
      const bool pin = json::KeyEquals(key, "pin") || json::KeyEquals(key, "access_pin");
      i = SkipSpace(body, end);
      if (i >= body.size() || body[i] != ':') continue;
      i = SkipSpace(body, i + 1);
      if (!pin || i >= body.size()) continue;
      const size_t value_end = ValueEnd(body, i);
      // An empty or absent PIN tells nothing: it stays, so the body is replayed as sent.
      const std::string_view value = body.substr(i, value_end - i);
      if (value == "\"\"" || value == "null") {
        i = value_end;
        continue;
      }
      out.append(body.substr(copied, i - copied));
      out += '"';
      out += kMaskedPin;
      out += '"';
      // A value that runs to the end of a cut body is masked to the end, and nothing more is
      // scanned.
      copied = value_end == std::string_view::npos ? body.size() : value_end;
      if (value_end == std::string_view::npos) break;
      i = value_end;
      continue;
    }
    if (c == '{' || c == '[') {
      in_object.push_back(c == '{');
      expect_key = c == '{';
    } else if (c == '}' || c == ']') {
      if (!in_object.empty()) in_object.pop_back();
      expect_key = false;
    } else if (c == ',') {
      expect_key = !in_object.empty() && in_object.back();
    }
    ++i;
  }
  // Appends everything after the last masked value, or the whole body when nothing was masked.
  out.append(body.substr(std::min(copied, body.size())));
  return out;
}

// Example without TLS: dns_done 2000, connected 5000, later moments 0, total 9000. Index 1 is the
// last reached, so the ends become 2000, 5000, 9000, 9000, 9000. That gives dns 2, connect 3, send
// 4, wait 0 and receive 0 ms.
THarTimings HarTimings(const TExchangeTimes& times) {
  THarTimings t;
  // A negative total is taken as 0, so every phase is at least 0 ms.
  const int64_t total = std::max<int64_t>(times.total, 0);
  if (!times.measured) {
    // Only the whole is known: it is time spent waiting for the exchange.
    t.wait = Ms(total);
    t.total = t.wait;
    return t;
  }
  // The moments that end each phase. One that was not reached, where no later one
  // was either, is where the exchange stopped: its phase takes the rest.
  int64_t ends[5] = {times.dns_done, std::max(times.connected, times.tls_done), times.request_sent,
                     times.first_byte, total};
  int last_reached = -1;
  for (int i = 0; i < 4; ++i)
    if (ends[i] > 0) last_reached = i;
  for (int i = last_reached + 1; i < 4; ++i) ends[i] = total;
  int64_t previous = 0;
  // Each end is clamped between the one before and the total, so no phase is negative and the
  // phases (ssl aside) add up to the total.
  for (int64_t& end : ends) {
    end = std::clamp<int64_t>(end, previous, total);
    previous = end;
  }
  t.blocked = -1;
  t.dns = Ms(ends[0]);
  t.connect = Ms(ends[1] - ends[0]);
  // ssl spans connected to tls_done, both held inside the connect phase; connected 3000 and
  // tls_done 5000 give 2 ms. It stays -1 when no TLS moment was recorded.
  if (times.tls_done > 0)
    t.ssl = Ms(std::clamp<int64_t>(times.tls_done, ends[0], ends[1]) -
               std::clamp<int64_t>(times.connected, ends[0], ends[1]));
  t.send = Ms(ends[2] - ends[1]);
  t.wait = Ms(ends[3] - ends[2]);
  t.receive = Ms(ends[4] - ends[3]);
  t.total = Ms(total);
  return t;
}

// For moments before 1970 the milliseconds are moved into 0..999: -1500 ms gives seconds -2 and
// millis 500.
std::string IsoDateTime(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(moment.time_since_epoch()).count();
  time_t seconds = static_cast<time_t>(ms / 1000);
  int64_t millis = ms % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  // Zone offsets stay within a day.
  const int offset = static_cast<int>(std::clamp<long>(local.tm_gmtoff / 60, -1439, 1439));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(millis), offset < 0 ? '-' : '+',
                std::abs(offset) / 60, std::abs(offset) % 60);
  return text;
}

std::string WriteHar(const TJournalEntries& entries, const THarOptions& options) {
  TJournalEntries ordered = entries;
  // A stable sort on a copy: the caller's list stays as it was, and entries with equal sequence
  // keep their given order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
  std::string out;
  json::TextWriter w(out, true, false);
  w.BeginObject();
  w.Key("log");
  w.BeginObject();
  w.Key("version");
  w.String("1.2");
  w.Key("creator");
  w.BeginObject();
  w.Key("name");
  w.String(kHarCreatorName);
  w.Key("version");
  w.String(options.creator_version);
  w.EndObject();
  w.Key("entries");
  w.BeginArray();
  for (const auto& entry : ordered) Entry(w, *entry, options.keep_pins);
  w.EndArray();
  w.EndObject();
  w.EndObject();
  out += "\r\n";
  return out;
}

}  // namespace fiscora
