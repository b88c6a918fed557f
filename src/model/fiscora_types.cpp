/*
 * Derives values from the KKM model: a manufacture date read from the numeric tail of a vendor id,
 * the kind of answer a response JSON holds, and the name of a numeric result code. The date is
 * built on the shared DateTime encoding, from a millisecond count added to a fixed first day.
 * AnswerKindOf sorts a response by which keys its body and top level carry. ResultCodeName looks
 * the code up in a table indexed by the code's value, where a gap holds nullptr.
 */
#include "model/fiscora_types.h"

#include <cstddef>
#include <limits>

#include "model/date_time.h"
#include "model/utf8.h"

namespace fiscora {

namespace {

constexpr int64_t kWholeMsPerDay = 86400000;

// Reads the whole of `text` as a signed decimal 64-bit integer.
bool ParseInt64(std::string_view text, int64_t& out) {
  std::size_t i = 0;
  bool negative = false;
  // A single sign is allowed; an empty string or a lone sign fails the check below.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  // Accumulate as a negative number so that the smallest int64 fits.
  int64_t value = 0;
  const int64_t min = std::numeric_limits<int64_t>::min();
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // The negative value cannot overflow: with digit 8, (min + 8) / 10 is exactly the value that
    // reaches min, and with digit 9 that same value is rejected.
    if (value < (min + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    // min has no positive counterpart, so "9223372036854775808" without a minus sign is rejected.
    if (value == min) return false;
    value = -value;
  }
  out = value;
  return true;
}

// Each name sits at the index equal to its result code; nullptr marks codes that have no name.
const char* const kResultCodeNames[] = {
    "ok",
    "unknown_result",
    "invalid_fields",
    "method_not_found",
    "method_execution_exception",
    "invalid_access_code",
    "settings_save_error",
    "kkm_save_error",
    "kkm_reginfo_request_error",
    "invalid_kkm_vendor_id",
    "kkm_delete_error",
    "access_code_incorrect",
    "access_code_already_used",
    "operator_save_error",
    "operator_update_error",
    "invalid_operator_code",
    "operator_delete_error",
    "invalid_kkm_credentials",
    "kkm_in_offline_mode_too_long",
    "db_error",
    "connection_error",
    "protobuf_serialization_error",
    "save_error",
    "send_error",
    "receive_error",
    "kkm_vendor_id_mismatch",
    "kkm_shift_state_is_opened",
    "kkm_status_is_ready_to_use",
    "protobuf_deserialization_error",
    "operation_failed",
    "forced_offline_mode",
    "shift_duration_is_too_long",
    "invalid_shift_number",
    "report_not_found",
    "invalid_report_type",
    "kkm_shift_state_is_not_opened",
    "invalid_local_date",
    "operation_not_found",
    "kkm_address_is_already_in_use",
    "invalid_operator_role",
    "kkm_ofd_id_is_already_in_use",
    "kkm_vendor_id_is_already_in_use",
    "invalid_token",
    "transaction_not_found",
    "items_list_undefined",
    "items_list_is_empty",
    "item_commodity_undefined",
    "quantity_value_is_negative",
    "item_discount_undefined",
    "item_markup_undefined",
    "unknown_item_type",
    "amounts_undefined",
    "amounts_total_is_negative",
    "money_value_is_negative",
    "total_sum_is_negative",
    "card_sum_is_greater_than_total",
    "paid_sum_is_negative",
    "paid_sum_is_less_than_total",
    "not_enough_cash",
    "discount_sum_is_greater_than_total",
    "taxation_type_is_incorrect",
    "invalid_kkm_ofd_id",
    "kkm_is_blocked",
    "discount_sum_is_negative",
    "markup_sum_is_negative",
    "discount_and_markup_are_mutually_exclusive",
    "operation_in_progress",
    "kkm_has_offline_queue",
    "kkm_locked_due_to_values_conflict",
    "kkm_is_busy_too_long",
    "kkm_is_not_initialized",
    "kkm_access_denied",
    "kkm_invalid_bindings",
    "source_object_deserialization_error",
    "kkm_per_owner_limit_exceed",
    "kkm_operators_limit_exceed",
    "kkm_shift_is_not_closed",
    "same_taxpayer_and_customer",
    "invalid_ofd_uid",
    nullptr,  // 79: not used
    nullptr,  // 80: not used
    "measure_unit_code_is_empty",
    "section_code_is_empty",
    "invalid_kkm_ofd",
    "invalid_ofd_response",
};

}  // namespace

DateTime ManufactureDateOf(std::string_view vendor_id) {
  // The number is read from the byte offset that Utf8Offset returns for 5; npos or any non-digit
  // in the rest gives an empty DateTime{}.
  const std::size_t tail = Utf8Offset(vendor_id, 5);
  int64_t ms = 0;
  if (tail == std::string_view::npos || !ParseInt64(vendor_id.substr(tail), ms)) return {};
  // The static locals are computed once, on the first call.
  static const double first_day = EncodeDateTime(2021, 1, 1, 0, 0, 0, 0).value;
  static const double last_valid = EncodeDateTime(9999, 12, 31, 23, 59, 59, 999).value;
  // Whole days and the rest apart, so that exact day counts stay exact.
  const int64_t days = ms / kWholeMsPerDay;
  // C++ division truncates, so a negative count keeps a negative rest: -3,600,000 ms gives 0 days
  // and subtracts 1/24 of a day.
  const int64_t rest = ms % kWholeMsPerDay;
  // For example, 90,000,000 ms gives 1 day plus a rest of 3,600,000 ms, that is, first_day + 1 +
  // 1/24.
  const double value =
      first_day + static_cast<double>(days) + static_cast<double>(rest) / kWholeMsPerDay;
  // A number that points before 1899-12-30 or past year 9999 names no date of
  // manufacture.
  if (value < 0 || value > last_valid) return {};
  return DateTime{value};
}

DateTime TKKMObject::manufacture_date() const {
  return ManufactureDateOf(vendor_id);
}

TAnswerKind AnswerKindOf(const Json& responseData) {
  if (!responseData.is_object()) return TAnswerKind::Other;
  const Json* body = json::FindKey(responseData, "body");
  // Keys of a ticket that neither a report nor a cash movement has.
  static constexpr const char* kTicketKeys[] = {"itemsList",
                                                "paymentsList",
                                                "amounts",
                                                "printed_ticket",
                                                "printed_document_number_old",
                                                "domain",
                                                "extension_options",
                                                "offline_ticket_number",
                                                "ad_infosList"};
  bool ticketBody = false;
  // One of the listed keys is enough for the body to count as a ticket's.
  if (body != nullptr && body->is_object()) {
    for (const char* key : kTicketKeys)
      ticketBody = ticketBody || json::FindKey(*body, key) != nullptr;
  }
  const Json* reportType = json::FindKey(responseData, "report_type");
  // Without report_type, a ticket body makes the answer a Ticket; anything else is Other.
  if (reportType == nullptr) return ticketBody ? TAnswerKind::Ticket : TAnswerKind::Other;
  const bool wholeNumber = reportType->is_number_integer() || reportType->is_number_unsigned();
  // A report needs a whole-number report_type and no ticket keys in its body; a non-integer type,
  // or both at once, gives Other.
  return wholeNumber && !ticketBody ? TAnswerKind::Report : TAnswerKind::Other;
}

const char* ResultCodeName(int64_t code) {
  constexpr int64_t count = sizeof(kResultCodeNames) / sizeof(kResultCodeNames[0]);
  // Negative codes, codes past the end and unused slots all map to "unknown_result", which is also
  // the name of code 1.
  if (code < 0 || code >= count || kResultCodeNames[code] == nullptr) return "unknown_result";
  return kResultCodeNames[code];
}

}  // namespace fiscora
