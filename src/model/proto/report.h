/*
 * Declares the shift report records and the requests that carry them. TZXReport gathers a shift's
 * totals (sections, operations, taxes, payments, cash movements) and travels inside
 * TCloseShiftRequest, TReportRequest and TReportResponse. TMoneyPlacementRequest carries one cash
 * movement. Each nested record and list is built together with its owner, so reading fills them in
 * place. Money is TMoney throughout and moments are TDateTime; MoneyValue and DateTimeValue turn
 * them into plain values.
 */
#pragma once

// Z and X reports, their parts, shift closing and cash movements.

#include <cstdint>
#include <string>
#include <vector>

#include "model/proto/common.h"

namespace proto::report {

// Enumerations travel as their ordinals: a deposit is written as 0 and a withdrawal as 1.
enum class TMoneyPlacementEnum : uint8_t { MONEY_PLACEMENT_DEPOSIT, MONEY_PLACEMENT_WITHDRAWAL };

// Written as ordinals, from REPORT_Z as 0 to REPORT_OPERATORS as 3; members of this type default
// to REPORT_Z.
enum class TReportTypeEnum : uint8_t { REPORT_Z, REPORT_X, REPORT_SECTIONS, REPORT_OPERATORS };

struct TTaxOperation : TAbstractProtoBufClass {
  common::TOperationTypeEnum operation = common::TOperationTypeEnum::OPERATION_BUY;
  common::TMoney turnover;
  common::TMoney turnover_without_tax;
  common::TMoney sum;
  FISCORA_JSON_MEMBERS(TTaxOperation, FJ_PROP(operation), FJ_PROP(turnover),
                       FJ_PROP(turnover_without_tax), FJ_PROP(sum))
};

struct TTax : TAbstractProtoBufClass {
  uint32_t tax_type = 0;  // numbered code, never travels as JSON

