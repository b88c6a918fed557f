#pragma once

// One HTTP exchange described by a JSON request descriptor.

#include <string>

#include "model/json_types.h"

namespace fiscora {

// The outcome of one exchange. status_code 0 means no response was obtained and
// status_text then holds the failure's message.
struct TCustomHTTPResponse {
  int32_t status_code = 0;
  std::string status_text;
  std::string response_body;
};

// Performs the exchange described by `descriptor` ("url", "method", "headers",
// "body", "ConnectionTimeout", "ResponseTimeout", "proxy"; names matched ignoring
// ASCII case), completing the descriptor in place with its defaults. Never throws:
// every failure is status 0 with a message. Safe to call from many threads.
void ExecuteHTTPRequest(Json& descriptor, TCustomHTTPResponse& response);

}  // namespace fiscora
