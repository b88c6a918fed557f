#pragma once

// The paths of the stand-in cash core. Each takes the call and the request body
// (a JSON object) and answers the JSON text of "response_data", or refuses by
// throwing a Refusal.

#include <string>

#include "model/json_types.h"
#include "sim_call.h"

namespace fiscora::sim {

// Administration (administrator PIN): sim_admin.cpp.
std::string Ping(Call& c, const Json& body);
std::string GetKKMList(Call& c, const Json& body);
std::string GetOFDList(Call& c, const Json& body);
std::string GetVendorId(Call& c, const Json& body);
std::string GetPrinterList(Call& c, const Json& body);
std::string SaveKKM(Call& c, const Json& body);
std::string DeleteKKM(Call& c, const Json& body);
std::string GetOperatorList(Call& c, const Json& body);
std::string SaveOperator(Call& c, const Json& body);
std::string DeleteOperator(Call& c, const Json& body);

// Tickets and their copies (operator PIN): sim_tickets.cpp.
std::string TradeOperation(Call& c, const Json& body);
std::string GetDocument(Call& c, const Json& body);

// Reports and cash movements (operator PIN): sim_reports.cpp.
std::string ZXReport(Call& c, const Json& body);
std::string MoneyPlacement(Call& c, const Json& body);

}  // namespace fiscora::sim
