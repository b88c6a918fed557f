#include "sim_call.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "model/json_text.h"

namespace fiscora::sim {

// Never returns, so a handler can end with it, as RegisterByOfdId does after its loop.
[[noreturn]] void Refuse(int code, int status, std::string detail) {
  throw Refusal{code, status, std::move(detail)};
}

// A response record's text with `document` as the value of its "body", which
// was left empty (null) to be written here: a document of a thousand lines is
// written once, not copied through JSON values. The member can only be the
// record's own, as a quote inside a string value is always escaped.
std::string WithBody(std::string record, std::string_view document) {
  // Only the four characters "null" are replaced, keeping "\"body\":": {"a":1,"body":null} with
  // {"x":2} gives {"a":1,"body":{"x":2}}. A record without the member throws logic_error.
  static constexpr std::string_view kEmptyBody = "\"body\":null";
  const auto at = record.find(kEmptyBody);
  if (at == std::string::npos) throw std::logic_error("the answer has no empty body");
  record.replace(at + kEmptyBody.size() - 4, 4, document);
  return record;
}

// ---- Money and time ----

Tiyn ToTiyn(double tenge) {
  // NaN, infinities and amounts beyond 1e13 tenge are refused. Otherwise the amount is rounded to
  // the nearest tiyn with halves away from zero: 12.5 gives 1250.
  if (!std::isfinite(tenge) || std::fabs(tenge) > 1e13) {
    Refuse(rc_invalid_fields, 400, "amount out of range");
  }
  return static_cast<Tiyn>(std::llround(tenge * 100.0));
}

double ToTenge(Tiyn t) {
  return static_cast<double>(t) / 100.0;
}

proto::common::TMoney Money(Tiyn t) {
  proto::common::TMoney m;
  // The sign is dropped: -1234 tiyn gives 12 bills and 34 coins.
  const uint64_t a = static_cast<uint64_t>(t < 0 ? -t : t);
  m.bills = a / 100;
  m.coins = static_cast<uint32_t>(a % 100);
  return m;
}

proto::common::TDateTime DocTime(double days) {
  proto::common::TDateTime d;
  // Zero days stands for no time and gives the default record.
  if (days == 0) return d;
  const LocalTime t = FromDays(days);
  d.date.year = static_cast<uint32_t>(t.year);
  d.date.month = static_cast<uint32_t>(t.month);
  d.date.day = static_cast<uint32_t>(t.day);
  d.time.hour = static_cast<uint32_t>(t.hour);
  d.time.minute = static_cast<uint32_t>(t.minute);
  d.time.second = static_cast<uint32_t>(t.second);
  return d;
}

std::string FormatAmount(Tiyn t) {
  char buf[40];
  // The sign is written first and the rest split into whole tenge and two digits: -5 gives
  // "-0.05", 123456 gives "1234.56".
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", t < 0 ? "-" : "",
                static_cast<long long>((t < 0 ? -t : t) / 100),
                static_cast<long long>((t < 0 ? -t : t) % 100));
  return buf;
}

