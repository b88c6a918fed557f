/*
 * Reads a HAR session text into THarEntry records, one for each element of "log"."entries",
 * numbered from 1 in file order. ParseHar parses the whole text, checks the "log" object and its
 * "entries" list, takes the creator's name and version, and then passes each item to ReadEntry.
 * ReadEntry and its helpers stop at an unusable entry by throwing TBadEntry through Bad. ParseHar
 * catches it, makes its message the result's error and empties the session. Request and answer
 * bodies are moved out of the parsed tree, not copied, and ReadHarFile reads the file under a size
 * limit before handing its bytes to ParseHar.
 */
#include "har.h"

#include <exception>
#include <utility>

#include "common/file_io.h"
#include "model/json_text.h"
#include "model/json_types.h"

namespace fiscora::replay {

namespace {

// A member of a HAR object (names there are exact), or null.
const Json* Member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// Why an entry cannot be used; carries the message up to ParseHar.
struct TBadEntry {
  std::string message;
};

// Every caller relies on this never returning, so code after a failed check only runs on valid
// input. For example, entry 3 without "url" yields "entry 3: no \"url\"".
[[noreturn]] void Bad(const THarEntry& entry, const std::string& what) {
  throw TBadEntry{"entry " + std::to_string(entry.number) + ": " + what};
}

// A missing or null member is an error only when `required`; otherwise it gives empty text. A
// member of any non-string type is refused even when it is optional.
std::string Text(const THarEntry& entry, const Json& object, const char* name, bool required) {
  const Json* value = Member(object, name);
  if (value == nullptr || value->is_null()) {
    if (required) Bad(entry, std::string("no \"") + name + "\"");
    return {};
  }
  if (!value->is_string()) Bad(entry, std::string("\"") + name + "\" is not text");
  return value->get<std::string>();
}

// Moves a text member out of the file's tree: bodies may be large.
std::string TakeText(const THarEntry& entry, Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) Bad(entry, std::string("\"") + name + "\" is not text");
  return std::move(found->get_ref<std::string&>());
}

// A missing, null or false member means the body was not cut. A non-negative whole number is the
// original size. True means cut with no size given, returned as 0. Negative numbers, text and
// other types are refused: 2048 gives 2048, and true gives 0.
std::optional<uint64_t> Truncated(const THarEntry& entry, const Json& object) {
  const Json* value = Member(object, "_truncated");
  if (value == nullptr || value->is_null() || (value->is_boolean() && !value->get<bool>())) {
    return std::nullopt;
  }
  if (value->is_number_unsigned() || (value->is_number_integer() && value->get<int64_t>() >= 0)) {
    return value->get<uint64_t>();
  }
  if (value->is_boolean()) return 0;  // cut, size not told
  Bad(entry, "\"_truncated\" is not a size");
}

// Maps one character to its 6-bit value and accepts both alphabets: '+' and '-' give 62, '/' and
// '_' give 63, 'a' gives 26 and '0' gives 52. Any other character gives -1.
int DigitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Base64 (standard or URL alphabet, padding optional, whitespace ignored).
bool DecodeBase64(std::string_view in, std::string& out) {
  out.clear();
  uint32_t bits = 0;
  int count = 0;
  for (char c : in) {
    if (c == '=' || c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    const int v = DigitValue(c);
    if (v < 0) return false;
    // Bits that are no longer needed fall off the top of the 32-bit value. This is harmless,
    // because each byte is masked to its low 8 bits.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return true;
}

// "request" and "response" must be objects, and "method" and "url" are required. "headers",
// "postData" and "content" are optional, but each must have the right type when present. `item` is
// changed, because bodies are moved out of it.
THarEntry ReadEntry(Json& item, size_t number) {
  THarEntry entry;
  entry.number = number;
  if (!item.is_object()) Bad(entry, "not an object");
  auto request = item.find("request");
  if (request == item.end() || !request->is_object()) Bad(entry, "no \"request\" object");
  auto response = item.find("response");
  if (response == item.end() || !response->is_object()) Bad(entry, "no \"response\" object");

  entry.method = Text(entry, *request, "method", true);
  entry.url = Text(entry, *request, "url", true);
  entry.path = PathOfUrl(entry.url);
  if (const Json* headers = Member(*request, "headers"); headers != nullptr) {
    if (!headers->is_array()) Bad(entry, "the request's \"headers\" is not a list");
    for (const Json& h : *headers) {
      if (!h.is_object()) Bad(entry, "a request header is not an object");
      entry.headers.push_back({Text(entry, h, "name", true), Text(entry, h, "value", true)});
    }
  }
  auto post = request->find("postData");
  if (post != request->end() && !post->is_null()) {
    if (!post->is_object()) Bad(entry, "\"postData\" is not an object");
    // This is tested before TakeText. A "text" that is null still sets has_body, while the body
    // stays empty.
    entry.has_body = post->find("text") != post->end();
    entry.body = TakeText(entry, *post, "text");
    entry.body_truncated = Truncated(entry, *post);
  }

  // The status is checked to be an integer in 0..999 before get<int> reads it. A call that failed
  // in transport is recorded with 0.
  const Json* status = Member(*response, "status");
  if (status == nullptr || !status->is_number_integer() || status->get<int64_t>() < 0 ||
      status->get<int64_t>() > 999) {
    Bad(entry, "the response has no status number");
  }
  entry.status = status->get<int>();
  entry.status_text = Text(entry, *response, "statusText", false);
  auto content = response->find("content");
  if (content != response->end() && !content->is_null()) {
    if (!content->is_object()) Bad(entry, "\"content\" is not an object");
    entry.answer = TakeText(entry, *content, "text");
    entry.answer_truncated = Truncated(entry, *content);
    // An answer with base64 encoding is replaced by its decoded bytes, so `answer` always holds
    // the raw body. answer_truncated is read before this, from the same "content" object.
    if (Text(entry, *content, "encoding", false) == "base64") {
      std::string decoded;
      if (!DecodeBase64(entry.answer, decoded)) Bad(entry, "the answer's base64 text is damaged");
      entry.answer = std::move(decoded);
    }
  }
  if (const Json* code = Member(item, "_responseCode"); code != nullptr && !code->is_null()) {
    if (!code->is_number_integer()) Bad(entry, "\"_responseCode\" is not a whole number");
    entry.response_code = code->get<int64_t>();
  }
  entry.transport_error = Text(entry, item, "_transportError", false);
  return entry;
}

}  // namespace

std::string PathOfUrl(std::string_view url) {
  std::string_view rest = url;
  if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    const size_t path = rest.find_first_of("/?#");
    rest = path == std::string_view::npos ? std::string_view{} : rest.substr(path);
  }
  if (const size_t fragment = rest.find('#'); fragment != std::string_view::npos) {
    rest = rest.substr(0, fragment);
  }
  std::string path(rest);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

THarReadResult ParseHar(std::string_view text) {
  THarReadResult result;
  Json root;
  try {
    root = json::parse(text, json::DateTexts::Keep);
  } catch (const std::exception& e) {
    result.error = std::string("not a HAR file: ") + e.what();
    return result;
  }
  // contains() is called before operator[], so the non-const operator[] never inserts a "log"
  // member into root.
  Json* log = root.is_object() && root.contains("log") ? &root["log"] : nullptr;
  if (log == nullptr || !log->is_object()) {
    result.error = "not a HAR file: no \"log\" object";
    return result;
  }
  auto entries = log->find("entries");
  if (entries == log->end() || !entries->is_array()) {
    result.error = "not a HAR file: no \"log\".\"entries\" list";
    return result;
  }
  // The creator is optional: a name or version that is not text is ignored rather than refused.
  if (const Json* creator = Member(*log, "creator"); creator != nullptr && creator->is_object()) {
    const Json* name = Member(*creator, "name");
    const Json* version = Member(*creator, "version");
    if (name != nullptr && name->is_string()) result.session.creator = name->get<std::string>();
    if (version != nullptr && version->is_string()) {
      result.session.creator += " " + version->get<std::string>();
    }
  }
  // An empty "entries" list is an error, not an empty session.
  if (entries->empty()) {
    result.error = "the session holds no calls";
    return result;
  }
  // Entries are read in order with numbers from 1, and the first bad entry stops the loop.
  try {
    size_t number = 0;
    for (Json& item : *entries) result.session.entries.push_back(ReadEntry(item, ++number));
  } catch (const TBadEntry& bad) {
    result.error = bad.message;
    // Clearing the session means a failed result carries no entries that were read before the bad
    // one.
    result.session = {};
    return result;
  }
  result.ok = true;
  return result;
}

// The error text does not name the file; Run adds the path in front of it.
THarReadResult ReadHarFile(const std::string& path) {
  const TFileReadResult file = ReadRegularFile(path, kMaxHarBytes);
  if (!file.ok()) {
    THarReadResult result;
    result.error = FileReadErrorText(file, kMaxHarBytes);
    return result;
  }
  return ParseHar(file.bytes);
}

}  // namespace fiscora::replay
