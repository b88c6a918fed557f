#pragma once

// Records of the Fiscora service's own interface: request bodies, operators,
// printers, the answers to fiscal operations, the cash register object and the
// service's result codes. Every record travels as JSON with the members listed
// in its FISCORA_JSON_MEMBERS, in that key order. Amounts are doubles in tenge.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_types.h"
#include "model/proto/common.h"
#include "model/proto/report.h"
#include "model/proto/service.h"
#include "model/proto/ticket.h"
#include "model/simple_db_class.h"

namespace fiscora {

enum class TKKMOperatorRole : uint8_t { lrUnknown, lrAdministrator, lrSeniorCashier, lrCashier };

enum class TPrinterType : uint8_t { ptUnknown, ptCOM, ptSystem, ptBluetooth };

enum class TShiftState : uint8_t { ssClosed, ssOpened };

enum class TKKMLocalState : uint8_t { lsOK, lsValuesConflict };

// Non-resettable sums by operation type: purchases, purchase returns, sales,
// sale returns (the TOperationTypeEnum ordinals).
using TSimpleNonNullableSum = std::array<double, 4>;

// A fiscal data operator as the service describes it.
struct TOfdRecord {
  std::string uid;
  std::string name;
  std::string host;
  uint16_t port = 0;
  std::string vendorIdPrefix;
  std::string consumerAddress;
  FISCORA_JSON_MEMBERS(TOfdRecord, FJ_FIELD(uid), FJ_FIELD(name), FJ_FIELD(host), FJ_FIELD(port),
                       FJ_FIELD(vendorIdPrefix), FJ_FIELD(consumerAddress))
};

// An operator (cashier) of the service.
struct TKKMOperator {
  int32_t id = 0;
  std::string name;
  std::string access_pin;
  TKKMOperatorRole role = TKKMOperatorRole::lrUnknown;
  int32_t owner_id = 0;
  std::string email;
  std::vector<uint32_t> kkm_bindings;
  FISCORA_JSON_MEMBERS(TKKMOperator, FJ_FIELD(id), FJ_FIELD(name), FJ_FIELD(access_pin),
                       FJ_FIELD(role), FJ_FIELD(owner_id), FJ_FIELD(email), FJ_FIELD(kkm_bindings))
};

// A receipt printer as the service lists it.
struct TPrinterEntity {
  int32_t id = 0;
  std::string name;
  TPrinterType type = TPrinterType::ptUnknown;
  FISCORA_JSON_MEMBERS(TPrinterEntity, FJ_FIELD(id), FJ_FIELD(name), FJ_FIELD(type))
};

// The VAT registration certificate printed on documents.
struct TVATCertificate {
  std::string series;
  std::string number;
  bool is_printable = false;
  FISCORA_JSON_MEMBERS(TVATCertificate, FJ_FIELD(series), FJ_FIELD(number), FJ_FIELD(is_printable))
};

// ---- Ticket request ----

struct TSimplePair {
  std::string key;
  std::string value;
  FISCORA_JSON_MEMBERS(TSimplePair, FJ_FIELD(key), FJ_FIELD(value))
};

struct TSimpleTax {
  uint32_t taxation_type = 0;
  double percent = 0;  // percent, not thousandths
  double sum = 0;
  bool is_in_total_sum = false;
  FISCORA_JSON_MEMBERS(TSimpleTax, FJ_FIELD(taxation_type), FJ_FIELD(percent), FJ_FIELD(sum),
                       FJ_FIELD(is_in_total_sum))
};

// A markup or a discount.
struct TSimpleModifier {
  std::string name;
  double sum = 0;
  std::vector<TSimpleTax> taxes;
  std::vector<TSimplePair> auxiliary;
  FISCORA_JSON_MEMBERS(TSimpleModifier, FJ_FIELD(name), FJ_FIELD(sum), FJ_FIELD(taxes),
                       FJ_FIELD(auxiliary))
};

struct TSimpleCommodity {
  std::string name;
  std::string section_code;
  double quantity = 0;
  double price = 0;
  double sum = 0;
  std::vector<TSimpleTax> taxes;
  std::string excise_stamp;
  std::string physical_label;
  std::string product_id;
  std::string barcode;
  std::string measure_unit_code;
  std::vector<TSimplePair> auxiliary;
  FISCORA_JSON_MEMBERS(TSimpleCommodity, FJ_FIELD(name), FJ_FIELD(section_code), FJ_FIELD(quantity),
                       FJ_FIELD(price), FJ_FIELD(sum), FJ_FIELD(taxes), FJ_FIELD(excise_stamp),
                       FJ_FIELD(physical_label), FJ_FIELD(product_id), FJ_FIELD(barcode),
                       FJ_FIELD(measure_unit_code), FJ_FIELD(auxiliary))
};

// One ticket line; `type` tells whether the commodity, markup or discount counts.
struct TSimpleItem {
  proto::ticket::TItemTypeEnum type = proto::ticket::TItemTypeEnum::item_type_unset;
  TSimpleCommodity commodity;
  TSimpleModifier markup;
  TSimpleModifier discount;
  FISCORA_JSON_MEMBERS(TSimpleItem, FJ_FIELD(type), FJ_FIELD(commodity), FJ_FIELD(markup),
                       FJ_FIELD(discount))
};

struct TSimplePayment {
  proto::common::TPaymentTypeEnum type = proto::common::TPaymentTypeEnum::PAYMENT_CASH;
  double sum = 0;
  FISCORA_JSON_MEMBERS(TSimplePayment, FJ_FIELD(type), FJ_FIELD(sum))
};

struct TSimpleAmounts {
  double total = 0;
  double taken = 0;
  double change = 0;
  TSimpleModifier markup;
  TSimpleModifier discount;
  FISCORA_JSON_MEMBERS(TSimpleAmounts, FJ_FIELD(total), FJ_FIELD(taken), FJ_FIELD(change),
                       FJ_FIELD(markup), FJ_FIELD(discount))
};

struct TSimpleDomain {
  proto::common::TDomainTypeEnum type = proto::common::TDomainTypeEnum::DOMAIN_TRADING;
  FISCORA_JSON_MEMBERS(TSimpleDomain, FJ_FIELD(type))
};

// The body of a sale, purchase or return ticket sent to "/TradeOperation".
struct TSimpleTicketRequest {
  uint32_t kkm_ofd_id = 0;
  std::string pin;
  bool is_printable = false;
  uint32_t image_width = 0;
  proto::common::TOperationTypeEnum operation = proto::common::TOperationTypeEnum::OPERATION_BUY;
  DateTime date_time;
  TKKMOperator operator_;
  TSimpleDomain domain;
  std::vector<TSimpleItem> items;
  std::vector<TSimplePayment> payments;
  std::vector<TSimpleTax> taxes;
  TSimpleAmounts amounts;
  std::string customer_iin_or_bin;
  std::vector<TSimplePair> auxiliary;
  FISCORA_JSON_MEMBERS(TSimpleTicketRequest, FJ_FIELD(kkm_ofd_id), FJ_FIELD(pin),
                       FJ_FIELD(is_printable), FJ_FIELD(image_width), FJ_FIELD(operation),
                       FJ_FIELD(date_time), FJ_FIELD_AS("operator", operator_), FJ_FIELD(domain),
                       FJ_FIELD(items), FJ_FIELD(payments), FJ_FIELD(taxes), FJ_FIELD(amounts),
                       FJ_FIELD(customer_iin_or_bin), FJ_FIELD(auxiliary))
};

// ---- Other requests ----

// Asks for a Z, X, sections or operators report.
struct TSimpleReportRequest {
  uint32_t kkm_ofd_id = 0;
  std::string pin;
  bool is_printable = false;
  uint32_t image_width = 0;
  proto::report::TReportTypeEnum report_type = proto::report::TReportTypeEnum::REPORT_Z;
  FISCORA_JSON_MEMBERS(TSimpleReportRequest, FJ_FIELD(kkm_ofd_id), FJ_FIELD(pin),
                       FJ_FIELD(is_printable), FJ_FIELD(image_width), FJ_FIELD(report_type))
};

// Asks for a copy (or the original) of an earlier document.
struct TSimpleReprintRequest {
  uint32_t kkm_ofd_id = 0;
  std::string pin;
  bool is_printable = false;
  uint32_t image_width = 0;
  int32_t fr_shift_number = 0;
  int32_t shift_document_number = 0;
  bool is_original = false;
  FISCORA_JSON_MEMBERS(TSimpleReprintRequest, FJ_FIELD(kkm_ofd_id), FJ_FIELD(pin),
                       FJ_FIELD(is_printable), FJ_FIELD(image_width), FJ_FIELD(fr_shift_number),
                       FJ_FIELD(shift_document_number), FJ_FIELD(is_original))
};

// Registers a cash deposit or withdrawal.
struct TSimpleMoneyPlacementRequest {
  uint32_t kkm_ofd_id = 0;
  std::string pin;
  proto::report::TMoneyPlacementEnum operation =
      proto::report::TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT;
  double sum = 0;
  FISCORA_JSON_MEMBERS(TSimpleMoneyPlacementRequest, FJ_FIELD(kkm_ofd_id), FJ_FIELD(pin),
                       FJ_FIELD(operation), FJ_FIELD(sum))
};

// ---- Answers to fiscal operations ----

// What the service returns for a ticket or a report. `reg_info` is absent when
// the answer has no "reg_info" key; `body` holds the document itself (a ticket
// for proto::ticket::TTicketRequest or a report for proto::report::TZXReport).
// AsJSON, AsJSONObject and AssignFromJSON act on the class they are called on.
struct TExtendedResponse : json::JsonMethods<TExtendedResponse> {
  uint8_t command_type = 0;  // numbered as proto::message::TCommandTypeEnum
  bool is_offline = false;
  bool is_invalid_token = false;
  std::string kkm_local_name;
  std::string operator_name;
  int32_t fr_shift_number = 0;
  int32_t shift_document_number = 0;
  TShiftState shift_state = TShiftState::ssClosed;
  std::optional<proto::service::TRegInfo> reg_info;
  TVATCertificate vat_certificate;
  json::RawJson body;
  std::vector<proto::common::TTicketAd> ads_info;
  FISCORA_JSON_MEMBERS(TExtendedResponse, FJ_FIELD(command_type), FJ_FIELD(is_offline),
                       FJ_FIELD(is_invalid_token), FJ_FIELD(kkm_local_name),
                       FJ_FIELD(operator_name), FJ_FIELD(fr_shift_number),
                       FJ_FIELD(shift_document_number), FJ_FIELD(shift_state), FJ_FIELD(reg_info),
                       FJ_FIELD(vat_certificate), FJ_FIELD(body), FJ_FIELD(ads_info))
};

// The answer to a ticket: the fiscal identifier and QR code text come first.
struct TExtendedTicketResponse : json::JsonMethods<TExtendedTicketResponse, TExtendedResponse> {
  using json_base = TExtendedResponse;
  std::string fiscal_id;
  std::string qr_code;
  FISCORA_JSON_MEMBERS(TExtendedTicketResponse, FJ_FIELD(fiscal_id), FJ_FIELD(qr_code))
};

// The answer to a report request.
struct TExtendedReportResponse : json::JsonMethods<TExtendedReportResponse, TExtendedResponse> {
  using json_base = TExtendedResponse;
  uint8_t report_type = 0;  // a proto::report::TReportTypeEnum ordinal
  std::vector<double> total_payments;
  FISCORA_JSON_MEMBERS(TExtendedReportResponse, FJ_FIELD(report_type), FJ_FIELD(total_payments))
};

// What kind of document a service answer carries, told from its "response_data"
// object before anything is drawn from it. A ticket answer's "body" holds keys
// that only a ticket has ("itemsList", "amounts", "paymentsList", ...) and the
// answer has no "report_type"; a report answer has a whole-number "report_type"
// and a "body" that is not a ticket. Everything else, a cash deposit or
// withdrawal for one, is Other. Keys match ignoring ASCII case, as records read
// them.
enum class TAnswerKind { Other, Ticket, Report };
TAnswerKind AnswerKindOf(const Json& responseData);

// ---- The cash register ----

// A virtual cash register of the service. The state that the register's own
// operations keep (counters, shift, offline period, sums) is protected and read
// through the get_ accessors; it changes only by reading the register's JSON.
class TKKMObject : public json::JsonMethods<TKKMObject, TSimpleDBClass> {
 public:
  using json_base = TSimpleDBClass;

