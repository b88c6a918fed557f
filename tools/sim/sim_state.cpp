/*
 * Builds the demo state a new user starts with, and raises a state's last register id past every
 * id it has used. MakeDemoState fills two fiscal data operators, two printers, three operators and
 * three registers. The registers take their ofd_uid from s.ofds and a copy of an entry of
 * s.printers, so both lists must be filled before the registers are built. RememberRegisterIds
 * only ever raises last_register_id, scanning register ids and operator bindings.
 */
#include "sim_state.h"

#include <algorithm>

namespace fiscora::sim {

namespace {

// Fills the registration fields the demo registers share: present is true, point of payment and
// terminal are "1", and taxation type and okved are fixed. A caller may override a field
// afterwards, as r2 does with taxation_type 101.
RegInfo DemoRegInfo(const std::string& fns, const std::string& serial, const std::string& kkm_id,
                    const std::string& pos_title, const std::string& pos_address,
                    const std::string& org_title, const std::string& org_address,
                    const std::string& inn) {
  RegInfo ri;
  ri.present = true;
  ri.point_of_payment_number = "1";
  ri.terminal_number = "1";
  ri.fns_kkm_id = fns;
  ri.serial_number = serial;
  ri.kkm_id = kkm_id;
  ri.pos_title = pos_title;
  ri.pos_address = pos_address;
  ri.org_title = org_title;
  ri.org_address = org_address;
  ri.org_inn = inn;
  ri.taxation_type = 100;
  ri.okved = "47190";
  ri.tenant_id = 0;
  return ri;
}

}  // namespace

State MakeDemoState(const std::string& admin_pin) {
  State s;
  s.ofds = {
      {"3f6c1a52-8d1e-4b7a-9c2f-0a11b5e7d001", "АО \"Казахтелеком\"", "ofd.example.kz", 7777,
       "KTC00", "https://consumer.example.kz"},
      {"8b2d4e17-5a9c-4f3e-b6d1-7c22e9f4a002", "ТОО \"ОФД Дала\"", "ofd.dala.example.kz", 7778,
       "DALA", "https://check.dala.example.kz/receipt"},
  };
  s.printers = {{1, "Принтер чеков (Bluetooth)", 3}, {2, "Системный принтер", 2}};
  s.operators = {
      {1, "Администратор", admin_pin, kRoleAdministrator, 0, "admin@aruzhan-market.kz", {}},
      {2, "Айгерим Садыкова", "1111", kRoleCashier, 0, "aigerim@aruzhan-market.kz", {}},
      {3, "Ерлан Жумабаев", "2222", kRoleSeniorCashier, 0, "erlan@aruzhan-market.kz", {}},
  };

  const std::vector<TicketAd> ads = {
      {1, 1, "Спасибо за покупку! Рахмет!"},
      {2, 1, "Скидка 5% по карте \"Аружан Клуб\". Чек ${ticket_number} сохраните до конца недели."},
  };
  const VatCertificate vat{"60001", "0012345", true};

  Register r1;
  r1.id = 1;
  r1.ofd_id = 100101;
  r1.ofd_token = 54811297;
  // Indexes 0 and 1 of s.ofds rely on the two entries set above.
  r1.ofd_uid = s.ofds[0].uid;
  r1.local_name = "Касса №1 (торговый зал)";
  r1.vendor_id = "KTC00101498230000";
  r1.reg_info = DemoRegInfo("010100012345", r1.vendor_id, "100101", "Магазин \"Аружан\"",
                            "г. Алматы, ул. Абая, 150", "ТОО \"Аружан Маркет\"",
                            "г. Алматы, пр. Достык, 91", "180440012345");
  r1.ads = ads;
  r1.vat = vat;
  // Register holds PrinterInfo by value, so a later change to s.printers does not reach this copy.
  r1.printer = s.printers[0];
  r1.use_software_vpn = true;

  Register r2;
  r2.id = 2;
  r2.ofd_id = 100102;
  r2.ofd_token = 73645102;
  r2.ofd_uid = s.ofds[1].uid;
  r2.local_name = "Касса №2 (кафе)";
  r2.vendor_id = "DALA0109876540000";
  r2.reg_info = DemoRegInfo("010100067890", r2.vendor_id, "100102", "Кафе \"Жайлау\"",
                            "г. Астана, пр. Мангилик Ел, 55/2", "ИП Нурланова Г.С.",
                            "г. Астана, ул. Кенесары, 40", "850712400123");
  r2.reg_info.taxation_type = 101;
  r2.ads = {{3, 1, "Ждём вас снова! Wi-Fi: Zhailau_Guest"}};
  r2.vat = {"", "", false};
  r2.printer = s.printers[1];

  // Not yet registered with the fiscal data operator: no registration data.
  Register r3;
  r3.id = 3;
  r3.ofd_id = 100103;
  // A token of 0 and an empty local name go with the default RegInfo, whose present is false.
  r3.ofd_token = 0;
  r3.ofd_uid = s.ofds[0].uid;
  r3.local_name = "";
  r3.vendor_id = "KTC00112233440000";

  s.registers = {r1, r2, r3};
  // Set to the highest id among r1 to r3, as the State field's rule requires.
  s.last_register_id = 3;
  return s;
}

void RememberRegisterIds(State& state) {
  for (const Register& r : state.registers) {
    // With registers 1, 2 and 3 and last_register_id 0, the value ends at 3.
    state.last_register_id = std::max(state.last_register_id, r.id);
  }
  for (const OperatorInfo& o : state.operators) {
    for (uint32_t id : o.kkm_bindings) {
      // Bindings are uint32_t, but ids are int32_t. A binding above INT32_MAX cannot be a register
      // id, so it is skipped rather than cast. A binding of 5 raises the value from 3 to 5.
      if (id <= static_cast<uint32_t>(INT32_MAX)) {
        state.last_register_id = std::max(state.last_register_id, static_cast<int32_t>(id));
      }
    }
  }
}

}  // namespace fiscora::sim
