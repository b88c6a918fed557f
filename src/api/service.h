#pragma once

// The Fiscora cash-core service as this configurator uses it: every endpoint with
// its path, the record sent as its body, the way its answer is read and the text
// shown when the service cannot be reached. Pages take their endpoint from here.

#include <array>
#include <string_view>

namespace fiscora {

// How a completion reads the outcome of a call.
enum class TReading {
  ConnectionCheck,  // "/Ping" only
  Plain,            // 200 = success; 0 = the endpoint's connection-error text; else the reason
  Status,      // 200 = success; else "Ошибка [%d] %s" with the reason or the transport text
  ResultCode,  // 200 with "response_code" 0 = success; else the code and the reason
};

// Whose PIN a call sends as "pin": the administrator PIN of the settings page
// (connection check, registers, cashiers), or the operator PIN typed on the
// ticket or reports page.
enum class TPinSource { Administrator, Operator };

struct TServiceEndpoint {
  std::string_view path;
  std::string_view body;  // record sent as the body ("pin" always included)
  TReading reading;
  std::string_view status0_text;  // shown when the service is unreachable (plain reading)
  // The success reaction reads "response_data". When it does not, a 200 counts as
  // success whatever the body holds, so a performed operation never looks failed.
  bool success_reads_data = true;
  // A fiscal operation: a 200 whose envelope carries a non-zero "response_code" is a
  // refusal ("Response code: ... Response text: ..."), never a receipt, a report or a
  // registered cash movement.
  bool refuses_nonzero_code = false;
  TPinSource pin = TPinSource::Administrator;
};

inline constexpr std::array<TServiceEndpoint, 14> kServiceEndpoints{{
    {"/Ping", "{pin}", TReading::ConnectionCheck, ""},
    {"/GetKKMList", "{pin}", TReading::Status, ""},
    {"/GetOFDList", "{pin}", TReading::Status, ""},
    {"/GetVendorId", "{pin, ofd_uid}", TReading::Status, ""},
    {"/GetPrinterList", "{pin}", TReading::ResultCode, ""},
    {"/SaveKKM", "TKKMObject + pin", TReading::ResultCode, ""},
    {"/DeleteKKM", "TKKMObject + pin", TReading::ResultCode, ""},
    {"/GetOperatorList", "{pin}", TReading::Plain, "Ошибка соединения"},
    {"/SaveOperator", "TKKMOperator + pin", TReading::Plain, "Ошибка соединения."},
    {"/DeleteOperator", "TKKMOperator + pin", TReading::ResultCode, ""},
    {"/TradeOperation", "TSimpleTicketRequest", TReading::Plain, "Ошибка соединения.", true, true,
     TPinSource::Operator},
    {"/GetDocument", "TSimpleReprintRequest", TReading::Plain, "Ошибка соединения", true, true,
     TPinSource::Operator},
    {"/ZXReport", "TSimpleReportRequest", TReading::Plain, "Ошибка соединения.", true, true,
     TPinSource::Operator},
    {"/MoneyPlacement", "TSimpleMoneyPlacementRequest", TReading::Plain, "Ошибка соединения.",
     false, true, TPinSource::Operator},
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
