#pragma once

// A recorded session: the HAR 1.2 file the configurator's call journal saves,
// read into its calls in the order they were made.
//
// What is taken from each entry: the request's method, URL, headers and body
// ("postData"."text"), and the answer's status, reason, body ("content"."text")
// and transport error. The journal's own members: "_transportError" and
// "_responseCode" on the entry, "_truncated" (the original size of a body that
// was cut) on "postData" and "content". A PIN the journal masked stands as
// "****" in every member "pin" and "access_pin", in requests and answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fiscora::replay {

// The largest session file read: 1,000 calls with bodies of up to 1 MB each, both
// ways, and room for the rest of the entries.
inline constexpr size_t kMaxHarBytes = size_t{256} * 1024 * 1024;

// What the journal writes in place of a PIN.
inline constexpr std::string_view kPinMask = "****";

struct THarHeader {
  std::string name;
  std::string value;
};

struct THarEntry {
  size_t number = 0;  // position in the session, from 1
  std::string method;
  std::string url;
  std::string path;  // of the URL, with its query; "/" when it has none
  std::vector<THarHeader> headers;
  bool has_body = false;  // "postData" with a "text"
  std::string body;
  std::optional<uint64_t> body_truncated;  // the original size when the body was cut
  int status = 0;                          // 0: the call failed in transport
  std::string status_text;
  std::string answer;  // the answer's body as received
  std::optional<uint64_t> answer_truncated;
  std::optional<int64_t> response_code;  // "_responseCode"
  std::string transport_error;           // "_transportError"
};

struct THarSession {
  std::string creator;  // "creator"."name" and "version"
  std::vector<THarEntry> entries;
};

struct THarReadResult {
  bool ok = false;
  std::string error;  // one line, when !ok
  THarSession session;
};

// Reads the text of a session file. A text that is not such a file, or holds no
// call, is refused with the reason (naming the entry where it matters).
THarReadResult ParseHar(std::string_view text);

// Reads a session file of at most kMaxHarBytes. The error names the reason only
// ("No such file or directory", "larger than 268435456 bytes"), not the file.
THarReadResult ReadHarFile(const std::string& path);

// The path of a URL with its query and without its fragment: "/TradeOperation"
// for "http://127.0.0.1:8080/TradeOperation"; "/" when the URL names none.
std::string PathOfUrl(std::string_view url);

}  // namespace fiscora::replay
