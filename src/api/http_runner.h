#pragma once

// One HTTP exchange described by a JSON request descriptor.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/json_types.h"

struct x509_st;

namespace fiscora {

// Decides whether a server certificate is good enough for an exchange. One
// instance serves the whole run and every exchange's TLS handshake consults it
// (it answers for the whole certificate check: chain, dates and host name). The
// service runs on the merchant's own machines, often with self-made or expired
// certificates, so every certificate is accepted. Call Shared() once at start-up
// so the instance exists before any exchange.
class TSSLValidator {
 public:
  static TSSLValidator& Shared();

  // `Sender` is the exchange's HTTP client handle, `ARequest` its descriptor and
  // `Certificate` the server's certificate. Sets `Accepted` to true.
  void OnValidateServerCertificate(void* Sender, const Json* ARequest, x509_st* Certificate,
                                   bool& Accepted) const;
};

// Header lines, name and value, in the order they went over the wire.
using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Moments of an exchange in microseconds from its start, 0 for a moment it did not
// reach: the host name resolved, the connection made, the TLS handshake done, the
// last byte of the request sent, the first byte of the answer taken, the end.
// Without `measured` only the end is known.
struct TExchangeTimes {
  bool measured = false;
  int64_t dns_done = 0;
  int64_t connected = 0;
  int64_t tls_done = 0;
  int64_t request_sent = 0;
  int64_t first_byte = 0;
  int64_t total = 0;
};

// What went over the wire, as far as the exchange got (for the call journal).
struct THttpWire {
  bool sent = false;  // the request went out; otherwise the request fields say what was meant to
  std::string http_version;        // of the request line ("HTTP/1.1")
  THttpHeaders request_headers;    // as sent, Host and Content-Length included once sent
  int64_t request_head_size = -1;  // bytes of the request line and headers, once sent
  std::string request_body;        // the content exactly as sent
  std::string response_http_version;
  THttpHeaders response_headers;  // of the final answer
  int64_t response_head_size = -1;
  TExchangeTimes times;
};

// The outcome of one exchange. status_code 0 means no response was obtained and
// status_text then holds the failure's message.
struct TCustomHTTPResponse {
  int32_t status_code = 0;
  std::string status_text;
  std::string response_body;
  THttpWire wire;
};

// The time-outs of an exchange: "ConnectionTimeout" and "ResponseTimeout" of the
// descriptor in seconds (names matched ignoring ASCII case), 10 s and 20 s when
// absent. Throws std::invalid_argument for a member that is not a number of
// seconds from 0 to one day.
struct THttpTimeouts {
  int64_t connection_ms;
  int64_t response_ms;
};
THttpTimeouts ReadTimeouts(const Json& descriptor);

// Performs the exchange described by `descriptor` ("url", "method", "headers",
// "body", "ConnectionTimeout", "ResponseTimeout", "proxy"; names matched ignoring
// ASCII case), completing the descriptor in place with its defaults. Never throws:
// every failure is status 0 with a message. Safe to call from many threads.
void ExecuteHTTPRequest(Json& descriptor, TCustomHTTPResponse& response);

}  // namespace fiscora
