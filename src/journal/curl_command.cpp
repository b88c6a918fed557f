/*
 * Builds a POSIX shell curl command that repeats one journal call. CurlCommand checks three
 * refusals in order: a missing URL, a cut body, then any zero byte. For the first that holds it
 * returns that refusal with an empty line; otherwise it writes the flags, the URL, the headers and
 * the body, each passed through ShellQuote.
 */
#include "journal/curl_command.h"

#include "model/json_mapping.h"

namespace fiscora {

namespace {

bool HasZeroByte(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

bool HasHeader(const THttpHeaders& headers, std::string_view name) {
  for (const auto& header : headers)
    if (json::KeyEquals(header.first, name)) return true;
  return false;
}

}  // namespace

// Example: it's becomes 'it'\''s': the quote closes, an escaped quote follows, and a new quote
// opens.
std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

TCurlCommand CurlCommand(const TCallRecord& record) {
  TCurlCommand command;
  if (record.url.empty()) {
    command.refusal = TCurlRefusal::NoUrl;
    return command;
  }
  if (record.request_body.Cut()) {
    command.refusal = TCurlRefusal::BodyCut;
    return command;
  }
  bool zero = HasZeroByte(record.url) || HasZeroByte(record.request_body.text);
  for (const auto& [name, value] : record.request_headers)
    zero = zero || HasZeroByte(name) || HasZeroByte(value);
  if (zero) {
    command.refusal = TCurlRefusal::ZeroByte;
    return command;
  }

  std::string& line = command.line;
  line = "curl --http1.1";
  // An address shorter than 8 bytes gives a shorter prefix, so it never matches.
  if (json::KeyEquals(record.url.substr(0, 8), "https://")) line += " --insecure --tls-max 1.2";
  line += " --url " + ShellQuote(record.url);
  for (const auto& [name, value] : record.request_headers) {
    // curl sends these itself, with the same values.
    if (json::KeyEquals(name, "Host") || json::KeyEquals(name, "Content-Length")) continue;
    // "Name;" is curl's way of sending a header with no value.
    std::string header = name;
    if (value.empty())
      header += ';';
    else
      header.append(": ").append(value);
    line.append(" --header ").append(ShellQuote(header));
  }
  // curl's own headers that the program does not send: "Name:" removes one.
  for (const char* own : {"Accept", "User-Agent", "Expect"})
    if (!HasHeader(record.request_headers, own))
      line += " --header " + ShellQuote(std::string(own) + ":");
  // --data-raw always goes on, even for an empty body, so curl makes a POST like the program's
  // calls.
  line += " --data-raw " + ShellQuote(record.request_body.text);
  return command;
}

}  // namespace fiscora
