#pragma once

// The envelope of one exchange with the fiscal data operator: a request holds
// one document, a response one answer; `command` tells which (never JSON).

#include <cstdint>
#include <string>

#include "model/proto/auth.h"
#include "model/proto/common.h"
#include "model/proto/nomenclature.h"
#include "model/proto/report.h"
#include "model/proto/service.h"
#include "model/proto/ticket.h"

namespace proto::message {

// Kinds of fiscal operation; also the `command_type` of the service's responses.
enum class TCommandTypeEnum : int {
  COMMAND_SYSTEM = 0,
  COMMAND_TICKET = 1,
  COMMAND_CLOSE_SHIFT = 2,
  COMMAND_REPORT = 3,
  COMMAND_NOMENCLATURE = 4,
  COMMAND_INFO = 5,
  COMMAND_MONEY_PLACEMENT = 6,
  COMMAND_CANCEL_TICKET = 7,
  COMMAND_AUTH = 8,
  COMMAND_RESERVED = 127
};

// "COMMAND_TICKET" for 1 and so on; "UNKNOWN_COMMAND_TYPE" for a number that names none.
const char* CommandTypeName(int command);

struct TRequest : TAbstractProtoBufClass {
  TCommandTypeEnum command = TCommandTypeEnum::COMMAND_SYSTEM;

  ticket::TTicketRequest ticket;
  report::TCloseShiftRequest close_shift;
  report::TReportRequest report;
  nomenclature::TNomenclatureRequest nomenclature;
  service::TServiceRequest service;
  report::TMoneyPlacementRequest money_placement;
  auth::TAuthRequest auth;
  FISCORA_JSON_MEMBERS(TRequest, FJ_PROP(ticket), FJ_PROP(close_shift), FJ_PROP(report),
                       FJ_PROP(nomenclature), FJ_PROP(service), FJ_PROP(money_placement),
                       FJ_PROP(auth))
};

struct TResult : TAbstractProtoBufClass {
  uint32_t result_code = 0;
  std::string result_text;
  FISCORA_JSON_MEMBERS(TResult, FJ_PROP(result_code), FJ_PROP(result_text))
};

struct TResponse : TAbstractProtoBufClass {
  TCommandTypeEnum command = TCommandTypeEnum::COMMAND_SYSTEM;

  TResult result;
  ticket::TTicketResponse ticket;
  report::TReportResponse report;
  nomenclature::TNomenclatureResponse nomenclature;
  service::TServiceResponse service;
  auth::TAuthResponse auth;
  FISCORA_JSON_MEMBERS(TResponse, FJ_PROP(result), FJ_PROP(ticket), FJ_PROP(report),
                       FJ_PROP(nomenclature), FJ_PROP(service), FJ_PROP(auth))
};

}  // namespace proto::message

namespace proto {
using message::CommandTypeName;
}  // namespace proto
