#pragma once

// The record of one service call as the call journal keeps it: the request as it
// went over the wire (URL, headers, body), the answer (status, headers, body) or
// the transport failure, and when and how long. The call frame makes one on the
// call's worker for every call, performed or not, and hands it to the window's
// recorder. Plain C++, no Qt.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/http_runner.h"
#include "model/json_types.h"

namespace fiscora {

// A body is kept whole up to this many bytes; a longer one is kept cut.
inline constexpr size_t kKeptBodyBytes = size_t{1024} * 1024;

// A body as the journal keeps it.
struct TKeptBody {
  std::string text;   // the first bytes of the body, cut at a character boundary
  uint64_t size = 0;  // the size of the whole body in bytes
  bool Cut() const { return text.size() < size; }
};

// At most `limit` bytes of `text`, never ending inside a UTF-8 character.
TKeptBody KeepBody(std::string_view text, size_t limit = kKeptBodyBytes);

struct TCallRecord {
  uint64_t sequence = 0;  // the order in which the calls were started
  std::chrono::system_clock::time_point started;
  std::string path;  // the endpoint's path ("/Ping")

  // The request. When it never went out (`sent` false) the fields say what it was
  // meant to be.
  bool sent = false;
  std::string url;  // every call is a POST
  std::string http_version = "HTTP/1.1";
  THttpHeaders request_headers;
  int64_t request_head_size = -1;  // bytes of the request line and headers; -1 unknown
  TKeptBody request_body;

  // The answer. Status 0: none came, and `transport_error` says why.
  int32_t status = 0;
  std::string status_text;  // the reason phrase
  std::string transport_error;
  std::string response_http_version;
  THttpHeaders response_headers;
  int64_t response_head_size = -1;
  TKeptBody response_body;
  std::optional<int64_t> response_code;  // the envelope's "response_code", when it had one

  TExchangeTimes times;  // as measured by the runner; only `total` for a call not sent
};

// Takes in what a worker has after its exchange: `descriptor` as the runner
// completed it, `response` with what went over the wire. A request the runner did
// not describe (an exchange replaced in a test, a descriptor it refused) is
// described from the descriptor. `elapsed_us` counts when the runner measured nothing.
TCallRecord MakeCallRecord(std::string_view path, const Json& descriptor,
                           TCustomHTTPResponse& response, int64_t elapsed_us);

// The "response_code" of an answer's envelope: the first top-level member of that
// name (ASCII letter case aside) when it holds an integer, or a number or text
// that reads as one; none otherwise, or when the body is not a JSON object. Stops
// reading at that member.
std::optional<int64_t> EnvelopeResponseCode(std::string_view body);

// Where the frame hands its records. Record runs on the call's worker.
class ICallRecorder {
 public:
  virtual ~ICallRecorder() = default;
  virtual void Record(TCallRecord record) = 0;
};

}  // namespace fiscora
