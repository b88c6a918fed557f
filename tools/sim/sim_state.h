#pragma once

// What the stand-in cash core keeps: fiscal data operators, printers, operators
// (cashiers) and registers with their shift counters and journal. Amounts are
// kept in tiyn (hundredths of a tenge) so that totals add up exactly.

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fiscora::sim {

using Tiyn = int64_t;
using PlainJson = nlohmann::ordered_json;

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

struct OfdInfo {
  std::string uid;
  std::string name;
  std::string host;
  uint16_t port = 0;
  std::string vendor_prefix;
  std::string consumer_address;
};

struct PrinterInfo {
  int32_t id = 0;
  std::string name;
  int type = 0;
};

struct OperatorInfo {
  int32_t id = 0;
  std::string name;
  std::string access_pin;
  int role = kRoleUnknown;
  int32_t owner_id = 0;
  std::string email;
  std::vector<uint32_t> kkm_bindings;
};

struct VatCertificate {
  std::string series;
  std::string number;
  bool is_printable = false;
};

struct RegInfo {
  bool present = false;
  std::string point_of_payment_number, terminal_number, fns_kkm_id, serial_number, kkm_id;
  std::string pos_title, pos_address;
  std::string org_title, org_address, org_inn;
  uint32_t taxation_type = 0;
  std::string okved;
  int32_t tenant_id = 0;
};

struct TicketAd {
  int type = 0;
  uint64_t version = 0;
  std::string text;
};

struct TaxLine {
  uint32_t percent = 0;  // thousandths of a percent
  Tiyn sum = 0;
  Tiyn turnover = 0;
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
  std::map<std::string, Tiyn> sections;  // goods by section code
  std::vector<TaxLine> taxes;
  std::string fiscal_sign;
  std::string printed_ticket;
  PlainJson body;  // the ticket as a fiscal document, in tenge units of TMoney
};

struct PlacementEntry {
  uint32_t shift = 0;
  uint64_t printed_number = 0;
  int operation = kDeposit;
  Tiyn sum = 0;
  double date_time = 0;
  int32_t operator_id = 0;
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
  PlainJson custom_data;  // null when the register has none
  std::vector<int64_t> bindings;

  // Counters since registration.
  uint64_t printed_document_number = 0;
  std::array<uint32_t, 4> tickets_total{};
  std::array<uint32_t, 2> placements_total{};

  std::vector<TicketEntry> tickets;
  std::vector<PlacementEntry> placements;
};

struct State {
  std::vector<OfdInfo> ofds;
  std::vector<PrinterInfo> printers;
  std::vector<OperatorInfo> operators;
  std::vector<Register> registers;
  int64_t last_vendor_serial = 0;  // last issued millisecond count, kept unique
};

// The state a new user finds on first start.
State MakeDemoState(const std::string& admin_pin);

// The data file form (the service's own, not a wire form).
PlainJson StateToJson(const State& state);
State StateFromJson(const PlainJson& json);  // throws on a damaged file

// Loads `path` into `state`; false with `error` set when it cannot be read or
// parsed. A missing file is reported through `missing`.
bool LoadStateFile(const std::string& path, State& state, bool& missing, std::string& error);
// Writes a temporary file next to `path` and renames it over `path`.
bool SaveStateFile(const std::string& path, const State& state, std::string& error);

}  // namespace fiscora::sim