// FNV-1a with the 64-bit FNV prime; the start value comes in as h, so one hash can be chained over
// several texts.
uint64_t Fnv1a(std::string_view text, uint64_t h) {
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

Tiyn AddAmount(Tiyn sum, Tiyn amount, int code, const std::string& what) {
  Tiyn result = 0;
  // A sum an earlier version left beyond the limit may still come back towards it.
  if (__builtin_add_overflow(sum, amount, &result) || (result > kMaxAmount && amount > 0) ||
      (result < -kMaxAmount && amount < 0)) {
    Refuse(code, 400, what + " would pass the largest amount, " + FormatAmount(kMaxAmount));
  }
  return result;
}

bool CashComesIn(int operation) {
  // Selling and returning a purchase bring cash in; other operations do not.
  return operation == kSell || operation == kBuyReturn;
}

// ---- Wire forms of the stored records ----

proto::service::TRegInfo RegInfoDoc(const RegInfo& ri) {
  proto::service::TRegInfo d;
  d.kkm.point_of_payment_number = ri.point_of_payment_number;
  d.kkm.terminal_number = ri.terminal_number;
  d.kkm.fns_kkm_id = ri.fns_kkm_id;
  d.kkm.serial_number = ri.serial_number;
  d.kkm.kkm_id = ri.kkm_id;
  d.pos.title = ri.pos_title;
  d.pos.address = ri.pos_address;
  d.org.title = ri.org_title;
  d.org.address = ri.org_address;
  d.org.inn = ri.org_inn;
  d.org.taxation_type = ri.taxation_type;
  d.org.okved = ri.okved;
  d.org.tenantId = ri.tenant_id;
  return d;
}

std::vector<proto::common::TTicketAd> AdsDoc(const std::vector<TicketAd>& ads) {
  std::vector<proto::common::TTicketAd> out;
  for (const auto& a : ads) {
    proto::common::TTicketAd d;
    d.info.type = static_cast<proto::common::TTicketAdTypeEnum>(a.type);
    d.info.version = a.version;
    d.text = a.text;
    out.push_back(std::move(d));
  }
  return out;
}

TVATCertificate VatDoc(const VatCertificate& v) {
  return TVATCertificate{v.series, v.number, v.is_printable};
}

TPrinterEntity PrinterDoc(const PrinterInfo& p) {
  return TPrinterEntity{p.id, p.name, static_cast<TPrinterType>(p.type)};
}

TKKMOperator OperatorDoc(const OperatorInfo& o) {
  TKKMOperator d;
  d.id = o.id;
  d.name = o.name;
  d.access_pin = o.access_pin;
  d.role = static_cast<TKKMOperatorRole>(o.role);
  d.owner_id = o.owner_id;
  d.email = o.email;
  d.kkm_bindings = o.kkm_bindings;
  return d;
}

namespace {

Json SumsJson(const std::array<Tiyn, 4>& sums) {
  Json a = Json::array();
  for (Tiyn s : sums) a.push_back(ToTenge(s));
  return a;
}

}  // namespace

// The register as the configurator reads it. The counters are protected members
// of TKKMObject, so the object is filled from its own JSON form. The token is
// never sent back: a save with token 0 keeps the stored one.
Json RegisterJson(const Register& r) {
  Json j = Json::object();
  // Null when the register has no registration data, and the key is removed at the end.
  j["reg_info"] = r.reg_info.present ? json::ToJson(RegInfoDoc(r.reg_info)) : Json();
  j["req_num"] = r.req_num;
  j["shift_document_number"] = r.shift_document_number;
  j["fr_shift_number"] = r.fr_shift_number;
  j["vendor_id"] = r.vendor_id;
  j["is_offline"] = r.is_offline;
  j["is_blocked"] = r.is_blocked;
  j["blocked_info"] = r.blocked_info;
  j["is_invalid_token"] = r.is_invalid_token;
  j["shift_state"] = r.shift_open ? 1 : 0;
  j["shift_open_date"] = r.shift_open_date;
  j["shift_close_date"] = r.shift_close_date;
  j["cash_sum"] = ToTenge(r.cash_sum);
  j["revenue"] = ToTenge(r.revenue);
  j["non_nullable_sums"] = SumsJson(r.non_nullable);
  j["start_shift_non_nullable_sums"] = SumsJson(r.start_shift_non_nullable);
  Json ads = Json::array();
  for (const auto& a : AdsDoc(r.ads)) ads.push_back(json::ToJson(a));
  j["ads_info"] = ads;
  j["owner_id"] = r.owner_id;
  // Filling k from j sets the protected counters; the public fields are then set directly.
  TKKMObject k;
  k.AssignFromJSON(j);
  k.id = r.id;
  k.ofd_id = r.ofd_id;
  k.ofd_token = 0;
  k.ofd_uid = r.ofd_uid;
  k.local_name = r.local_name;
  k.use_software_vpn = r.use_software_vpn;
  k.printer = PrinterDoc(r.printer);
  k.auto_withdraw_money = r.auto_withdraw_money;
  k.vat_certificate = VatDoc(r.vat);
  k.bindings = r.bindings;
  Json out = k.AsJSONObject();
  // The custom data as it was saved: its texts are not read as dates.
  if (!r.custom_data.empty())
    json::SetKey(out, "custom_data", json::parse(r.custom_data, json::DateTexts::Keep));
  // A register without registration data goes out without the key: read from
  // null the configurator would build empty registration data instead.
  if (!r.reg_info.present) out.erase("reg_info");
  return out;
}

// ---- Lookups and access ----

std::string BodyPin(const Json& body) {
  // A missing or null "pin" gives an empty string, while any other non-string is refused with 400.
  const Json* pin = json::FindKey(body, "pin");
  if (!pin || pin->is_null()) return {};
  if (!pin->is_string()) Refuse(rc_invalid_fields, 400, "\"pin\" must be a string");
  return pin->get<std::string>();
}

// ---- Journal changes ----

const RegisterJournal& JournalChange::Of(int32_t register_id) const {
  // Unknown ids get a shared empty journal, and no entry is created for them.
  static const RegisterJournal kNone;
  const auto it = journals_.find(register_id);
  return it == journals_.end() ? kNone : it->second;
}

void JournalChange::AddTicket(int32_t register_id, TicketEntry entry) {
  // operator[] creates the register's journal on first use; the undo record keeps the new entry's
  // index.
  auto& tickets = journals_[register_id].tickets;
  tickets.push_back(std::move(entry));
  undo_.push_back({Undo::kTicket, register_id, tickets.size() - 1, {}});
}

void JournalChange::AddPlacement(int32_t register_id, PlacementEntry entry) {
  auto& placements = journals_[register_id].placements;
  placements.push_back(entry);
  undo_.push_back({Undo::kPlacement, register_id, placements.size() - 1, {}});
}

void JournalChange::DropShiftsBefore(int32_t register_id, uint32_t shift) {
  // Only the leading run of entries before the first one of `shift` or later is removed. The
  // removed entries are kept in order in the undo record, even when there are none.
  auto& j = journals_[register_id];
  Undo u{Undo::kShifts, register_id, 0, {}};
  const auto t = std::find_if(j.tickets.begin(), j.tickets.end(),
                              [&](const TicketEntry& e) { return e.shift >= shift; });
  u.dropped.tickets.assign(std::make_move_iterator(j.tickets.begin()), std::make_move_iterator(t));
  j.tickets.erase(j.tickets.begin(), t);
  const auto p = std::find_if(j.placements.begin(), j.placements.end(),
                              [&](const PlacementEntry& e) { return e.shift >= shift; });
  u.dropped.placements.assign(j.placements.begin(), p);
  j.placements.erase(j.placements.begin(), p);
  undo_.push_back(std::move(u));
}

void JournalChange::DropRegister(int32_t register_id) {
  // A register without a journal leaves no undo record.
  const auto it = journals_.find(register_id);
  if (it == journals_.end()) return;
  undo_.push_back({Undo::kRegister, register_id, 0, std::move(it->second)});
  journals_.erase(it);
}

// Lists the added tickets and placements in the order they were added, with the index each got
// when added.
std::vector<AddedDocument> JournalChange::added() const {
  std::vector<AddedDocument> out;
  for (const Undo& u : undo_) {
    if (u.kind == Undo::kTicket || u.kind == Undo::kPlacement) {
      out.push_back(AddedDocument{u.register_id, u.kind == Undo::kTicket, u.index});
    }
  }
  return out;
}

// True when a register's journal was dropped or a shift drop actually removed entries; an empty
// shift drop does not count.
bool JournalChange::dropped() const {
  return std::any_of(undo_.begin(), undo_.end(), [](const Undo& u) {
    return u.kind == Undo::kRegister ||
           (u.kind == Undo::kShifts &&
            (!u.dropped.tickets.empty() || !u.dropped.placements.empty()));
  });
}

// Walking backwards makes each pop_back remove the entry its own record added and puts dropped
// leading entries back before the rest. A dropped journal is recreated whole. The undo list is
// emptied afterwards.
void JournalChange::Rollback() {
  for (auto u = undo_.rbegin(); u != undo_.rend(); ++u) {
    auto& j = journals_[u->register_id];
    switch (u->kind) {
      case Undo::kTicket:
        j.tickets.pop_back();
        break;
      case Undo::kPlacement:
        j.placements.pop_back();
        break;
      case Undo::kShifts:
        j.tickets.insert(j.tickets.begin(), std::make_move_iterator(u->dropped.tickets.begin()),
                         std::make_move_iterator(u->dropped.tickets.end()));
        j.placements.insert(j.placements.begin(), u->dropped.placements.begin(),
                            u->dropped.placements.end());
        break;
      case Undo::kRegister:
        j = std::move(u->dropped);
        break;
    }
  }
  undo_.clear();
}

// ---- Access ----

void CheckAdmin(Call& c, const Json& body) {
  // The check's result is kept in c.pin before any refusal, so it is set whether or not the call
  // goes on.
  const bool right = BodyPin(body) == c.cfg.admin_pin;
  c.pin = right ? PinCheck::kRight : PinCheck::kWrong;
  if (!right) Refuse(rc_invalid_access_code, 403);
}

Register& RegisterByOfdId(State& st, uint32_t ofd_id) {
  for (auto& r : st.registers) {
    // An ofd_id of 0 never matches a register, so it is always refused.
    if (r.ofd_id == ofd_id && ofd_id != 0) return r;
  }
  Refuse(rc_invalid_kkm_ofd_id);
}

const OfdInfo* FindOfd(const State& st, const std::string& uid) {
  for (const auto& o : st.ofds) {
    if (o.uid == uid) return &o;
  }
  return nullptr;
}

// An empty PIN matches no operator. The last operator with the PIN wins, and SaveOperator keeps
// PINs unique.
const OperatorInfo& CheckOperator(Call& c, const std::string& pin, const Register& reg) {
  const OperatorInfo* op = nullptr;
  if (!pin.empty()) {
    for (const auto& o : c.st.operators) {
      if (o.access_pin == pin) op = &o;
    }
  }
  c.pin = op ? PinCheck::kRight : PinCheck::kWrong;
  if (!op) Refuse(rc_invalid_access_code, 403);
  // An operator with no bindings may use every register; otherwise the register's id must be among
  // them.
  if (!op->kkm_bindings.empty() &&
      std::find(op->kkm_bindings.begin(), op->kkm_bindings.end(), static_cast<uint32_t>(reg.id)) ==
          op->kkm_bindings.end()) {
    Refuse(rc_kkm_access_denied, 403);
  }
  return *op;
}

void CheckWorking(const Register& r) {
  // A register without registration data is refused before the blocked check.
  if (!r.reg_info.present) Refuse(rc_kkm_is_not_initialized);
  if (r.is_blocked) Refuse(rc_kkm_is_blocked);
}

void OpenShiftIfClosed(Call& c, Register& r) {
  if (r.shift_open) {
    // An open shift older than one day is refused: opened at day 100.2, a call at day 101.3 fails.
    if (c.now_days - r.shift_open_date > 1.0) Refuse(rc_shift_duration_is_too_long);
    return;
  }
  r.shift_open = true;
  r.shift_open_date = c.now_days;
  // A new shift records the current sums as its start sums and starts its revenue at zero.
  r.start_shift_non_nullable = r.non_nullable;
  r.revenue = 0;
}

void FillCommon(TExtendedResponse& resp, const Register& r, uint8_t command,
                const std::string& operator_name) {
  resp.command_type = command;
  resp.is_offline = r.is_offline;
  resp.is_invalid_token = r.is_invalid_token;
  resp.kkm_local_name = r.local_name;
  resp.operator_name = operator_name;
  resp.fr_shift_number = r.fr_shift_number;
  resp.shift_document_number = r.shift_document_number;
  resp.shift_state = r.shift_open ? TShiftState::ssOpened : TShiftState::ssClosed;
  // Without registration data the response keeps its default reg_info.
  if (r.reg_info.present) resp.reg_info = RegInfoDoc(r.reg_info);
  resp.vat_certificate = VatDoc(r.vat);
  resp.ads_info = AdsDoc(r.ads);
}

}  // namespace fiscora::sim
