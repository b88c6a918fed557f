// A service answer through the readings.
//
// The input is an answer as a tester would write it down: the first line holds
// the HTTP status and its reason phrase ("403 Forbidden"), the rest is the body.
// Every endpoint reads it; none may throw, every failure must come with a
// message, and "response_data" that is not a text must be JSON text the reader
// accepts.

#include <cstdint>
#include <string>
#include <string_view>

#include "api/readings.h"
#include "api/service.h"
#include "fuzz_check.h"
#include "model/json_text.h"

namespace {

using namespace fiscora;
using fuzz::Check;
using fuzz::Fail;

TCustomHTTPResponse ParseAnswer(std::string_view input) {
  TCustomHTTPResponse response;
  const std::size_t eol = input.find('\n');
  std::string_view head = input.substr(0, eol);
  if (eol != std::string_view::npos) response.response_body = std::string(input.substr(eol + 1));
  bool negative = false;
  if (!head.empty() && head.front() == '-') {
    negative = true;
    head.remove_prefix(1);
  }
  int64_t status = 0;
  while (!head.empty() && head.front() >= '0' && head.front() <= '9' && status < 100000000) {
    status = status * 10 + (head.front() - '0');
    head.remove_prefix(1);
  }
  response.status_code = static_cast<int32_t>(negative ? -status : status);
  if (!head.empty() && head.front() == ' ') head.remove_prefix(1);
  response.status_text = std::string(head);
  return response;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseFuzzTimeZone();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const TCallOutcome outcome = MakeCallOutcome(ParseAnswer(input));

  const TEnvelopeResult& envelope = outcome.envelope;
  Check(envelope.ok != !envelope.error.empty(), "an envelope is both read and refused, or neither",
        envelope.error);
  if (envelope.ok && !envelope.envelope.data_json.is_string() &&
      !envelope.envelope.data_json.is_null()) {
    try {
      json::parse(envelope.envelope.data);
    } catch (const std::exception& e) {
      Fail("the reader refused the text of \"response_data\"",
           std::string(e.what()) + "\n" + envelope.envelope.data);
    }
  }

  for (const TServiceEndpoint& endpoint : kServiceEndpoints) {
    TReadResult read;
    try {
      read = ReadOutcome(endpoint, outcome);
    } catch (const std::exception& e) {
      Fail("a reading threw", std::string(endpoint.path) + ": " + e.what());
    } catch (...) {
      Fail("a reading threw", std::string(endpoint.path));
    }
    Check(read.success || !read.message.empty(), "a failed reading shows no message",
          std::string(endpoint.path));
  }
  return 0;
}
