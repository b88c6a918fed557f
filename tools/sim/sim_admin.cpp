// Administration of the stand-in cash core: the service check, the lists of
// registers, fiscal data operators and printers, factory numbers, and saving
// and deleting registers and operators. Every call takes the administrator PIN.

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "sim_handlers.h"

namespace fiscora::sim {

// The service check: after the administrator PIN it reports the service name and the number of
// stored registers.
std::string Ping(Call& c, const Json& body) {
  CheckAdmin(c, body);
  Json data = Json::object();
  data["service"] = "fiscora-sim";
  data["registers"] = c.st.registers.size();
  return json::write(data);
}

// Registers are listed in stored order through RegisterJson, so each goes out with token 0.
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
    // Each stored operator is copied field by field into the wire record.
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

namespace {

// A factory number: the operator's five-character prefix and the milliseconds
// since 2021-01-01 00:00 local, never the same twice.
std::string IssueVendorId(Call& c, const OfdInfo& ofd, int64_t& serial) {
  // The prefix is cut or padded to exactly five characters: "AB" becomes "AB000".
  std::string prefix = ofd.vendor_prefix.substr(0, 5);
  while (prefix.size() < 5) prefix += '0';
  // Taking at least the previous serial + 1 keeps numbers distinct when two are issued in the same
  // millisecond or the clock goes back.
  serial = std::max(MillisecondsSince2021(c.now), c.st.last_vendor_serial + 1);
  c.st.last_vendor_serial = serial;
  // last_vendor_serial is part of the state, so issuing a number marks it changed even if the call
  // is refused later.
  c.changed = true;
  return prefix + std::to_string(serial);
}

}  // namespace

// The factory number must name a known operator by a string "ofd_uid"; a missing, non-string or
// unknown one is refused alike.
std::string GetVendorId(Call& c, const Json& body) {
  CheckAdmin(c, body);
  const Json* uid = json::FindKey(body, "ofd_uid");
  if (!uid || !uid->is_string()) Refuse(rc_invalid_ofd_uid);
  const OfdInfo* ofd = FindOfd(c.st, uid->get<std::string>());
  if (!ofd) Refuse(rc_invalid_ofd_uid);
  int64_t serial = 0;
  const std::string vendor_id = IssueVendorId(c, *ofd, serial);
  // The manufacture date is read back from the serial: serial 86400000 gives 2021-01-02 00:00, one
  // day of milliseconds after the start.
  const double made = ToDays(LocalTime{2021, 1, 1}) + static_cast<double>(serial) / 86400000.0;
  Json data = Json::object();
  data["vendor_id"] = vendor_id;
  data["manufacture_date"] = FormatDateTime(FromDays(made));
  return json::write(data);
}

namespace {

// Registration data as the fiscal data operator hands it out once the register
// has a token.
RegInfo RegistrationFor(const Register& r) {
  // Fixed registration data except for the register's own numbers. The terminal number is the
  // register id and the serial number its vendor id.
  RegInfo ri;
  ri.present = true;
  ri.point_of_payment_number = "1";
  ri.terminal_number = std::to_string(r.id);
  char fns[16];
  // "0101" then the last eight digits of ofd_id zero-padded: ofd_id 100101 gives "010100100101";
  // 13 bytes with the terminator fit.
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

}  // namespace

// A body id of 0 creates a register; any other id must name a stored register, which is then
// updated.
std::string SaveKKM(Call& c, const Json& body) {
  CheckAdmin(c, body);
  TKKMObject in;
  in.AssignFromJSON(body);
  auto& regs = c.st.registers;

  // The register's own id is excluded, so re-saving a register with its own ofd_id is not a clash.
  auto ofd_id_taken = [&](uint32_t ofd_id, int32_t except) {
    return std::any_of(regs.begin(), regs.end(),
                       [&](const Register& r) { return r.ofd_id == ofd_id && r.id != except; });
  };

  Register* target = nullptr;
  // Ids are unique, but the loop would keep the last match if they were not.
  if (in.id != 0) {
    for (auto& r : regs) {
      if (r.id == in.id) target = &r;
    }
    if (!target) Refuse(rc_kkm_save_error, 400, "no register with this id");
  }

  // All changes go to a copy; the register list itself is changed only at the end, after every
  // check has passed.
  Register updated = target ? *target : Register{};
  if (!target) {
    const OfdInfo* ofd = FindOfd(c.st, in.ofd_uid);
    if (!ofd) Refuse(rc_invalid_ofd_uid);
    // A new register gets an id no register has had, so that an operator bound
    // to a deleted register is not bound to the new one.
    if (c.st.last_register_id >= std::numeric_limits<int32_t>::max()) {
      Refuse(rc_kkm_save_error, 400, "no register ids are left");
    }
    // New ofd_id is the highest stored one + 1 but at least 100101, counted in 64 bits so
    // 4294967295 + 1 does not wrap. Registers 100101 and 100200 give 100201. Running out is
    // refused only when the body gives no ofd_id.
    uint64_t next_ofd_id = 100101;
    for (const auto& r : regs) next_ofd_id = std::max<uint64_t>(next_ofd_id, r.ofd_id + 1ULL);
    if (in.ofd_id == 0 && next_ofd_id > std::numeric_limits<uint32_t>::max()) {
      Refuse(rc_kkm_save_error, 400, "no ofd_id is left above the highest one: give one");
    }
    // Ids come from last_register_id rather than the list, so a deleted register's id is never
    // handed out again.
    c.st.last_register_id += 1;
    updated.id = c.st.last_register_id;
    updated.ofd_uid = ofd->uid;
    // A given ofd_id is taken as it is; its clash with other registers is checked after both
    // branches.
    updated.ofd_id = in.ofd_id != 0 ? in.ofd_id : static_cast<uint32_t>(next_ofd_id);
    updated.ads = {{0, 1, "Проверяйте чеки на сайте ОФД"}};
    // A given vendor id must not be used by any register; without one a new factory number is
    // issued from the operator's prefix.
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
    // An empty ofd_uid keeps the current operator. A different one must exist, and the move is
    // refused while a shift is open.
    if (!in.ofd_uid.empty() && in.ofd_uid != updated.ofd_uid) {
      if (!FindOfd(c.st, in.ofd_uid)) Refuse(rc_invalid_ofd_uid);
      if (updated.shift_open) Refuse(rc_kkm_shift_is_not_closed);
      updated.ofd_uid = in.ofd_uid;
    }
    if (in.ofd_id != 0) updated.ofd_id = in.ofd_id;
  }
  if (ofd_id_taken(updated.ofd_id, updated.id)) Refuse(rc_kkm_ofd_id_is_already_in_use);

  // A token of 0 keeps the stored one, which pairs with RegisterJson always sending 0.
  if (in.ofd_token != 0) updated.ofd_token = in.ofd_token;
  // These fields are overwritten on every save, with whatever the body gave or the object's
  // defaults when it gave nothing.
  updated.local_name = in.local_name;
  updated.use_software_vpn = in.use_software_vpn;
  updated.printer = PrinterInfo{in.printer.id, in.printer.name, static_cast<int>(in.printer.type)};
  updated.auto_withdraw_money = in.auto_withdraw_money;
  updated.vat = VatCertificate{in.vat_certificate.series, in.vat_certificate.number,
                               in.vat_certificate.is_printable};
  // Taken from the body as sent: its texts are kept, however much they look like dates.
  const Json* custom = json::FindKey(body, "custom_data");
  // A custom_data that is missing or not an object is stored as empty.
  updated.custom_data = custom != nullptr && custom->is_object() ? json::write(*custom) : "";
  updated.bindings = in.bindings;
  // Registration data is made once, on the first save with a non-zero token; later saves keep it
  // even if the token changes.
  if (!updated.reg_info.present && updated.ofd_token != 0) {
    updated.reg_info = RegistrationFor(updated);
  }

  // target still points into the list, since the list is not resized on the update path.
  if (target) {
    *target = updated;
  } else {
    regs.push_back(updated);
  }
  c.changed = true;
  return json::write(RegisterJson(updated));
}

// Looks the register up by id, or by ofd_id when the id is 0. With both 0 nothing matches and the
// call is refused.
std::string DeleteKKM(Call& c, const Json& body) {
  CheckAdmin(c, body);
  TKKMObject in;
  in.AssignFromJSON(body);
  auto& regs = c.st.registers;
  auto it = std::find_if(regs.begin(), regs.end(), [&](const Register& r) {
    return in.id != 0 ? r.id == in.id : (in.ofd_id != 0 && r.ofd_id == in.ofd_id);
  });
  if (it == regs.end()) Refuse(rc_kkm_delete_error, 400, "no such register");
  // A register with an open shift cannot be deleted.
  if (it->shift_open) Refuse(rc_kkm_shift_is_not_closed);
  // The journal is dropped through the call's JournalChange before the register is erased, using
  // its id while it is still at hand.
  c.journal.DropRegister(it->id);
  regs.erase(it);
  c.changed = true;
  return "{}";
}

std::string GetOperatorList(Call& c, const Json& body) {
  CheckAdmin(c, body);
  Json list = Json::array();
  // Each entry carries the operator's access PIN, as OperatorDoc copies it.
  for (const auto& o : c.st.operators) list.push_back(json::ToJson(OperatorDoc(o)));
  return json::write(list);
}

namespace {

// Four to eight ASCII digits: "0123" passes, "123" and "12a4" do not.
bool IsValidPin(const std::string& pin) {
  return pin.size() >= 4 && pin.size() <= 8 &&
         std::all_of(pin.begin(), pin.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

// Checks run in order: the id must exist when non-zero, then the name must not be blank, then the
// role, the PIN's form, the PIN's uniqueness and the register bindings.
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
  // The role must fall within the range from kRoleAdministrator to kRoleCashier.
  if (role < kRoleAdministrator || role > kRoleCashier) Refuse(rc_invalid_operator_role);
  if (!IsValidPin(in.access_pin)) Refuse(rc_access_code_incorrect);
  for (const auto& o : ops) {
    // For a new operator in.id is 0, which no stored operator has, so every stored PIN counts as
    // taken.
    if (o.access_pin == in.access_pin && o.id != in.id) Refuse(rc_access_code_already_used);
  }
  // Each binding must be the id of a stored register.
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
    // A new id is the highest stored id + 1, in 64 bits: ids 1, 2, 5 give 6. After 5 is deleted
    // the next is 3, so unlike register ids a deleted top id is reused.
    int64_t next = 1;
    for (const auto& o : ops) next = std::max<int64_t>(next, o.id + int64_t{1});
    if (next > std::numeric_limits<int32_t>::max()) {
      Refuse(rc_operator_save_error, 400, "no operator ids are left");
    }
    stored.id = static_cast<int32_t>(next);
    ops.push_back(stored);
  }
  c.changed = true;
  return json::ToText(OperatorDoc(stored));
}

// An id of 0 or an unknown id is refused before anything is erased.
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

}  // namespace fiscora::sim