  // Date of manufacture, derived from `vendor_id`: the digits after its first
  // five characters count milliseconds since 2021-01-01 00:00. Zero date-time
  // when the factory number is empty or has no such digits. Computed on every read.
  DateTime manufacture_date() const;

  // Registration data; absent until the service has sent it.
  std::optional<proto::service::TRegInfo> reg_info;

  const std::string& get_vendor_id() const { return vendor_id; }
  TShiftState get_shift_state() const { return shift_state; }
  int32_t get_fr_shift_number() const { return fr_shift_number; }
  int32_t get_shift_document_number() const { return shift_document_number; }
  DateTime get_shift_open_date() const { return shift_open_date; }
  DateTime get_shift_close_date() const { return shift_close_date; }
  double get_cash_sum() const { return cash_sum; }
  double get_revenue() const { return revenue; }
  TSimpleNonNullableSum get_non_nullable_sums() const { return non_nullable_sums; }
  TSimpleNonNullableSum get_start_shift_non_nullable_sums() const {
    return start_shift_non_nullable_sums;
  }
  bool get_is_offline() const { return is_offline; }
  bool get_is_invalid_token() const { return is_invalid_token; }

 protected:
  uint16_t req_num = 0;
  int32_t shift_document_number = 1;
  int32_t fr_shift_number = 1;
  std::string vendor_id;  // factory number
  bool is_offline = false;
  bool is_blocked = false;
  std::string blocked_info;
  bool is_invalid_token = false;
  DateTime offline_start_date;
  DateTime offline_end_date;
  int32_t offline_ticket_number = 0;
  TShiftState shift_state = TShiftState::ssClosed;
  DateTime shift_open_date;
  DateTime shift_close_date;
  double cash_sum = 0;
  double revenue = 0;
  TSimpleNonNullableSum non_nullable_sums{};
  TSimpleNonNullableSum start_shift_non_nullable_sums{};
  std::vector<proto::common::TTicketAd> ads_info;
  uint32_t owner_id = 0;

