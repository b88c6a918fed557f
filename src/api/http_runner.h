#pragma once

// One HTTP exchange described by a JSON request descriptor.

#include <cstdint>
#include <string>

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

// The outcome of one exchange. status_code 0 means no response was obtained and
// status_text then holds the failure's message.
struct TCustomHTTPResponse {
  int32_t status_code = 0;
  std::string status_text;
  std::string response_body;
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
