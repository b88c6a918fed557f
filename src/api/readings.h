#pragma once

// Reading the outcome of a service call: the response envelope
// {"response_code", "response_data"} and the four ways a completion turns an
// outcome into a success reaction or a message. Plain C++, no Qt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/http_runner.h"
#include "api/service.h"
#include "model/json_types.h"

namespace fiscora {

// The service's answer. An empty body reads as "{}": code 0, empty data.
struct TEnvelope {
  int64_t code = 0;  // "response_code"
  // "response_data" as text to show: a text as it came, other values as readable
  // compact JSON (letters as they are, never \u escapes).
  std::string data;
  Json data_json;  // "response_data" as it came (null when absent)
};

// A body parsed as an envelope, or why it could not be.
struct TEnvelopeResult {
  bool ok = false;
  TEnvelope envelope;
  std::string error;  // the parser's message when !ok
  // Not read at all: reading it would have taken more memory than its size allows.
  bool too_costly = false;
};

// Reading an answer may take at most this many times its size in memory (as
// json::EstimateReadBytes puts it), and always kReadCostFloor: the service's
// answers come to five to seven times theirs, a text of very many small values
// (`[{},{},...]`) to over twenty. With its text, an answer then costs at most
// about ten times its size.
inline constexpr std::size_t kReadCostPerAnswerByte = 8;
inline constexpr std::size_t kReadCostFloor = std::size_t{16} << 20;

// Parses a response body. Member names are matched ignoring ASCII letter case.
// A body that would take more memory to read than the limits above is refused
// before it is read (`too_costly`).
TEnvelopeResult ReadEnvelope(std::string_view body);

// Everything a completion gets from its worker.
struct TCallOutcome {
  TCustomHTTPResponse response;
  TEnvelopeResult envelope;  // the parsed body (parsed in the worker)
  std::string failure;       // not empty: the call ended before the exchange, and why
  // What the call's TCallReactions::prepare made of the answer on the worker.
  std::optional<std::string> prepared;
};

// Whether the endpoint's reading looks into the body of an answer with this
// status: the connection check's 200 is success whatever the body holds, so that
// body is never parsed.
bool ReadingNeedsBody(const TServiceEndpoint& endpoint, int32_t status_code);

// Builds the outcome of an exchange, parsing its body unless `read_body` is false
// (the envelope then stays unread: not ok, no error).
TCallOutcome MakeCallOutcome(TCustomHTTPResponse response, bool read_body = true);
// The outcome of a call that could not be performed.
TCallOutcome MakeFailedOutcome(std::string why);

// What the completion does: run the success reaction and/or show a message.
struct TReadResult {
  bool success = false;
  std::string message;  // shown in a message box when not empty
};

TReadResult ReadConnectionCheck(const TCallOutcome& outcome);
// In the three readings below, a 200 whose envelope carries a non-zero
// "response_code" is a refusal and shows the result-code message.
// `unknown_outcome_text`: not empty for an operation that makes a document or
// changes the register; a call that went out but got no answer (status 0 with
// wire.sent) or a 200 whose body cannot be read then shows this text (the outcome
// is unknown) instead of the connection-error text or the "not JSON" error.
TReadResult ReadPlain(const TCallOutcome& outcome, std::string_view status0_text,
                      std::string_view unknown_outcome_text = {});
TReadResult ReadStatus(const TCallOutcome& outcome);
TReadResult ReadResultCode(const TCallOutcome& outcome);
// The reading the endpoint is declared with; a non-empty `unknown_outcome_text`
// stands for the endpoint's own for this call.
TReadResult ReadOutcome(const TServiceEndpoint& endpoint, const TCallOutcome& outcome,
                        std::string_view unknown_outcome_text = {});

// Fills "%s" and "%d" in order with the given texts; "%%" is a percent sign.
std::string FormatText(std::string_view format, const std::vector<std::string>& args);

// Messages for the two roads that never reach a normal reading.
std::string NotJsonMessage(const TCallOutcome& outcome);
std::string NotPerformedMessage(const TCallOutcome& outcome);
// The message for a completion step that failed while handling the answer.
std::string UnhandledFailureMessage(std::string_view what);
// "Response code: %sResponse text: %s" with the envelope's code and data. The
// template goes through the text lookup; where the applied pack gives no other
// form of it, its Russian form is shown, as every other text of the interface.
std::string ResultCodeMessage(const TEnvelope& envelope);
inline constexpr const char* kResultCodeTemplate = "Response code: %sResponse text: %s";
inline constexpr const char* kResultCodeTemplateRussian = "Код ответа: %sТекст ответа: %s";

// A JSON value as readable text: compact JSON whose strings keep their letters
// (only quotes, backslashes and control characters are escaped).
std::string ReadableJsonText(const Json& value);

}  // namespace fiscora
