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

void AppendReadableString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          json::AppendEscape(out, static_cast<unsigned char>(c));
        } else {
          out += c;  // letters above ASCII stay as they are (the text is UTF-8)
        }
    }
  }
  out += '"';
}

void AppendReadable(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        AppendReadableString(out, key);
        out += ':';
        AppendReadable(out, member);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ',';
        first = false;
        AppendReadable(out, element);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      AppendReadableString(out, value.get_ref<const std::string&>());
      return;
    case Json::value_t::number_float:
      json::AppendNumber(out, value.get<double>());
      return;
    default:  // null, booleans, whole numbers: as the writer gives them
      out += json::write(value);
      return;
  }
}

std::string ValueText(const Json* value) {
  if (value == nullptr || value->is_null()) return {};
  if (value->is_string()) return value->get<std::string>();
  return ReadableJsonText(*value);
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

std::string ReadableJsonText(const Json& value) {
  std::string text;
  AppendReadable(text, value);
  return text;
}

std::string ResultCodeMessage(const TEnvelope& envelope) {
  std::string format = T(kResultCodeTemplate);
  if (format == kResultCodeTemplate) format = kResultCodeTemplateRussian;
  return FormatText(format, {std::to_string(envelope.code) + kCRLF, envelope.data});
}

namespace {

// A call of an operation that went out but brought back nothing readable: the
// text, then what the transport said (status 0) or the status and the reader's words.
std::string UnknownOutcomeMessage(const TCallOutcome& outcome, std::string_view text) {
  const auto& r = outcome.response;
  if (r.status_code == 0) return T(text) + kCRLF + r.status_text;
  return T(text) + kCRLF + FormatText("[%d] %s", {std::to_string(r.status_code), r.status_text}) +
         kCRLF + outcome.envelope.error;
}

bool FitsShape(TDataShape shape, const Json& data) {
  switch (shape) {
    case TDataShape::List:
      return data.is_array();
    case TDataShape::Object:
      return data.is_object();
    case TDataShape::Any:
      break;
  }
  return true;
}

}  // namespace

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
                      std::string_view unknown_outcome_text) {
  if (!outcome.failure.empty()) return {false, NotPerformedMessage(outcome)};
  const auto& r = outcome.response;
  if (r.status_code == 0) {
    // Sent, but no answer came (a time-out, a cut connection, an answer over the
    // size limit): for an operation that was to change something, whether it did is
    // unknown. Never sent (refused, no such host): nothing happened.
    if (r.wire.sent && !unknown_outcome_text.empty())
      return {false, UnknownOutcomeMessage(outcome, unknown_outcome_text)};
    return {false, T(status0_text)};
  }
  if (!outcome.envelope.ok) {
    // The service answered, but what it said cannot be read: for an operation that
    // was to change something, whether it did is unknown.
    if (r.status_code == 200 && !unknown_outcome_text.empty())
      return {false, UnknownOutcomeMessage(outcome, unknown_outcome_text)};
    return {false, NotJsonMessage(outcome)};
  }
  const TEnvelope& e = outcome.envelope.envelope;
  if (r.status_code == 200) {
    if (e.code != 0) return {false, ResultCodeMessage(e)};
    return {true, {}};
  }
  // A refusal without a reason would otherwise pass unnoticed: name the status then.
  if (e.data.empty())
    return {false, FormatText(T("Ошибка [%d] %s"),
                              {std::to_string(r.status_code), kCRLF + r.status_text})};
  return {false, e.data};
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
      if (r.status_code == 200) {
        if (outcome.envelope.envelope.code != 0)
          return {false, ResultCodeMessage(outcome.envelope.envelope)};
        return {true, {}};
      }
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

TReadResult ReadOutcome(const TServiceEndpoint& endpoint, const TCallOutcome& outcome,
                        std::string_view unknown_outcome_text) {
  TReadResult read;
  switch (endpoint.reading) {
    case TReading::ConnectionCheck:
      return ReadConnectionCheck(outcome);
    case TReading::Plain:
      read = ReadPlain(
          outcome, endpoint.status0_text,
          unknown_outcome_text.empty() ? endpoint.unknown_outcome_text : unknown_outcome_text);
      break;
    case TReading::Status:
      read = ReadStatus(outcome);
      break;
    case TReading::ResultCode:
      read = ReadResultCode(outcome);
      break;
    default:
      return {false, NotPerformedMessage(MakeFailedOutcome("unknown reading"))};
  }
  // A success whose data is not what the reaction reads (the service's reason as a
  // text where a list belongs) shows the service's code and text, not a reaction
  // that trips over it.
  if (read.success && !FitsShape(endpoint.data_shape, outcome.envelope.envelope.data_json))
    return {false, ResultCodeMessage(outcome.envelope.envelope)};
  return read;
}

}  // namespace fiscora
