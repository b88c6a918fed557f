#pragma once

// The Fiscora cash-core service as this configurator uses it: every endpoint with
// its path, the record sent as its body, the way its answer is read and the text
// shown when the service cannot be reached. Pages take their endpoint from here.

#include <array>
#include <string_view>

namespace fiscora {

// How a completion reads the outcome of a call. Whatever the reading, a 200 whose
// envelope carries a non-zero "response_code" is the service's refusal and shows
// the code and the service's text; only the connection check does not read the body.
enum class TReading {
  ConnectionCheck,  // "/Ping" only
  Plain,            // 200 = success; 0 = the endpoint's connection-error text; else the reason
  Status,      // 200 = success; else "Ошибка [%d] %s" with the reason or the transport text
  ResultCode,  // 200 with "response_code" 0 = success; else the code and the reason
};

// What the success reaction reads in "response_data". A success whose data has
// another shape (the service's reason as a text where a list belongs) shows the
// code and the service's text instead of running the reaction.
enum class TDataShape { Any, List, Object };

// Whose PIN a call sends as "pin": the administrator PIN of the settings page
// (connection check, registers, cashiers), or the operator PIN typed on the
// ticket or reports page.
enum class TPinSource { Administrator, Operator };

struct TServiceEndpoint {
  std::string_view path;
  std::string_view body;  // record sent as the body ("pin" always included)
  TReading reading;
  std::string_view status0_text;  // shown when the service is unreachable (plain reading)
  TDataShape data_shape = TDataShape::Any;
  // Not empty: the endpoint makes a fiscal document or changes the register, so a
  // call that went out but brought back no answer that can be read (a time-out
  // after sending, an answer over the size limit, a 200 whose body is not JSON)
  // leaves the outcome unknown; this text says so and what to check before trying
  // again. A call that never went out stays a plain failure. A page may set the
  // text for one call instead (TCallReactions::unknown_outcome_text).
  std::string_view unknown_outcome_text = {};
  TPinSource pin = TPinSource::Administrator;
};

// Shown, with the transport's or the reader's words, when a call that went out
// brought back no answer that can be read.
inline constexpr std::string_view kTicketUnknownText =
    "Чек отправлен, но ответ сервиса не получен или не прочитан: неизвестно, пробит ли чек. "
    "Прежде чем отправлять его снова, проверьте состояние кассы, например X-отчётом.";
inline constexpr std::string_view kZReportUnknownText =
    "Запрос Z-отчёта отправлен, но ответ сервиса не получен или не прочитан: неизвестно, "
    "закрыта ли смена. Прежде чем запрашивать Z-отчёт снова, проверьте состояние смены на "
    "странице касс или X-отчётом.";
inline constexpr std::string_view kMoneyPlacementUnknownText =
    "Ответ сервиса не получен или не прочитан: неизвестно, зарегистрирована ли операция. "
    "Прежде чем повторять её, проверьте состояние кассы, например X-отчётом.";

inline constexpr std::array<TServiceEndpoint, 14> kServiceEndpoints{{
    {"/Ping", "{pin}", TReading::ConnectionCheck, ""},
    {"/GetKKMList", "{pin}", TReading::Status, "", TDataShape::List},
    {"/GetOFDList", "{pin}", TReading::Status, "", TDataShape::List},
    {"/GetVendorId", "{pin, ofd_uid}", TReading::Status, "", TDataShape::Object},
    {"/GetPrinterList", "{pin}", TReading::ResultCode, "", TDataShape::List},
    {"/SaveKKM", "TKKMObject + pin", TReading::ResultCode, ""},
    {"/DeleteKKM", "TKKMObject + pin", TReading::ResultCode, ""},
    {"/GetOperatorList", "{pin}", TReading::Plain, "Ошибка соединения", TDataShape::List},
    {"/SaveOperator", "TKKMOperator + pin", TReading::Plain, "Ошибка соединения.",
     TDataShape::Object},
    {"/DeleteOperator", "TKKMOperator + pin", TReading::ResultCode, ""},
    {"/TradeOperation", "TSimpleTicketRequest", TReading::Plain, "Ошибка соединения.",
     TDataShape::Any, kTicketUnknownText, TPinSource::Operator},
    {"/GetDocument",
     "TSimpleReprintRequest",
     TReading::Plain,
     "Ошибка соединения",
     TDataShape::Any,
     {},
     TPinSource::Operator},
    // Only a Z report closes the shift: the reports page gives kZReportUnknownText
    // to that call alone.
    {"/ZXReport",
     "TSimpleReportRequest",
     TReading::Plain,
     "Ошибка соединения.",
     TDataShape::Any,
     {},
     TPinSource::Operator},
    {"/MoneyPlacement", "TSimpleMoneyPlacementRequest", TReading::Plain, "Ошибка соединения.",
     TDataShape::Any, kMoneyPlacementUnknownText, TPinSource::Operator},
}};

// The position of the endpoint with this path in the table, or the table's size.
constexpr std::size_t EndpointIndex(std::string_view path) {
  for (std::size_t i = 0; i < kServiceEndpoints.size(); ++i)
    if (kServiceEndpoints[i].path == path) return i;
  return kServiceEndpoints.size();
}

// The endpoint with this path, or nullptr.
constexpr const TServiceEndpoint* FindEndpoint(std::string_view path) {
  const std::size_t i = EndpointIndex(path);
  return i < kServiceEndpoints.size() ? &kServiceEndpoints[i] : nullptr;
}

// The endpoint with this path; a path missing from the table does not compile
// when used in a constant expression. The lookup compares positions, not
// pointers: GCC's undefined-behaviour sanitizer instruments pointer comparisons
// in a way its constant evaluator cannot fold.
consteval const TServiceEndpoint& ServiceEndpoint(std::string_view path) {
  const std::size_t i = EndpointIndex(path);
  if (i == kServiceEndpoints.size()) throw "unknown service path";
  return kServiceEndpoints[i];
}

namespace endpoints {
inline constexpr const TServiceEndpoint& Ping = ServiceEndpoint("/Ping");
inline constexpr const TServiceEndpoint& GetKKMList = ServiceEndpoint("/GetKKMList");
inline constexpr const TServiceEndpoint& GetOFDList = ServiceEndpoint("/GetOFDList");
inline constexpr const TServiceEndpoint& GetVendorId = ServiceEndpoint("/GetVendorId");
inline constexpr const TServiceEndpoint& GetPrinterList = ServiceEndpoint("/GetPrinterList");
inline constexpr const TServiceEndpoint& SaveKKM = ServiceEndpoint("/SaveKKM");
inline constexpr const TServiceEndpoint& DeleteKKM = ServiceEndpoint("/DeleteKKM");
inline constexpr const TServiceEndpoint& GetOperatorList = ServiceEndpoint("/GetOperatorList");
inline constexpr const TServiceEndpoint& SaveOperator = ServiceEndpoint("/SaveOperator");
inline constexpr const TServiceEndpoint& DeleteOperator = ServiceEndpoint("/DeleteOperator");
inline constexpr const TServiceEndpoint& TradeOperation = ServiceEndpoint("/TradeOperation");
inline constexpr const TServiceEndpoint& GetDocument = ServiceEndpoint("/GetDocument");
inline constexpr const TServiceEndpoint& ZXReport = ServiceEndpoint("/ZXReport");
inline constexpr const TServiceEndpoint& MoneyPlacement = ServiceEndpoint("/MoneyPlacement");
}  // namespace endpoints

}  // namespace fiscora
