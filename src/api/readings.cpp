#include "api/readings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lang/translate.h"
#include "model/json_mapping.h"
#include "model/json_read_cost.h"
#include "model/json_text.h"

namespace fiscora {

namespace {

int64_t ReadCode(const Json* value) {
  if (value == nullptr) return 0;
  if (value->is_number_integer()) return value->get<int64_t>();
  if (value->is_number_float()) {
    double d = value->get<double>();
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return 0;
    return static_cast<int64_t>(d);
  }
  if (value->is_string()) {
    const std::string& s = value->get_ref<const std::string&>();
    try {
      size_t used = 0;
      long long v = std::stoll(s, &used, 10);
      return used == s.size() ? v : 0;
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

std::string ValueText(const Json* value) {
  if (value == nullptr || value->is_null()) return {};
  if (value->is_string()) return value->get<std::string>();
  return json::write(*value);
}

std::string T(std::string_view text) {
  return TranslateText(text);
}

const char* kCRLF = "\r\n";

}  // namespace

TEnvelopeResult ReadEnvelope(std::string_view body) {
  TEnvelopeResult result;
  const std::size_t cost = json::EstimateReadBytes(body);
  if (cost > std::max(kReadCostFloor, kReadCostPerAnswerByte * body.size())) {
    result.too_costly = true;
    result.error = "reading it would take about " + std::to_string(cost >> 20) +
                   " MB of memory, more than " + std::to_string(kReadCostPerAnswerByte) +
                   " times its size of " + std::to_string(body.size()) + " bytes";
    return result;
  }
  Json parsed;
  try {
    // The system's own reader: an empty body is "{}", the first of two keys wins,
    // and nesting is limited, so nothing later walks an unbounded depth.
    parsed = json::parse(body);
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  if (!parsed.is_object()) {
    result.error = "expected a JSON object, got " + std::string(parsed.type_name());
    return result;
  }
  // The parsed answer is not kept: its "response_data" is taken over, not copied.
  Json* data = const_cast<Json*>(json::FindKey(parsed, "response_data"));
  result.envelope.code = ReadCode(json::FindKey(parsed, "response_code"));
  result.envelope.data = ValueText(data);
  if (data != nullptr) result.envelope.data_json = std::move(*data);
  result.ok = true;
  return result;
}

bool ReadingNeedsBody(const TServiceEndpoint& endpoint, int32_t status_code) {
  return !(endpoint.reading == TReading::ConnectionCheck && status_code == 200);
}

TCallOutcome MakeCallOutcome(TCustomHTTPResponse response, bool read_body) {
  TCallOutcome outcome;
  if (read_body) outcome.envelope = ReadEnvelope(response.response_body);
  outcome.response = std::move(response);
  return outcome;
}

TCallOutcome MakeFailedOutcome(std::string why) {
  TCallOutcome outcome;
  outcome.failure = why.empty() ? std::string("unknown failure") : std::move(why);
  return outcome;
}

std::string FormatText(std::string_view format, const std::vector<std::string>& args) {
  return FillPlaceholders(format, args, TMissingValue::Keep);
}

std::string NotJsonMessage(const TCallOutcome& outcome) {
  return (outcome.envelope.too_costly ? T("Ошибка: ответ сервиса слишком велик для чтения")
                                      : T("Ошибка: ответ сервиса не является JSON")) +
         kCRLF +
         FormatText("[%d] %s",
                    {std::to_string(outcome.response.status_code), outcome.response.status_text}) +
         kCRLF + outcome.envelope.error;
}

std::string NotPerformedMessage(const TCallOutcome& outcome) {
  return T("Ошибка: запрос к сервису не выполнен") + kCRLF + outcome.failure;
}

std::string UnhandledFailureMessage(std::string_view what) {
  return T("Ошибка: ответ сервиса не удалось обработать") + kCRLF + std::string(what);
}

std::string ResultCodeMessage(const TEnvelope& envelope) {
  return FormatText(T("Response code: %sResponse text: %s"),
                    {std::to_string(envelope.code) + kCRLF, envelope.data});
}

TReadResult ReadConnectionCheck(const TCallOutcome& outcome) {
  if (!outcome.failure.empty()) return {false, NotPerformedMessage(outcome)};
  const auto& r = outcome.response;
  const std::string prefix = T("Ошибка соединения") + kCRLF;
  switch (r.status_code) {
    case 0:
      return {false, prefix + r.status_text};
    case 200:
      return {true, T("Соединение установлено")};
    case 403:
      if (!outcome.envelope.ok) return {false, NotJsonMessage(outcome)};
      return {false, prefix + outcome.envelope.envelope.data};
    default: {
      // Any other answer is still a failed check: say which one it was.
      std::string text =
          prefix + FormatText("[%d] %s", {std::to_string(r.status_code), r.status_text});
      if (outcome.envelope.ok && !outcome.envelope.envelope.data.empty())
        text += kCRLF + outcome.envelope.envelope.data;
      return {false, text};
    }
  }
}

TReadResult ReadPlain(const TCallOutcome& outcome, std::string_view status0_text,
                      bool success_reads_data, bool refuses_nonzero_code) {
  if (!outcome.failure.empty()) return {false, NotPerformedMessage(outcome)};
  const auto& r = outcome.response;
  if (r.status_code == 0) return {false, T(status0_text)};
  if (r.status_code == 200 && !success_reads_data && !outcome.envelope.ok) return {true, {}};
  // The success reaction reads "response_data", so a body that is not an envelope
  // cannot count as success either.
  if (!outcome.envelope.ok) return {false, NotJsonMessage(outcome)};
  if (r.status_code == 200) {
    if (refuses_nonzero_code && outcome.envelope.envelope.code != 0)
      return {false, ResultCodeMessage(outcome.envelope.envelope)};
    return {true, {}};
  }
  // A refusal without a reason would otherwise pass unnoticed: name the status then.
  if (outcome.envelope.envelope.data.empty())
    return {false, FormatText(T("Ошибка [%d] %s"),
                              {std::to_string(r.status_code), kCRLF + r.status_text})};
  return {false, outcome.envelope.envelope.data};
}

TReadResult ReadStatus(const TCallOutcome& outcome) {
  if (!outcome.failure.empty()) return {false, NotPerformedMessage(outcome)};
  const auto& r = outcome.response;
  const std::string status = std::to_string(r.status_code);
  switch (r.status_code) {
    case 200:
    case 400:
    case 403:
    case 500:
    case 501:
      if (!outcome.envelope.ok) return {false, NotJsonMessage(outcome)};
      if (r.status_code == 200) return {true, {}};
      return {false,
              FormatText(T("Ошибка [%d] %s"), {status, kCRLF + outcome.envelope.envelope.data})};
    default:
      return {false, FormatText(T("Ошибка [%d] %s"), {status, kCRLF + r.status_text})};
  }
}

TReadResult ReadResultCode(const TCallOutcome& outcome) {
  if (!outcome.failure.empty()) return {false, NotPerformedMessage(outcome)};
  if (!outcome.envelope.ok) return {false, NotJsonMessage(outcome)};
  const TEnvelope& e = outcome.envelope.envelope;
  if (outcome.response.status_code == 200 && e.code == 0) return {true, {}};
  return {false, ResultCodeMessage(e)};
}

TReadResult ReadOutcome(const TServiceEndpoint& endpoint, const TCallOutcome& outcome) {
  switch (endpoint.reading) {
    case TReading::ConnectionCheck:
      return ReadConnectionCheck(outcome);
    case TReading::Plain:
      return ReadPlain(outcome, endpoint.status0_text, endpoint.success_reads_data,
                       endpoint.refuses_nonzero_code);
    case TReading::Status:
      return ReadStatus(outcome);
    case TReading::ResultCode:
      return ReadResultCode(outcome);
  }
  return {false, NotPerformedMessage(MakeFailedOutcome("unknown reading"))};
}

}  // namespace fiscora
