#pragma once

// What the stand-in cash core keeps: fiscal data operators, printers, operators
// (cashiers) and registers with their shift counters, and apart from them the
// journal of each register: the tickets and cash movements of its recent shifts.
// Amounts are kept in tiyn (hundredths of a tenge) so that totals add up exactly.
// Issued documents are kept as their compact JSON text.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/json_types.h"

namespace fiscora::sim {

using Tiyn = int64_t;

// The largest amount the service takes or adds up: 10,000,000,000,000.00 tenge.
// Every amount of a request, every sum within a ticket, every sum a report of a
// shift shows and every money counter of a register stays within it, so no sum
// can overflow and every amount sent as a number is exact to the tiyn.
inline constexpr Tiyn kMaxAmount = 1'000'000'000'000'000;

// Operation types, in the order of the fiscal documents.
enum OperationType { kBuy = 0, kBuyReturn = 1, kSell = 2, kSellReturn = 3 };
enum PaymentType { kCash = 0, kCard = 1, kCredit = 2, kTare = 3, kMobile = 4 };
enum PlacementType { kDeposit = 0, kWithdrawal = 1 };
enum ReportType { kReportZ = 0, kReportX = 1, kReportSections = 2, kReportOperators = 3 };
enum OperatorRole {
  kRoleUnknown = 0,
  kRoleAdministrator = 1,
  kRoleSeniorCashier = 2,
  kRoleCashier = 3
};

// The members below are the data file's keys.

struct OfdInfo {
  std::string uid;
  std::string name;
  std::string host;
  uint16_t port = 0;
  std::string vendor_prefix;
  std::string consumer_address;
  FISCORA_JSON_MEMBERS(OfdInfo, FJ_FIELD(uid), FJ_FIELD(name), FJ_FIELD(host), FJ_FIELD(port),
                       FJ_FIELD(vendor_prefix), FJ_FIELD(consumer_address))
};

struct PrinterInfo {
  int32_t id = 0;
  std::string name;
  int type = 0;
  FISCORA_JSON_MEMBERS(PrinterInfo, FJ_FIELD(id), FJ_FIELD(name), FJ_FIELD(type))
};

struct OperatorInfo {
  int32_t id = 0;
  std::string name;
  std::string access_pin;
  int role = kRoleUnknown;
  int32_t owner_id = 0;
  std::string email;
  std::vector<uint32_t> kkm_bindings;
  FISCORA_JSON_MEMBERS(OperatorInfo, FJ_FIELD(id), FJ_FIELD(name), FJ_FIELD(access_pin),
                       FJ_FIELD(role), FJ_FIELD(owner_id), FJ_FIELD(email), FJ_FIELD(kkm_bindings))
};

struct VatCertificate {
  std::string series;
  std::string number;
  bool is_printable = false;
  FISCORA_JSON_MEMBERS(VatCertificate, FJ_FIELD(series), FJ_FIELD(number), FJ_FIELD(is_printable))
};

struct RegInfo {
  bool present = false;
  std::string point_of_payment_number, terminal_number, fns_kkm_id, serial_number, kkm_id;
  std::string pos_title, pos_address;
  std::string org_title, org_address, org_inn;
  uint32_t taxation_type = 0;
  std::string okved;
  int32_t tenant_id = 0;
  FISCORA_JSON_MEMBERS(RegInfo, FJ_FIELD(present), FJ_FIELD(point_of_payment_number),
                       FJ_FIELD(terminal_number), FJ_FIELD(fns_kkm_id), FJ_FIELD(serial_number),
                       FJ_FIELD(kkm_id), FJ_FIELD(pos_title), FJ_FIELD(pos_address),
                       FJ_FIELD(org_title), FJ_FIELD(org_address), FJ_FIELD(org_inn),
                       FJ_FIELD(taxation_type), FJ_FIELD(okved), FJ_FIELD(tenant_id))
};

struct TicketAd {
  int type = 0;
  uint64_t version = 0;
  std::string text;
  FISCORA_JSON_MEMBERS(TicketAd, FJ_FIELD(type), FJ_FIELD(version), FJ_FIELD(text))
};

struct TaxLine {
  uint32_t percent = 0;  // thousandths of a percent
  Tiyn sum = 0;
  Tiyn turnover = 0;
  FISCORA_JSON_MEMBERS(TaxLine, FJ_FIELD(percent), FJ_FIELD(sum), FJ_FIELD(turnover))
};

struct SectionSum {
  std::string section_code;
  Tiyn sum = 0;
  FISCORA_JSON_MEMBERS(SectionSum, FJ_FIELD(section_code), FJ_FIELD(sum))
};

// One closed ticket as the shift reports need it, plus the document itself.
struct TicketEntry {
  uint32_t shift = 0;
  uint32_t document = 0;
  uint64_t printed_number = 0;
  int operation = kSell;
  int32_t operator_id = 0;
  std::string operator_name;
  double date_time = 0;
  Tiyn goods = 0;     // commodity lines less cancelled ones
  Tiyn discount = 0;  // line and whole-ticket discounts
  Tiyn markup = 0;    // line and whole-ticket markups
  Tiyn total = 0;
  Tiyn taken = 0;
  Tiyn change = 0;
  std::array<Tiyn, 5> payments{};
  std::vector<SectionSum> sections;  // goods by section code, in code order
  std::vector<TaxLine> taxes;
  std::string fiscal_sign;
  std::string printed_ticket;
  std::string body;  // the ticket document as sent: compact JSON text
  FISCORA_JSON_MEMBERS(TicketEntry, FJ_FIELD(shift), FJ_FIELD(document), FJ_FIELD(printed_number),
                       FJ_FIELD(operation), FJ_FIELD(operator_id), FJ_FIELD(operator_name),
                       FJ_FIELD(date_time), FJ_FIELD(goods), FJ_FIELD(discount), FJ_FIELD(markup),
                       FJ_FIELD(total), FJ_FIELD(taken), FJ_FIELD(change), FJ_FIELD(payments),
                       FJ_FIELD(sections), FJ_FIELD(taxes), FJ_FIELD(fiscal_sign),
                       FJ_FIELD(printed_ticket), FJ_FIELD(body))
};

struct PlacementEntry {
  uint32_t shift = 0;
  uint64_t printed_number = 0;
  int operation = kDeposit;
  Tiyn sum = 0;
  double date_time = 0;
  int32_t operator_id = 0;
  FISCORA_JSON_MEMBERS(PlacementEntry, FJ_FIELD(shift), FJ_FIELD(printed_number),
                       FJ_FIELD(operation), FJ_FIELD(sum), FJ_FIELD(date_time),
                       FJ_FIELD(operator_id))
};

struct Register {
  int32_t id = 0;
  uint32_t ofd_id = 0;
  uint32_t ofd_token = 0;
  std::string ofd_uid;
  std::string local_name;
  std::string vendor_id;
  RegInfo reg_info;
  uint16_t req_num = 0;
  int32_t shift_document_number = 1;
  int32_t fr_shift_number = 1;
  bool is_offline = false;
  bool is_blocked = false;
  std::string blocked_info;
  bool is_invalid_token = false;
  bool shift_open = false;
  double shift_open_date = 0;
  double shift_close_date = 0;
  Tiyn cash_sum = 0;
  Tiyn revenue = 0;
  std::array<Tiyn, 4> non_nullable{};
  std::array<Tiyn, 4> start_shift_non_nullable{};
  std::vector<TicketAd> ads;
  uint32_t owner_id = 0;
  bool use_software_vpn = false;
  PrinterInfo printer;
  bool auto_withdraw_money = false;
  VatCertificate vat;
  std::string custom_data;  // JSON text of the object; empty when the register has none
  std::vector<int64_t> bindings;