  // Example: 12000 stands for 12 percent, and 12500 for 12.5 percent.
  uint32_t percent = 0;  // thousandths of a percent
  std::vector<TTaxOperation> operationsList;
  // percent is a property and operationsList is a field, so percent is always written first;
  // tax_type is not listed, so JSON neither writes it nor fills it.
  FISCORA_JSON_MEMBERS(TTax, FJ_PROP(percent), FJ_FIELD(operationsList))
};

struct TOperation : TAbstractProtoBufClass {
  common::TOperationTypeEnum operation = common::TOperationTypeEnum::OPERATION_BUY;
  uint32_t count = 0;
  common::TMoney sum;
  FISCORA_JSON_MEMBERS(TOperation, FJ_PROP(operation), FJ_PROP(count), FJ_PROP(sum))
};

struct TPayment : TAbstractProtoBufClass {
  common::TPaymentTypeEnum payment = common::TPaymentTypeEnum::PAYMENT_CASH;
  common::TMoney sum;
  uint32_t count = 0;
  FISCORA_JSON_MEMBERS(TPayment, FJ_PROP(payment), FJ_PROP(sum), FJ_PROP(count))
};

// A section; in an operators report, an operator.
struct TSection : TAbstractProtoBufClass {
  std::string section_code;
  std::vector<TOperation> operationsList;
  FISCORA_JSON_MEMBERS(TSection, FJ_PROP(section_code), FJ_FIELD(operationsList))
};

struct TNonNullableSum : TAbstractProtoBufClass {
  common::TOperationTypeEnum operation = common::TOperationTypeEnum::OPERATION_BUY;
  common::TMoney sum;
  FISCORA_JSON_MEMBERS(TNonNullableSum, FJ_PROP(operation), FJ_PROP(sum))
};

struct TTicketOperation : TAbstractProtoBufClass {
  common::TOperationTypeEnum operation = common::TOperationTypeEnum::OPERATION_BUY;
  uint32_t tickets_total_count = 0;
  uint32_t tickets_count = 0;
  common::TMoney tickets_sum;
  uint32_t offline_count = 0;
  common::TMoney discount_sum;
  common::TMoney markup_sum;
  common::TMoney change_sum;
  std::vector<TPayment> paymentsList;
  FISCORA_JSON_MEMBERS(TTicketOperation, FJ_PROP(operation), FJ_PROP(tickets_total_count),
                       FJ_PROP(tickets_count), FJ_PROP(tickets_sum), FJ_PROP(offline_count),
                       FJ_PROP(discount_sum), FJ_PROP(markup_sum), FJ_PROP(change_sum),
                       FJ_FIELD(paymentsList))
};

struct TMoneyPlacement : TAbstractProtoBufClass {
  TMoneyPlacementEnum operation = TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT;
  uint32_t operations_total_count = 0;
  uint32_t operations_count = 0;
  common::TMoney operations_sum;
  uint32_t offline_count = 0;
  FISCORA_JSON_MEMBERS(TMoneyPlacement, FJ_PROP(operation), FJ_PROP(operations_total_count),
                       FJ_PROP(operations_count), FJ_PROP(operations_sum), FJ_PROP(offline_count))
};

struct TAnnulledTickets : TAbstractProtoBufClass {
  uint32_t annulled_tickets_total_count = 0;
  uint32_t annulled_tickets_count = 0;
  std::vector<TOperation> annulled_operationsList;
  FISCORA_JSON_MEMBERS(TAnnulledTickets, FJ_PROP(annulled_tickets_total_count),
                       FJ_PROP(annulled_tickets_count), FJ_FIELD(annulled_operationsList))
};

// Shift revenue: the magnitude in `sum`, its sign in `is_negative`.
struct TRevenue : TAbstractProtoBufClass {
  // bills and coins are unsigned, so a loss needs is_negative. MoneyValue(sum, is_negative) on 100
  // bills, 50 coins and true gives -100.5, while a zero sum stays 0 whatever the flag.
  common::TMoney sum;
  bool is_negative = false;
  FISCORA_JSON_MEMBERS(TRevenue, FJ_PROP(sum), FJ_PROP(is_negative))
};

struct TZXReport : TAbstractProtoBufClass {
  // An unset date_time, with year, month and day all 0, converts to the zero date-time through
  // DateTimeValue; the same holds for the two shift times below.
  common::TDateTime date_time;
  uint32_t shift_number = 0;
  TAnnulledTickets annulled_tickets;
  common::TMoney cash_sum;
  TRevenue revenue;
  common::TDateTime open_shift_time;
  common::TDateTime close_shift_time;
  std::string checksum;
  std::vector<TSection> sectionsList;
  std::vector<TOperation> operationsList;
  std::vector<TOperation> discountsList;
  std::vector<TOperation> markupsList;
  std::vector<TOperation> total_resultList;
  std::vector<TTax> taxesList;
  std::vector<TNonNullableSum> start_shift_non_nullable_sumsList;
  std::vector<TTicketOperation> ticket_operationsList;
  std::vector<TMoneyPlacement> money_placementsList;
  std::vector<TNonNullableSum> non_nullable_sumsList;
  // Written keys follow this list: the eight properties first, then the ten lists declared as
  // fields. Each field already comes after each property here, so the rule that puts properties
  // before fields leaves this order unchanged.
  FISCORA_JSON_MEMBERS(TZXReport, FJ_PROP(date_time), FJ_PROP(shift_number),
                       FJ_PROP(annulled_tickets), FJ_PROP(cash_sum), FJ_PROP(revenue),
                       FJ_PROP(open_shift_time), FJ_PROP(close_shift_time), FJ_PROP(checksum),
                       FJ_FIELD(sectionsList), FJ_FIELD(operationsList), FJ_FIELD(discountsList),
                       FJ_FIELD(markupsList), FJ_FIELD(total_resultList), FJ_FIELD(taxesList),
                       FJ_FIELD(start_shift_non_nullable_sumsList), FJ_FIELD(ticket_operationsList),
                       FJ_FIELD(money_placementsList), FJ_FIELD(non_nullable_sumsList))
};

struct TMoneyPlacementRequest : TAbstractProtoBufClass {
  common::TDateTime datetime;
  TMoneyPlacementEnum operation = TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT;
  common::TMoney sum;
  bool is_offline = false;
  uint32_t fr_shift_number = 0;
  uint64_t printed_document_number = 0;
  // operator is a C++ keyword, so the member is named operator_ and FJ_PROP_AS gives it the key
  // "operator" in JSON.
  common::TOperator operator_;
  FISCORA_JSON_MEMBERS(TMoneyPlacementRequest, FJ_PROP(datetime), FJ_PROP(operation), FJ_PROP(sum),
                       FJ_PROP(is_offline), FJ_PROP(fr_shift_number),
                       FJ_PROP(printed_document_number), FJ_PROP_AS("operator", operator_))
};

struct TCloseShiftRequest : TAbstractProtoBufClass {
  common::TDateTime close_time;
  bool is_offline = false;
  uint32_t fr_shift_number = 0;
  bool withdraw_money = false;
  // A full TZXReport that is always present: being a nested record and not an optional, it is
  // written as an object, never as null.
  TZXReport z_report;
  common::TOperator operator_;
  uint64_t printed_document_number = 0;
  // Here the operator key sits between z_report and printed_document_number, unlike in the money
  // placement request, where it comes last.
  FISCORA_JSON_MEMBERS(TCloseShiftRequest, FJ_PROP(close_time), FJ_PROP(is_offline),
                       FJ_PROP(fr_shift_number), FJ_PROP(withdraw_money), FJ_PROP(z_report),
                       FJ_PROP_AS("operator", operator_), FJ_PROP(printed_document_number))
};

struct TReportRequest : TAbstractProtoBufClass {
  TReportTypeEnum report = TReportTypeEnum::REPORT_Z;
  common::TDateTime date_time;
  bool is_offline = false;
  TZXReport zx_report;
  FISCORA_JSON_MEMBERS(TReportRequest, FJ_PROP(report), FJ_PROP(date_time), FJ_PROP(is_offline),
                       FJ_PROP(zx_report))
};

struct TReportResponse : TAbstractProtoBufClass {
  // Both members are properties, so report is written before zx_report, following the list order.
  TReportTypeEnum report = TReportTypeEnum::REPORT_Z;
  TZXReport zx_report;
  FISCORA_JSON_MEMBERS(TReportResponse, FJ_PROP(report), FJ_PROP(zx_report))
};

}  // namespace proto::report