 public:
  TKKMLocalState local_state = TKKMLocalState::lsOK;
  uint32_t ofd_id = 0;  // requests name the register by it (kkm_ofd_id)
  uint32_t ofd_token = 0;
  std::string ofd_uid;  // uid of the register's TOfdRecord
  std::string local_name;
  bool use_software_vpn = false;
  TPrinterEntity printer;
  bool auto_withdraw_money = false;
  TVATCertificate vat_certificate;
  json::RawJson custom_data;  // the service's own data, sent back as it came
  std::vector<int64_t> bindings;

  FISCORA_JSON_MEMBERS(TKKMObject, FJ_READ_ONLY("manufacture_date", manufacture_date),
                       FJ_PROP(reg_info), FJ_FIELD(req_num), FJ_FIELD(shift_document_number),
                       FJ_FIELD(fr_shift_number), FJ_FIELD(vendor_id), FJ_FIELD(is_offline),
                       FJ_FIELD(is_blocked), FJ_FIELD(blocked_info), FJ_FIELD(is_invalid_token),
                       FJ_FIELD(offline_start_date), FJ_FIELD(offline_end_date),
                       FJ_FIELD(offline_ticket_number), FJ_FIELD(shift_state),
                       FJ_FIELD(shift_open_date), FJ_FIELD(shift_close_date), FJ_FIELD(cash_sum),
                       FJ_FIELD(revenue), FJ_FIELD(non_nullable_sums),
                       FJ_FIELD(start_shift_non_nullable_sums), FJ_FIELD(ads_info),
                       FJ_FIELD(owner_id), FJ_FIELD(local_state), FJ_FIELD(ofd_id),
                       FJ_FIELD(ofd_token), FJ_FIELD(ofd_uid), FJ_FIELD(local_name),
                       FJ_FIELD(use_software_vpn), FJ_FIELD(printer), FJ_FIELD(auto_withdraw_money),
                       FJ_FIELD(vat_certificate), FJ_FIELD(custom_data), FJ_FIELD(bindings))
};

// The manufacture date that a factory number stands for (see TKKMObject).
DateTime ManufactureDateOf(std::string_view vendor_id);

// ---- Result codes ----

// The outcome of a service call as it arrives in "response_code": 0 is success.
// Codes 79 and 80 are not used.
enum ResultCode : int {
  rc_ok = 0,
  rc_unknown_result = 1,
  rc_invalid_fields = 2,
  rc_method_not_found = 3,
  rc_method_execution_exception = 4,
  rc_invalid_access_code = 5,
  rc_settings_save_error = 6,
  rc_kkm_save_error = 7,
  rc_kkm_reginfo_request_error = 8,
  rc_invalid_kkm_vendor_id = 9,
  rc_kkm_delete_error = 10,
  rc_access_code_incorrect = 11,
  rc_access_code_already_used = 12,
  rc_operator_save_error = 13,
  rc_operator_update_error = 14,
  rc_invalid_operator_code = 15,
  rc_operator_delete_error = 16,
  rc_invalid_kkm_credentials = 17,
  rc_kkm_in_offline_mode_too_long = 18,
  rc_db_error = 19,
  rc_connection_error = 20,
  rc_protobuf_serialization_error = 21,
  rc_save_error = 22,
  rc_send_error = 23,
  rc_receive_error = 24,
  rc_kkm_vendor_id_mismatch = 25,
  rc_kkm_shift_state_is_opened = 26,
  rc_kkm_status_is_ready_to_use = 27,
  rc_protobuf_deserialization_error = 28,
  rc_operation_failed = 29,
  rc_forced_offline_mode = 30,
  rc_shift_duration_is_too_long = 31,
  rc_invalid_shift_number = 32,
  rc_report_not_found = 33,
  rc_invalid_report_type = 34,
  rc_kkm_shift_state_is_not_opened = 35,
  rc_invalid_local_date = 36,
  rc_operation_not_found = 37,
  rc_kkm_address_is_already_in_use = 38,
  rc_invalid_operator_role = 39,
  rc_kkm_ofd_id_is_already_in_use = 40,
  rc_kkm_vendor_id_is_already_in_use = 41,
  rc_invalid_token = 42,
  rc_transaction_not_found = 43,
  rc_items_list_undefined = 44,
  rc_items_list_is_empty = 45,
  rc_item_commodity_undefined = 46,
  rc_quantity_value_is_negative = 47,
  rc_item_discount_undefined = 48,
  rc_item_markup_undefined = 49,
  rc_unknown_item_type = 50,
  rc_amounts_undefined = 51,
  rc_amounts_total_is_negative = 52,
  rc_money_value_is_negative = 53,
  rc_total_sum_is_negative = 54,
  rc_card_sum_is_greater_than_total = 55,
  rc_paid_sum_is_negative = 56,
  rc_paid_sum_is_less_than_total = 57,
  rc_not_enough_cash = 58,
  rc_discount_sum_is_greater_than_total = 59,
  rc_taxation_type_is_incorrect = 60,
  rc_invalid_kkm_ofd_id = 61,
  rc_kkm_is_blocked = 62,
  rc_discount_sum_is_negative = 63,
  rc_markup_sum_is_negative = 64,
  rc_discount_and_markup_are_mutually_exclusive = 65,
  rc_operation_in_progress = 66,
  rc_kkm_has_offline_queue = 67,
  rc_kkm_locked_due_to_values_conflict = 68,
  rc_kkm_is_busy_too_long = 69,
  rc_kkm_is_not_initialized = 70,
  rc_kkm_access_denied = 71,
  rc_kkm_invalid_bindings = 72,
  rc_source_object_deserialization_error = 73,
  rc_kkm_per_owner_limit_exceed = 74,
  rc_kkm_operators_limit_exceed = 75,
  rc_kkm_shift_is_not_closed = 76,
  rc_same_taxpayer_and_customer = 77,
  rc_invalid_ofd_uid = 78,
  rc_measure_unit_code_is_empty = 81,
  rc_section_code_is_empty = 82,
  rc_invalid_kkm_ofd = 83,
  rc_invalid_ofd_response = 84,
};

// "ok" for 0, "invalid_fields" for 2 and so on; "unknown_result" for any code
// that the service does not define (79, 80, negatives, beyond 84).
const char* ResultCodeName(int64_t code);

}  // namespace fiscora