  // Counters since registration.
  uint64_t printed_document_number = 0;
  std::array<uint32_t, 4> tickets_total{};
  std::array<uint32_t, 2> placements_total{};

  FISCORA_JSON_MEMBERS(Register, FJ_FIELD(id), FJ_FIELD(ofd_id), FJ_FIELD(ofd_token),
                       FJ_FIELD(ofd_uid), FJ_FIELD(local_name), FJ_FIELD(vendor_id),
                       FJ_FIELD(reg_info), FJ_FIELD(req_num), FJ_FIELD(shift_document_number),
                       FJ_FIELD(fr_shift_number), FJ_FIELD(is_offline), FJ_FIELD(is_blocked),
                       FJ_FIELD(blocked_info), FJ_FIELD(is_invalid_token), FJ_FIELD(shift_open),
                       FJ_FIELD(shift_open_date), FJ_FIELD(shift_close_date), FJ_FIELD(cash_sum),
                       FJ_FIELD(revenue), FJ_FIELD(non_nullable),
                       FJ_FIELD(start_shift_non_nullable), FJ_FIELD(ads), FJ_FIELD(owner_id),
                       FJ_FIELD(use_software_vpn), FJ_FIELD(printer), FJ_FIELD(auto_withdraw_money),
                       FJ_FIELD(vat), FJ_FIELD(custom_data), FJ_FIELD(bindings),
                       FJ_FIELD(printed_document_number), FJ_FIELD(tickets_total),
                       FJ_FIELD(placements_total))
};

// The documents of one register, oldest first.
struct RegisterJournal {
  std::vector<TicketEntry> tickets;
  std::vector<PlacementEntry> placements;
};
using Journals = std::map<int32_t, RegisterJournal>;  // by register id

// Everything but the journals: small, whatever the number of documents.
struct State {
  std::vector<OfdInfo> ofds;
  std::vector<PrinterInfo> printers;
  std::vector<OperatorInfo> operators;
  std::vector<Register> registers;
  int64_t last_vendor_serial = 0;  // last issued millisecond count, kept unique
  // The highest register id ever given: a deleted register's id is never given
  // again, so an operator bound to it is not bound to another register.
  int32_t last_register_id = 0;
  FISCORA_JSON_MEMBERS(State, FJ_FIELD(ofds), FJ_FIELD(printers), FJ_FIELD(operators),
                       FJ_FIELD(registers), FJ_FIELD(last_vendor_serial),
                       FJ_FIELD(last_register_id))
};

// Counts the ids a state may have given before it kept `last_register_id` (a
// data file of an earlier version): its registers' and the ids its operators are
// bound to, so that a deleted register's id is not given again.
void RememberRegisterIds(State& state);

// The state a new user finds on first start.
State MakeDemoState(const std::string& admin_pin);

}  // namespace fiscora::sim
