#include "sim_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/proto/report.h"
#include "model/proto/ticket.h"

namespace fiscora::sim {

const char* SimService::kAuthorization = "Bearer kwyr";

namespace {

using proto::common::TOperationTypeEnum;
using proto::common::TPaymentTypeEnum;
using proto::ticket::TItemTypeEnum;

// A refused request: the result code, the HTTP status and, for refusals that
// are not plain business rules, a reason after the code's name.
struct Refusal {
  int code;
  int status;
  std::string detail;
};

[[noreturn]] void Refuse(int code, int status = 400, std::string detail = {}) {
  throw Refusal{code, status, std::move(detail)};
}

// The envelope around the JSON text of "response_data".
std::string Envelope(int64_t code, std::string_view data) {
  std::string out;
  out.reserve(data.size() + 40);
  json::TextWriter w(out, false, false);
  w.BeginObject();
  w.Key("response_code");
  w.Int(code);
  w.Key("response_data");
  out += data;  // already JSON text
  w.EndObject();
  return out;
}

SimAnswer Failed(const Refusal& r) {
  std::string text = ResultCodeName(r.code);
  if (!r.detail.empty()) text += ": " + r.detail;
  return SimAnswer{r.status, Envelope(r.code, json::write(Json(text)))};
}

// A response record's text with `document` as the value of its "body", which
// was left empty (null) to be written here: a document of a thousand lines is
// written once, not copied through JSON values. The member can only be the
// record's own, as a quote inside a string value is always escaped.
std::string WithBody(std::string record, std::string_view document) {
  static constexpr std::string_view kEmptyBody = "\"body\":null";
  const auto at = record.find(kEmptyBody);
  if (at == std::string::npos) throw std::logic_error("the answer has no empty body");
  record.replace(at + kEmptyBody.size() - 4, 4, document);
  return record;
}

// ---- Money and time ----

Tiyn ToTiyn(double tenge) {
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
  const uint64_t a = static_cast<uint64_t>(t < 0 ? -t : t);
  m.bills = a / 100;
  m.coins = static_cast<uint32_t>(a % 100);
  return m;
}

proto::common::TDateTime DocTime(double days) {
  proto::common::TDateTime d;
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
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", t < 0 ? "-" : "",
                static_cast<long long>((t < 0 ? -t : t) / 100),
                static_cast<long long>((t < 0 ? -t : t) % 100));
  return buf;
}

uint64_t Fnv1a(std::string_view text, uint64_t h = 1469598103934665603ULL) {
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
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

Json SumsJson(const std::array<Tiyn, 4>& sums) {
  Json a = Json::array();
  for (Tiyn s : sums) a.push_back(ToTenge(s));
  return a;
}

// The register as the configurator reads it. The counters are protected members
// of TKKMObject, so the object is filled from its own JSON form. The token is
// never sent back: a save with token 0 keeps the stored one.
Json RegisterJson(const Register& r) {
  Json j = Json::object();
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
  if (!r.custom_data.empty()) k.custom_data.value = json::parse(r.custom_data);
  k.bindings = r.bindings;
  Json out = k.AsJSONObject();
  // A register without registration data goes out without the key: read from
  // null the configurator would build empty registration data instead.
  if (!r.reg_info.present) out.erase("reg_info");
  return out;
}

// ---- Lookups and access ----

std::string BodyPin(const Json& body) {
  const Json* pin = json::FindKey(body, "pin");
  if (!pin || pin->is_null()) return {};
  if (!pin->is_string()) Refuse(rc_invalid_fields, 400, "\"pin\" must be a string");
  return pin->get<std::string>();
}

// Changes to the journals, made in place with the way back for when the call is
// refused or its change cannot be saved: the journals are never copied.
class JournalChange {
 public:
  explicit JournalChange(Journals& journals) : journals_(journals) {}
  JournalChange(const JournalChange&) = delete;
  JournalChange& operator=(const JournalChange&) = delete;

  const RegisterJournal& Of(int32_t register_id) const {
    static const RegisterJournal kNone;
    const auto it = journals_.find(register_id);
    return it == journals_.end() ? kNone : it->second;
  }

  void AddTicket(int32_t register_id, TicketEntry entry) {
    journals_[register_id].tickets.push_back(std::move(entry));
    undo_.push_back({Undo::kTicket, register_id, {}});
  }
  void AddPlacement(int32_t register_id, PlacementEntry entry) {
    journals_[register_id].placements.push_back(std::move(entry));
    undo_.push_back({Undo::kPlacement, register_id, {}});
  }
  // Drops the documents of the shifts before `shift`.
  void DropShiftsBefore(int32_t register_id, uint32_t shift) {
    auto& j = journals_[register_id];
    Undo u{Undo::kShifts, register_id, {}};
    const auto t = std::find_if(j.tickets.begin(), j.tickets.end(),
                                [&](const TicketEntry& e) { return e.shift >= shift; });
    u.dropped.tickets.assign(std::make_move_iterator(j.tickets.begin()),
                             std::make_move_iterator(t));
    j.tickets.erase(j.tickets.begin(), t);
    const auto p = std::find_if(j.placements.begin(), j.placements.end(),
                                [&](const PlacementEntry& e) { return e.shift >= shift; });
    u.dropped.placements.assign(j.placements.begin(), p);
    j.placements.erase(j.placements.begin(), p);
    undo_.push_back(std::move(u));
  }
  void DropRegister(int32_t register_id) {
    const auto it = journals_.find(register_id);
    if (it == journals_.end()) return;
    undo_.push_back({Undo::kRegister, register_id, std::move(it->second)});
    journals_.erase(it);
  }

  bool changed() const { return !undo_.empty(); }

  // Takes every change back, newest first.
  void Rollback() {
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

 private:
  struct Undo {
    enum Kind { kTicket, kPlacement, kShifts, kRegister } kind;
    int32_t register_id;
    RegisterJournal dropped;  // what kShifts and kRegister took away
  };
  Journals& journals_;
  std::vector<Undo> undo_;
};

struct Call {
  State& st;
  JournalChange& journal;
  const ServiceConfig& cfg;
  LocalTime now;
  double now_days = 0;
  bool changed = false;
};

void CheckAdmin(const Call& c, const Json& body) {
  if (BodyPin(body) != c.cfg.admin_pin) Refuse(rc_invalid_access_code, 403);
}

Register& RegisterByOfdId(State& st, uint32_t ofd_id) {
  for (auto& r : st.registers) {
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

// The operator whose PIN is given, allowed to work on `reg`.
const OperatorInfo& CheckOperator(const State& st, const std::string& pin, const Register& reg) {
  const OperatorInfo* op = nullptr;
  if (!pin.empty()) {
    for (const auto& o : st.operators) {
      if (o.access_pin == pin) op = &o;
    }
  }
  if (!op) Refuse(rc_invalid_access_code, 403);
  if (!op->kkm_bindings.empty() &&
      std::find(op->kkm_bindings.begin(), op->kkm_bindings.end(), static_cast<uint32_t>(reg.id)) ==
          op->kkm_bindings.end()) {
    Refuse(rc_kkm_access_denied, 403);
  }
  return *op;
}

void CheckWorking(const Register& r) {
  if (!r.reg_info.present) Refuse(rc_kkm_is_not_initialized);
  if (r.is_blocked) Refuse(rc_kkm_is_blocked);
}

// A shift lasts at most 24 hours; after that only reports are served.
void OpenShiftIfClosed(Call& c, Register& r) {
  if (r.shift_open) {
    if (c.now_days - r.shift_open_date > 1.0) Refuse(rc_shift_duration_is_too_long);
    return;
  }
  r.shift_open = true;
  r.shift_open_date = c.now_days;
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
  if (r.reg_info.present) resp.reg_info = RegInfoDoc(r.reg_info);
  resp.vat_certificate = VatDoc(r.vat);
  resp.ads_info = AdsDoc(r.ads);
}

template <class T>
T ReadBody(const Json& body) {
  return json::FromJson<T>(body);  // ConversionError becomes invalid_fields
}

// ---- Administration ----

std::string Ping(Call& c, const Json& body) {
  CheckAdmin(c, body);
  Json data = Json::object();
  data["service"] = "fiscora-sim";
  data["registers"] = c.st.registers.size();
  return json::write(data);
}

std::string GetKKMList(Call& c, const Json& body) {
  CheckAdmin(c, body);
  Json list = Json::array();
  for (const auto& r : c.st.registers) list.push_back(RegisterJson(r));
  return json::write(list);
}

std::string GetOFDList(Call& c, const Json& body) {
  CheckAdmin(c, body);
  Json list = Json::array();
  for (const auto& o : c.st.ofds) {
    list.push_back(json::ToJson(
        TOfdRecord{o.uid, o.name, o.host, o.port, o.vendor_prefix, o.consumer_address}));
  }
  return json::write(list);
}

std::string GetPrinterList(Call& c, const Json& body) {
  CheckAdmin(c, body);
  Json list = Json::array();
  for (const auto& p : c.st.printers) list.push_back(json::ToJson(PrinterDoc(p)));
  return json::write(list);
}

// A factory number: the operator's five-character prefix and the milliseconds
// since 2021-01-01 00:00 local, never the same twice.
std::string IssueVendorId(Call& c, const OfdInfo& ofd, int64_t& serial) {
  std::string prefix = ofd.vendor_prefix.substr(0, 5);
  while (prefix.size() < 5) prefix += '0';
  serial = std::max(MillisecondsSince2021(c.now), c.st.last_vendor_serial + 1);
  c.st.last_vendor_serial = serial;
  c.changed = true;
  return prefix + std::to_string(serial);
}

std::string GetVendorId(Call& c, const Json& body) {
  CheckAdmin(c, body);
  const Json* uid = json::FindKey(body, "ofd_uid");
  if (!uid || !uid->is_string()) Refuse(rc_invalid_ofd_uid);
  const OfdInfo* ofd = FindOfd(c.st, uid->get<std::string>());
  if (!ofd) Refuse(rc_invalid_ofd_uid);
  int64_t serial = 0;
  const std::string vendor_id = IssueVendorId(c, *ofd, serial);
  const double made = ToDays(LocalTime{2021, 1, 1}) + static_cast<double>(serial) / 86400000.0;
  Json data = Json::object();
  data["vendor_id"] = vendor_id;
  data["manufacture_date"] = FormatDateTime(FromDays(made));
  return json::write(data);
}

// Registration data as the fiscal data operator hands it out once the register
// has a token.
RegInfo RegistrationFor(const Register& r) {
  RegInfo ri;
  ri.present = true;
  ri.point_of_payment_number = "1";
  ri.terminal_number = std::to_string(r.id);
  char fns[16];
  std::snprintf(fns, sizeof fns, "0101%08u", r.ofd_id % 100000000u);
  ri.fns_kkm_id = fns;
  ri.serial_number = r.vendor_id;
  ri.kkm_id = std::to_string(r.ofd_id);
  ri.pos_title = "Торговая точка №" + std::to_string(r.id);
  ri.pos_address = "г. Алматы, ул. Жибек Жолы, 50";
  ri.org_title = "ТОО \"Аружан Маркет\"";
  ri.org_address = "г. Алматы, пр. Достык, 91";
  ri.org_inn = "180440012345";
  ri.taxation_type = 100;
  ri.okved = "47190";
  return ri;
}

std::string SaveKKM(Call& c, const Json& body) {
  CheckAdmin(c, body);
  TKKMObject in;
  in.AssignFromJSON(body);
  auto& regs = c.st.registers;

  auto ofd_id_taken = [&](uint32_t ofd_id, int32_t except) {
    return std::any_of(regs.begin(), regs.end(),
                       [&](const Register& r) { return r.ofd_id == ofd_id && r.id != except; });
  };

  Register* target = nullptr;
  if (in.id != 0) {
    for (auto& r : regs) {
      if (r.id == in.id) target = &r;
    }
    if (!target) Refuse(rc_kkm_save_error, 400, "no register with this id");
  }

  Register updated = target ? *target : Register{};
  if (!target) {
    const OfdInfo* ofd = FindOfd(c.st, in.ofd_uid);
    if (!ofd) Refuse(rc_invalid_ofd_uid);
    int32_t next_id = 1;
    uint32_t next_ofd_id = 100101;
    for (const auto& r : regs) {
      next_id = std::max(next_id, r.id + 1);
      next_ofd_id = std::max(next_ofd_id, r.ofd_id + 1);
    }
    updated.id = next_id;
    updated.ofd_uid = ofd->uid;
    updated.ofd_id = in.ofd_id != 0 ? in.ofd_id : next_ofd_id;
    updated.ads = {{0, 1, "Проверяйте чеки на сайте ОФД"}};
    if (!in.get_vendor_id().empty()) {
      for (const auto& r : regs) {
        if (r.vendor_id == in.get_vendor_id()) Refuse(rc_kkm_vendor_id_is_already_in_use);
      }
      updated.vendor_id = in.get_vendor_id();
    } else {
      int64_t serial = 0;
      updated.vendor_id = IssueVendorId(c, *ofd, serial);
    }
  } else {
    if (!in.ofd_uid.empty() && in.ofd_uid != updated.ofd_uid) {
      if (!FindOfd(c.st, in.ofd_uid)) Refuse(rc_invalid_ofd_uid);
      if (updated.shift_open) Refuse(rc_kkm_shift_is_not_closed);
      updated.ofd_uid = in.ofd_uid;
    }
    if (in.ofd_id != 0) updated.ofd_id = in.ofd_id;
  }
  if (ofd_id_taken(updated.ofd_id, updated.id)) Refuse(rc_kkm_ofd_id_is_already_in_use);

  if (in.ofd_token != 0) updated.ofd_token = in.ofd_token;
  updated.local_name = in.local_name;
  updated.use_software_vpn = in.use_software_vpn;
  updated.printer = PrinterInfo{in.printer.id, in.printer.name, static_cast<int>(in.printer.type)};
  updated.auto_withdraw_money = in.auto_withdraw_money;
  updated.vat = VatCertificate{in.vat_certificate.series, in.vat_certificate.number,
                               in.vat_certificate.is_printable};
  updated.custom_data = in.custom_data.value ? json::write(*in.custom_data.value) : "";
  updated.bindings = in.bindings;
  if (!updated.reg_info.present && updated.ofd_token != 0) {
    updated.reg_info = RegistrationFor(updated);
  }

  if (target) {
    *target = updated;
  } else {
    regs.push_back(updated);
  }
  c.changed = true;
  return json::write(RegisterJson(updated));
}

std::string DeleteKKM(Call& c, const Json& body) {
  CheckAdmin(c, body);
  TKKMObject in;
  in.AssignFromJSON(body);
  auto& regs = c.st.registers;
  auto it = std::find_if(regs.begin(), regs.end(), [&](const Register& r) {
    return in.id != 0 ? r.id == in.id : (in.ofd_id != 0 && r.ofd_id == in.ofd_id);
  });
  if (it == regs.end()) Refuse(rc_kkm_delete_error, 400, "no such register");
  if (it->shift_open) Refuse(rc_kkm_shift_is_not_closed);
  c.journal.DropRegister(it->id);
  regs.erase(it);
  c.changed = true;
  return "{}";
}

std::string GetOperatorList(Call& c, const Json& body) {
  CheckAdmin(c, body);
  Json list = Json::array();
  for (const auto& o : c.st.operators) list.push_back(json::ToJson(OperatorDoc(o)));
  return json::write(list);
}

bool IsValidPin(const std::string& pin) {
  return pin.size() >= 4 && pin.size() <= 8 &&
         std::all_of(pin.begin(), pin.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string SaveOperator(Call& c, const Json& body) {
  CheckAdmin(c, body);
  const auto in = ReadBody<TKKMOperator>(body);
  auto& ops = c.st.operators;
  OperatorInfo* target = nullptr;
  if (in.id != 0) {
    for (auto& o : ops) {
      if (o.id == in.id) target = &o;
    }
    if (!target) Refuse(rc_invalid_operator_code);
  }
  if (in.name.find_first_not_of(" \t") == std::string::npos) {
    Refuse(rc_invalid_fields, 400, "the operator has no name");
  }
  const int role = static_cast<int>(in.role);
  if (role < kRoleAdministrator || role > kRoleCashier) Refuse(rc_invalid_operator_role);
  if (!IsValidPin(in.access_pin)) Refuse(rc_access_code_incorrect);
  for (const auto& o : ops) {
    if (o.access_pin == in.access_pin && o.id != in.id) Refuse(rc_access_code_already_used);
  }
  for (uint32_t b : in.kkm_bindings) {
    const bool known =
        std::any_of(c.st.registers.begin(), c.st.registers.end(),
                    [&](const Register& r) { return r.id == static_cast<int32_t>(b); });
    if (!known) Refuse(rc_kkm_invalid_bindings);
  }

  OperatorInfo stored{in.id, in.name, in.access_pin, role, in.owner_id, in.email, in.kkm_bindings};
  if (target) {
    *target = stored;
  } else {
    int32_t next = 1;
    for (const auto& o : ops) next = std::max(next, o.id + 1);
    stored.id = next;
    ops.push_back(stored);
  }
  c.changed = true;
  return json::ToText(OperatorDoc(stored));
}

std::string DeleteOperator(Call& c, const Json& body) {
  CheckAdmin(c, body);
  const auto in = ReadBody<TKKMOperator>(body);
  auto& ops = c.st.operators;
  auto it =
      std::find_if(ops.begin(), ops.end(), [&](const OperatorInfo& o) { return o.id == in.id; });
  if (in.id == 0 || it == ops.end()) Refuse(rc_invalid_operator_code);
  ops.erase(it);
  c.changed = true;
  return "{}";
}

// ---- Tickets ----

// How many closed shifts keep their documents for copies.
constexpr int32_t kKeptShifts = 10;

bool CashComesIn(int operation) {
  return operation == kSell || operation == kBuyReturn;
}

proto::ticket::TTax TaxDoc(const TSimpleTax& t, Tiyn base) {
  if (!std::isfinite(t.percent) || t.percent < 0 || t.percent > 100) {
    Refuse(rc_taxation_type_is_incorrect);
  }
  proto::ticket::TTax d;
  d.percent = static_cast<uint32_t>(std::llround(t.percent * 1000));
  Tiyn sum = ToTiyn(t.sum);
  if (sum < 0) Refuse(rc_money_value_is_negative);
  if (sum == 0 && t.percent > 0) {
    const double share = t.is_in_total_sum ? t.percent / (100.0 + t.percent) : t.percent / 100.0;
    sum = static_cast<Tiyn>(std::llround(static_cast<double>(base) * share));
  }
  d.sum = Money(sum);
  d.is_in_total_sum = t.is_in_total_sum;
  return d;
}

Tiyn TaxSum(const proto::ticket::TTax& t) {
  return static_cast<Tiyn>(t.sum.bills) * 100 + t.sum.coins;
}

std::vector<proto::common::TKeyValuePair> Pairs(const std::vector<TSimplePair>& in) {
  std::vector<proto::common::TKeyValuePair> out;
  for (const auto& p : in) {
    proto::common::TKeyValuePair d;
    d.key = p.key;
    d.Value = p.value;
    out.push_back(std::move(d));
  }
  return out;
}

proto::ticket::TModifier ModifierDoc(const TSimpleModifier& m, Tiyn sum) {
  proto::ticket::TModifier d;
  d.name = m.name;
  d.sum = Money(sum);
  for (const auto& t : m.taxes) d.taxesList.push_back(TaxDoc(t, sum));
  d.auxiliaryList = Pairs(m.auxiliary);
  return d;
}

std::string FiscalSign(const Register& r, const LocalTime& now) {
  std::string seed = std::to_string(r.ofd_id) + "/" + std::to_string(r.printed_document_number) +
                     "/" + std::to_string(WallMilliseconds(now));
  const uint64_t h = Fnv1a(seed);
  return std::to_string(1000000000ULL + h % 9000000000ULL);
}

// A ticket holds at most kMaxTicketPositions lines and each list in it at most
// kMaxListEntries entries, so that what the service keeps of it stays bounded.
void CheckTicketSize(const TSimpleTicketRequest& t) {
  if (t.items.size() > static_cast<size_t>(kMaxTicketPositions)) {
    Refuse(rc_invalid_fields, 400,
           "a ticket holds at most " + std::to_string(kMaxTicketPositions) + " positions");
  }
  const auto check = [](size_t entries, const char* list) {
    if (entries > static_cast<size_t>(kMaxListEntries)) {
      Refuse(rc_invalid_fields, 400,
             std::string(list) + " hold at most " + std::to_string(kMaxListEntries) + " entries");
    }
  };
  const auto check_modifier = [&](const TSimpleModifier& m) {
    check(m.taxes.size(), "taxes");
    check(m.auxiliary.size(), "extra attributes");
  };
  check(t.payments.size(), "payments");
  check(t.taxes.size(), "taxes");
  check(t.auxiliary.size(), "extra attributes");
  check_modifier(t.amounts.markup);
  check_modifier(t.amounts.discount);
  for (const auto& item : t.items) {
    check(item.commodity.taxes.size(), "taxes");
    check(item.commodity.auxiliary.size(), "extra attributes");
    check_modifier(item.markup);
    check_modifier(item.discount);
  }
}

// The quantity in thousandths of a unit, as the receipt prints it. It must be
// above zero and have at most three decimals (beyond the last digits that the
// 15-digit number form cannot carry), so that the line sum is computed from the
// quantity printed and the receipt adds up.
uint32_t Thousandths(const TSimpleCommodity& in) {
  if (!std::isfinite(in.quantity) || in.quantity < 0) Refuse(rc_quantity_value_is_negative);
  if (in.quantity > 4e6) Refuse(rc_invalid_fields, 400, "quantity out of range");
  const double scaled = in.quantity * 1000;
  const double whole = std::round(scaled);
  if (std::fabs(scaled - whole) > whole * 1e-12) {
    Refuse(rc_invalid_fields, 400, "quantity with more than three decimals: " + in.name);
  }
  if (whole == 0) Refuse(rc_invalid_fields, 400, "quantity of zero: " + in.name);
  return static_cast<uint32_t>(whole);
}

std::string TradeOperation(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleTicketRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  const OperatorInfo& op = CheckOperator(c.st, req.pin, r);
  CheckWorking(r);
  const int operation = static_cast<int>(req.operation);
  if (operation < kBuy || operation > kSellReturn) {
    Refuse(rc_invalid_fields, 400, "unknown operation type");
  }
  if (req.items.empty()) Refuse(rc_items_list_is_empty);
  CheckTicketSize(req);
  const std::string& customer = req.customer_iin_or_bin;
  if (!customer.empty()) {
    if (customer.size() != 12 || !std::all_of(customer.begin(), customer.end(),
                                              [](char ch) { return ch >= '0' && ch <= '9'; })) {
      Refuse(rc_invalid_fields, 400, "the customer IIN/BIN must be 12 digits");
    }
    if (customer == r.reg_info.org_inn) Refuse(rc_same_taxpayer_and_customer);
  }

  proto::ticket::TTicketRequest doc;
  TicketEntry entry;
  Tiyn goods = 0, line_discounts = 0, line_markups = 0;
  std::map<std::string, Tiyn> sections;
  // By percent: turnover and tax, of the lines and of the whole ticket.
  std::map<uint32_t, std::pair<Tiyn, Tiyn>> line_taxes, ticket_taxes;
  uint64_t position = 0;
  doc.itemsList.reserve(req.items.size());
  for (const auto& item : req.items) {
    proto::ticket::TItem line;
    line.type = item.type;
    switch (item.type) {
      case TItemTypeEnum::ITEM_TYPE_COMMODITY:
      case TItemTypeEnum::ITEM_TYPE_STORNO_COMMODITY: {
        const auto& in = item.commodity;
        const uint32_t quantity = Thousandths(in);
        const Tiyn price = ToTiyn(in.price);
        Tiyn sum = ToTiyn(in.sum);
        if (price < 0 || sum < 0) Refuse(rc_money_value_is_negative);
        // The line sum is price times quantity, rounded to the tiyn; a sum of 0
        // asks the register to compute it.
        const double amount = in.price * quantity / 1000.0;
        if (amount > 1e13) Refuse(rc_invalid_fields, 400, "amount out of range");
        const auto expected = static_cast<Tiyn>(std::llround(amount * 100.0));
        if (sum == 0) {
          sum = expected;
        } else if (std::llabs(sum - expected) > 1) {
          Refuse(rc_invalid_fields, 400, "line sum differs from price x quantity: " + in.name);
        }
        const std::string section = in.section_code.empty() ? "1" : in.section_code;
        proto::ticket::TStornoCommodity common;
        common.name = in.name;
        common.section_code = section;
        common.quantity = quantity;
        common.price = Money(price);
        common.sum = Money(sum);
        common.excise_stamp = in.excise_stamp;
        common.physical_label = in.physical_label;
        common.product_id = in.product_id;
        common.barcode = in.barcode;
        common.measure_unit_code = in.measure_unit_code.empty() ? "796" : in.measure_unit_code;
        for (const auto& t : in.taxes) common.taxesList.push_back(TaxDoc(t, sum));
        common.auxiliaryList = Pairs(in.auxiliary);
        const Tiyn sign = item.type == TItemTypeEnum::ITEM_TYPE_COMMODITY ? 1 : -1;
        goods += sign * sum;
        sections[section] += sign * sum;
        for (const auto& t : common.taxesList) {
          line_taxes[t.percent].first += sign * sum;
          line_taxes[t.percent].second += sign * TaxSum(t);
        }
        if (sign > 0) {
          auto& cm = line.commodity;
          cm.code = ++position;
          cm.name = std::move(common.name);
          cm.section_code = std::move(common.section_code);
          cm.quantity = common.quantity;
          cm.price = common.price;
          cm.sum = common.sum;
          cm.excise_stamp = std::move(common.excise_stamp);
          cm.physical_label = std::move(common.physical_label);
          cm.product_id = std::move(common.product_id);
          cm.barcode = std::move(common.barcode);
          cm.measure_unit_code = std::move(common.measure_unit_code);
          cm.taxesList = std::move(common.taxesList);
          cm.auxiliaryList = std::move(common.auxiliaryList);
        } else {
          line.storno_commodity = std::move(common);
        }
        break;
      }
      case TItemTypeEnum::ITEM_TYPE_MARKUP:
      case TItemTypeEnum::ITEM_TYPE_STORNO_MARKUP: {
        const Tiyn sum = ToTiyn(item.markup.sum);
        if (sum < 0) Refuse(rc_markup_sum_is_negative);
        const bool storno = item.type == TItemTypeEnum::ITEM_TYPE_STORNO_MARKUP;
        (storno ? line.storno_markup : line.markup) = ModifierDoc(item.markup, sum);
        line_markups += storno ? -sum : sum;
        break;
      }
      case TItemTypeEnum::ITEM_TYPE_DISCOUNT:
      case TItemTypeEnum::ITEM_TYPE_STORNO_DISCOUNT: {
        const Tiyn sum = ToTiyn(item.discount.sum);
        if (sum < 0) Refuse(rc_discount_sum_is_negative);
        const bool storno = item.type == TItemTypeEnum::ITEM_TYPE_STORNO_DISCOUNT;
        (storno ? line.storno_discount : line.discount) = ModifierDoc(item.discount, sum);
        line_discounts += storno ? -sum : sum;
        break;
      }
      default:
        Refuse(rc_unknown_item_type);
    }
    doc.itemsList.push_back(std::move(line));
  }
  if (goods < 0 || line_markups < 0 || line_discounts < 0) Refuse(rc_total_sum_is_negative);

  const Tiyn ticket_discount = ToTiyn(req.amounts.discount.sum);
  const Tiyn ticket_markup = ToTiyn(req.amounts.markup.sum);
  if (ticket_discount < 0) Refuse(rc_discount_sum_is_negative);
  if (ticket_markup < 0) Refuse(rc_markup_sum_is_negative);
  if (ticket_discount > 0 && ticket_markup > 0)
    Refuse(rc_discount_and_markup_are_mutually_exclusive);
  const Tiyn discounts = line_discounts + ticket_discount;
  const Tiyn markups = line_markups + ticket_markup;
  if (discounts > goods + markups) Refuse(rc_discount_sum_is_greater_than_total);
  const Tiyn total = goods + markups - discounts;

  for (const auto& t : req.taxes) {
    auto d = TaxDoc(t, total);
    ticket_taxes[d.percent].first += total;
    ticket_taxes[d.percent].second += TaxSum(d);
    doc.taxesList.push_back(std::move(d));
  }

  std::array<Tiyn, 5> paid{};
  for (const auto& p : req.payments) {
    const int type = static_cast<int>(p.type);
    if (type < kCash || type > kMobile) Refuse(rc_invalid_fields, 400, "unknown payment type");
    const Tiyn sum = ToTiyn(p.sum);
    if (sum < 0) Refuse(rc_paid_sum_is_negative);
    paid[type] += sum;
  }
  Tiyn non_cash = 0;
  for (int t = kCard; t <= kMobile; ++t) non_cash += paid[t];
  if (non_cash > total) Refuse(rc_card_sum_is_greater_than_total);
  const Tiyn cash = paid[kCash];
  if (cash + non_cash < total) Refuse(rc_paid_sum_is_less_than_total);
  const Tiyn change = cash + non_cash - total;
  const Tiyn drawer = cash - change;  // cash that stays in or leaves the drawer
  if (!CashComesIn(operation) && drawer > r.cash_sum) Refuse(rc_not_enough_cash);

  OpenShiftIfClosed(c, r);

  // Register the ticket.
  const auto doc_number = static_cast<uint32_t>(r.shift_document_number);
  r.shift_document_number += 1;
  r.printed_document_number += 1;
  r.tickets_total[operation] += 1;
  r.non_nullable[operation] += total;
  const Tiyn sign = CashComesIn(operation) ? 1 : -1;
  r.revenue += sign * total;
  r.cash_sum += sign * drawer;

  const std::string sign_text = FiscalSign(r, c.now);
  const OfdInfo* ofd = FindOfd(c.st, r.ofd_uid);
  std::string address =
      ofd && !ofd->consumer_address.empty() ? ofd->consumer_address : "https://consumer.example.kz";
  if (address.find('?') == std::string::npos) {
    if (address.back() != '/') address += '/';
    address += '?';
  } else {
    address += '&';
  }
  const std::string kkm_code =
      r.reg_info.fns_kkm_id.empty() ? std::to_string(r.ofd_id) : r.reg_info.fns_kkm_id;
  const std::string printed_ticket = address + "i=" + sign_text + "&f=" + kkm_code +
                                     "&s=" + FormatAmount(total) + "&t=" + FormatCompact(c.now);

  doc.operation = req.operation;
  doc.date_time = DocTime(c.now_days);
  doc.operator_.code = static_cast<uint32_t>(op.id);
  doc.operator_.name = op.name;
  doc.domain.type = req.domain.type;
  doc.amounts.total = Money(total);
  doc.amounts.taken = Money(cash);
  doc.amounts.change = Money(change);
  if (ticket_markup > 0) doc.amounts.markup = ModifierDoc(req.amounts.markup, ticket_markup);
  if (ticket_discount > 0)
    doc.amounts.discount = ModifierDoc(req.amounts.discount, ticket_discount);
  doc.extension_options.customer_iin_or_bin = req.customer_iin_or_bin;
  doc.extension_options.auxiliaryList = Pairs(req.auxiliary);
  doc.printed_document_number_old = sign_text;
  doc.printed_ticket = printed_ticket;
  doc.fr_shift_number = static_cast<uint32_t>(r.fr_shift_number);
  doc.shift_document_number = doc_number;
  doc.printed_document_number = r.printed_document_number;
  for (int t = kCash; t <= kMobile; ++t) {
    if (paid[t] == 0) continue;
    proto::ticket::TPayment p;
    p.type = static_cast<TPaymentTypeEnum>(t);
    p.sum = Money(paid[t]);
    doc.paymentsList.push_back(p);
  }
  for (const auto& a : AdsDoc(r.ads)) doc.ad_infosList.push_back(a.info);

  entry.shift = doc.fr_shift_number;
  entry.document = doc_number;
  entry.printed_number = r.printed_document_number;
  entry.operation = operation;
  entry.operator_id = op.id;
  entry.operator_name = op.name;
  entry.date_time = c.now_days;
  entry.goods = goods;
  entry.discount = discounts;
  entry.markup = markups;
  entry.total = total;
  entry.taken = cash;
  entry.change = change;
  entry.payments = paid;
  for (const auto& [code, sum] : sections) entry.sections.push_back(SectionSum{code, sum});
  // Line taxes and whole-ticket taxes state the same tax of the ticket: the
  // whole-ticket ones count when the ticket has them, the line taxes otherwise.
  for (const auto& [percent, v] : req.taxes.empty() ? line_taxes : ticket_taxes) {
    entry.taxes.push_back(TaxLine{percent, v.second, v.first});
  }
  entry.fiscal_sign = sign_text;
  entry.printed_ticket = printed_ticket;
  entry.body = json::ToText(doc);

  TExtendedTicketResponse resp;
  FillCommon(resp, r, 1, op.name);
  resp.shift_document_number = static_cast<int32_t>(doc_number);
  resp.fiscal_id = sign_text;
  resp.qr_code = printed_ticket;
  std::string answer = WithBody(json::ToText(resp), entry.body);
  c.journal.AddTicket(r.id, std::move(entry));
  c.changed = true;
  return answer;
}

std::string GetDocument(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleReprintRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  CheckOperator(c.st, req.pin, r);
  const TicketEntry* found = nullptr;
  for (const auto& t : c.journal.Of(r.id).tickets) {
    if (static_cast<int32_t>(t.shift) == req.fr_shift_number &&
        static_cast<int32_t>(t.document) == req.shift_document_number) {
      found = &t;
    }
  }
  if (!found) Refuse(rc_transaction_not_found);
  TExtendedTicketResponse resp;
  FillCommon(resp, r, 1, found->operator_name);
  resp.fr_shift_number = static_cast<int32_t>(found->shift);
  resp.shift_document_number = static_cast<int32_t>(found->document);
  resp.fiscal_id = found->fiscal_sign;
  resp.qr_code = found->printed_ticket;
  // The answer also carries the document under "ticket", and whether an
  // original was asked for.
  std::string data = WithBody(json::ToText(resp), found->body);
  data.pop_back();  // the record's closing brace
  data += ",\"ticket\":";
  data += found->body;
  data += req.is_original ? ",\"is_original\":true}" : ",\"is_original\":false}";
  return data;
}

// ---- Cash movements ----

std::string MoneyPlacement(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleMoneyPlacementRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  const OperatorInfo& op = CheckOperator(c.st, req.pin, r);
  CheckWorking(r);
  const int operation = static_cast<int>(req.operation);
  if (operation != kDeposit && operation != kWithdrawal) {
    Refuse(rc_invalid_fields, 400, "unknown cash operation");
  }
  const Tiyn sum = ToTiyn(req.sum);
  if (sum < 0) Refuse(rc_money_value_is_negative);
  if (sum == 0) Refuse(rc_invalid_fields, 400, "the amount must be above zero");
  if (operation == kWithdrawal && sum > r.cash_sum) Refuse(rc_not_enough_cash);
  OpenShiftIfClosed(c, r);

  r.cash_sum += operation == kDeposit ? sum : -sum;
  r.shift_document_number += 1;
  r.printed_document_number += 1;
  r.placements_total[operation] += 1;
  c.journal.AddPlacement(
      r.id, PlacementEntry{static_cast<uint32_t>(r.fr_shift_number), r.printed_document_number,
                           operation, sum, c.now_days, op.id});
  c.changed = true;

  proto::report::TMoneyPlacementRequest doc;
  doc.datetime = DocTime(c.now_days);
  doc.operation = req.operation;
  doc.sum = Money(sum);
  doc.fr_shift_number = static_cast<uint32_t>(r.fr_shift_number);
  doc.printed_document_number = r.printed_document_number;
  doc.operator_.code = static_cast<uint32_t>(op.id);
  doc.operator_.name = op.name;
  TExtendedResponse resp;
  FillCommon(resp, r, 6, op.name);
  resp.shift_document_number -= 1;  // the number this movement got
  resp.body.value = json::ToJson(doc);
  Json data = json::ToJson(resp);
  data["cash_sum"] = ToTenge(r.cash_sum);
  return json::write(data);
}

// ---- Reports ----

proto::report::TOperation OperationRow(int operation, uint32_t count, Tiyn sum) {
  proto::report::TOperation o;
  o.operation = static_cast<TOperationTypeEnum>(operation);
  o.count = count;
  o.sum = Money(sum);
  return o;
}

std::vector<proto::report::TNonNullableSum> SumRows(const std::array<Tiyn, 4>& sums) {
  std::vector<proto::report::TNonNullableSum> rows;
  for (int op = kBuy; op <= kSellReturn; ++op) {
    proto::report::TNonNullableSum s;
    s.operation = static_cast<TOperationTypeEnum>(op);
    s.sum = Money(sums[op]);
    rows.push_back(s);
  }
  return rows;
}

proto::report::TZXReport BuildReport(const Register& r, const RegisterJournal& journal, int type,
                                     double now_days) {
  const auto shift = static_cast<uint32_t>(r.fr_shift_number);
  std::vector<const TicketEntry*> tickets;
  for (const auto& t : journal.tickets) {
    if (t.shift == shift) tickets.push_back(&t);
  }

  proto::report::TZXReport rep;
  rep.date_time = DocTime(now_days);
  rep.shift_number = shift;
  rep.cash_sum = Money(r.cash_sum);
  rep.revenue.sum = Money(r.revenue);
  rep.revenue.is_negative = r.revenue < 0;
  rep.open_shift_time = DocTime(r.shift_open_date);

  // Sections: by section code, or by operator for the operators report.
  std::map<std::string, std::map<int, std::pair<uint32_t, Tiyn>>> groups;
  for (const TicketEntry* t : tickets) {
    if (type == kReportOperators) {
      auto& g = groups[t->operator_name][t->operation];
      g.first += 1;
      g.second += t->total;
    } else {
      for (const auto& [section, sum] : t->sections) {
        auto& g = groups[section][t->operation];
        g.first += 1;
        g.second += sum;
      }
    }
  }
  for (const auto& [name, ops] : groups) {
    proto::report::TSection s;
    s.section_code = name;
    for (const auto& [op, v] : ops) s.operationsList.push_back(OperationRow(op, v.first, v.second));
    rep.sectionsList.push_back(std::move(s));
  }

  std::map<uint32_t, std::map<int, std::pair<Tiyn, Tiyn>>> tax_groups;
  for (int op = kBuy; op <= kSellReturn; ++op) {
    uint32_t count = 0, discount_count = 0, markup_count = 0;
    Tiyn goods = 0, discount = 0, markup = 0, total = 0, change = 0;
    std::array<Tiyn, 5> pay{};
    std::array<uint32_t, 5> pay_count{};
    for (const TicketEntry* t : tickets) {
      if (t->operation != op) continue;
      ++count;
      goods += t->goods;
      total += t->total;
      change += t->change;
      if (t->discount != 0) ++discount_count;
      if (t->markup != 0) ++markup_count;
      discount += t->discount;
      markup += t->markup;
      for (int p = kCash; p <= kMobile; ++p) {
        if (t->payments[p] == 0) continue;
        pay[p] += t->payments[p];
        ++pay_count[p];
      }
      for (const auto& x : t->taxes) {
        auto& g = tax_groups[x.percent][op];
        g.first += x.turnover;
        g.second += x.sum;
      }
    }
    rep.operationsList.push_back(OperationRow(op, count, goods));
    rep.discountsList.push_back(OperationRow(op, discount_count, discount));
    rep.markupsList.push_back(OperationRow(op, markup_count, markup));
    rep.total_resultList.push_back(OperationRow(op, count, total));

    proto::report::TTicketOperation to;
    to.operation = static_cast<TOperationTypeEnum>(op);
    to.tickets_total_count = r.tickets_total[op];
    to.tickets_count = count;
    to.tickets_sum = Money(total);
    to.discount_sum = Money(discount);
    to.markup_sum = Money(markup);
    to.change_sum = Money(change);
    for (int p = kCash; p <= kMobile; ++p) {
      if (pay_count[p] == 0) continue;
      proto::report::TPayment rp;
      rp.payment = static_cast<TPaymentTypeEnum>(p);
      rp.sum = Money(pay[p]);
      rp.count = pay_count[p];
      to.paymentsList.push_back(rp);
    }
    rep.ticket_operationsList.push_back(std::move(to));
  }
  for (const auto& [percent, ops] : tax_groups) {
    proto::report::TTax tax;
    tax.percent = percent;
    for (const auto& [op, v] : ops) {
      proto::report::TTaxOperation to;
      to.operation = static_cast<TOperationTypeEnum>(op);
      to.turnover = Money(v.first);
      to.turnover_without_tax = Money(v.first - v.second);
      to.sum = Money(v.second);
      tax.operationsList.push_back(to);
    }
    rep.taxesList.push_back(std::move(tax));
  }

  rep.start_shift_non_nullable_sumsList = SumRows(r.start_shift_non_nullable);
  rep.non_nullable_sumsList = SumRows(r.non_nullable);
  for (int op = kDeposit; op <= kWithdrawal; ++op) {
    proto::report::TMoneyPlacement mp;
    mp.operation = static_cast<proto::report::TMoneyPlacementEnum>(op);
    mp.operations_total_count = r.placements_total[op];
    Tiyn sum = 0;
    for (const auto& p : journal.placements) {
      if (p.shift != shift || p.operation != op) continue;
      ++mp.operations_count;
      sum += p.sum;
    }
    mp.operations_sum = Money(sum);
    rep.money_placementsList.push_back(mp);
  }
  return rep;
}

std::string ZXReport(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleReportRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  const OperatorInfo& op = CheckOperator(c.st, req.pin, r);
  CheckWorking(r);
  const int type = static_cast<int>(req.report_type);
  if (type < kReportZ || type > kReportOperators) Refuse(rc_invalid_report_type);
  if (!r.shift_open) Refuse(rc_kkm_shift_state_is_not_opened);

  const bool closing = type == kReportZ;
  if (closing && r.auto_withdraw_money && r.cash_sum > 0) {
    r.printed_document_number += 1;
    r.placements_total[kWithdrawal] += 1;
    c.journal.AddPlacement(
        r.id, PlacementEntry{static_cast<uint32_t>(r.fr_shift_number), r.printed_document_number,
                             kWithdrawal, r.cash_sum, c.now_days, op.id});
    r.cash_sum = 0;
    c.changed = true;
  }
  const RegisterJournal& journal = c.journal.Of(r.id);
  auto rep = BuildReport(r, journal, type, c.now_days);
  if (closing) rep.close_shift_time = DocTime(c.now_days);
  rep.checksum.clear();
  char checksum[20];
  std::snprintf(checksum, sizeof checksum, "%016llX",
                static_cast<unsigned long long>(Fnv1a(json::ToText(rep))));
  rep.checksum = checksum;

  TExtendedReportResponse resp;
  FillCommon(resp, r, closing ? 2 : 3, op.name);
  resp.report_type = static_cast<uint8_t>(type);
  resp.total_payments.assign(5, 0.0);
  for (const auto& t : journal.tickets) {
    if (t.shift != static_cast<uint32_t>(r.fr_shift_number)) continue;
    const Tiyn sign = CashComesIn(t.operation) ? 1 : -1;
    for (int p = kCash; p <= kMobile; ++p) {
      const Tiyn amount = p == kCash ? t.taken - t.change : t.payments[p];
      resp.total_payments[p] += ToTenge(sign * amount);
    }
  }
  if (closing) {
    r.printed_document_number += 1;
    r.shift_open = false;
    r.shift_close_date = c.now_days;
    r.fr_shift_number += 1;
    r.shift_document_number = 1;
    // Copies are served for the last shifts only; the counters since
    // registration are kept apart and stay complete.
    const auto oldest = static_cast<uint32_t>(std::max(1, r.fr_shift_number - kKeptShifts));
    c.journal.DropShiftsBefore(r.id, oldest);
    c.changed = true;
    resp.shift_state = TShiftState::ssClosed;
  }
  return WithBody(json::ToText(resp), json::ToText(rep));
}

struct Route {
  std::string (*handler)(Call&, const Json&);  // the JSON text of "response_data"
  bool writes;  // changes the state: runs alone, and its change is kept only when saved
};

const std::map<std::string, Route>& Paths() {
  static const std::map<std::string, Route> paths = {
      {"/Ping", {Ping, false}},
      {"/GetKKMList", {GetKKMList, false}},
      {"/GetOFDList", {GetOFDList, false}},
      {"/GetVendorId", {GetVendorId, true}},
      {"/GetPrinterList", {GetPrinterList, false}},
      {"/SaveKKM", {SaveKKM, true}},
      {"/DeleteKKM", {DeleteKKM, true}},
      {"/GetOperatorList", {GetOperatorList, false}},
      {"/SaveOperator", {SaveOperator, true}},
      {"/DeleteOperator", {DeleteOperator, true}},
      {"/TradeOperation", {TradeOperation, true}},
      {"/GetDocument", {GetDocument, false}},
      {"/ZXReport", {ZXReport, true}},
      {"/MoneyPlacement", {MoneyPlacement, true}},
  };
  return paths;
}

}  // namespace

SimService::SimService(ServiceConfig config, State state, Journals journals)
    : config_(std::move(config)), state_(std::move(state)), journals_(std::move(journals)) {
  if (!config_.clock) config_.clock = [] { return std::chrono::system_clock::now(); };
}

std::unique_ptr<SimService> SimService::Open(ServiceConfig config, std::string& error) {
  State state;
  Journals journals;
  if (!config.data_file.empty()) {
    RemoveLeftoverTemporaryFile(config.data_file);
    bool missing = false;
    if (!LoadStateFile(config.data_file, state, journals, missing, error)) {
      if (!missing) return nullptr;
      state = MakeDemoState(config.admin_pin);
      if (!SaveStateFile(config.data_file, state, journals, error)) return nullptr;
    }
  } else {
    state = MakeDemoState(config.admin_pin);
  }
  return std::unique_ptr<SimService>(
      new SimService(std::move(config), std::move(state), std::move(journals)));
}

State SimService::Snapshot() const {
  std::shared_lock lock(mutex_);
  return state_;
}

SimAnswer SimService::Handle(const std::string& method, const std::string& path,
                             const std::string& authorization, const std::string& body) {
  if (method != "POST") {
    return Failed(Refusal{rc_method_not_found, 405, "only POST is served"});
  }
  const auto& paths = Paths();
  const auto handler = paths.find(path);
  if (handler == paths.end()) {
    return Failed(Refusal{rc_method_not_found, 404, "unknown path " + path});
  }
  if (authorization != kAuthorization) {
    return Failed(Refusal{rc_invalid_token, 403, "missing or wrong Authorization header"});
  }
  Json request;
  try {
    request = json::parse(body);
  } catch (const std::exception& e) {
    return Failed(Refusal{rc_source_object_deserialization_error, 400, e.what()});
  }
  if (!request.is_object()) {
    return Failed(Refusal{rc_invalid_fields, 400, "the body must be a JSON object"});
  }

  const Route& route = handler->second;
  std::string data;
  try {
    if (route.writes) {
      std::unique_lock lock(mutex_);
      // The call changes a copy of the registers and operators and the journals
      // in place; a refused change, or one that cannot be saved, is taken back
      // and never reaches the kept state.
      State next = state_;
      JournalChange journal(journals_);
      Call call{next, journal, config_, ToLocal(config_.clock())};
      call.now_days = ToDays(call.now);
      try {
        data = route.handler(call, request);
      } catch (...) {
        journal.Rollback();
        throw;
      }
      if (call.changed || journal.changed()) {
        std::string error;
        if (!config_.data_file.empty() &&
            !SaveStateFile(config_.data_file, next, journals_, error)) {
          journal.Rollback();
          return Failed(Refusal{rc_db_error, 500, error});
        }
        state_ = std::move(next);
      }
    } else {
      std::shared_lock lock(mutex_);
      JournalChange journal(journals_);  // read only: nothing is added
      Call call{state_, journal, config_, ToLocal(config_.clock())};
      call.now_days = ToDays(call.now);
      data = route.handler(call, request);
    }
  } catch (const Refusal& r) {
    return Failed(r);
  } catch (const json::ConversionError& e) {
    return Failed(Refusal{rc_invalid_fields, 400, e.what()});
  } catch (const std::exception& e) {
    return Failed(Refusal{rc_method_execution_exception, 500, e.what()});
  }
  return SimAnswer{200, Envelope(rc_ok, data)};
}

}  // namespace fiscora::sim
