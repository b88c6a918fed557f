#include "sim_state.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fiscora::sim {

using FileJson = nlohmann::json;

// Data file forms of the stored records (found by argument-dependent lookup).
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(OfdInfo, uid, name, host, port, vendor_prefix,
                                                consumer_address)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PrinterInfo, id, name, type)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(OperatorInfo, id, name, access_pin, role, owner_id,
                                                email, kkm_bindings)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VatCertificate, series, number, is_printable)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RegInfo, present, point_of_payment_number,
                                                terminal_number, fns_kkm_id, serial_number, kkm_id,
                                                pos_title, pos_address, org_title, org_address,
                                                org_inn, taxation_type, okved, tenant_id)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TicketAd, type, version, text)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TaxLine, percent, sum, turnover)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PlacementEntry, shift, printed_number, operation,
                                                sum, date_time, operator_id)

namespace {

// Ordered JSON values (documents, custom data) are kept as their text so that
// their key order survives the file.
std::string OrderedText(const PlainJson& j) {
  return j.dump();
}
PlainJson OrderedFromText(const FileJson& j) {
  if (!j.is_string()) return PlainJson();
  return PlainJson::parse(j.get<std::string>());
}

FileJson TicketToFile(const TicketEntry& t) {
  return FileJson{{"shift", t.shift},
                  {"document", t.document},
                  {"printed_number", t.printed_number},
                  {"operation", t.operation},
                  {"operator_id", t.operator_id},
                  {"operator_name", t.operator_name},
                  {"date_time", t.date_time},
                  {"goods", t.goods},
                  {"discount", t.discount},
                  {"markup", t.markup},
                  {"total", t.total},
                  {"taken", t.taken},
                  {"change", t.change},
                  {"payments", t.payments},
                  {"sections", t.sections},
                  {"taxes", t.taxes},
                  {"fiscal_sign", t.fiscal_sign},
                  {"printed_ticket", t.printed_ticket},
                  {"body", OrderedText(t.body)}};
}

TicketEntry TicketFromFile(const FileJson& j) {
  TicketEntry t;
  t.shift = j.at("shift").get<uint32_t>();
  t.document = j.at("document").get<uint32_t>();
  t.printed_number = j.at("printed_number").get<uint64_t>();
  t.operation = j.at("operation").get<int>();
  t.operator_id = j.at("operator_id").get<int32_t>();
  t.operator_name = j.at("operator_name").get<std::string>();
  t.date_time = j.at("date_time").get<double>();
  t.goods = j.at("goods").get<Tiyn>();
  t.discount = j.at("discount").get<Tiyn>();
  t.markup = j.at("markup").get<Tiyn>();
  t.total = j.at("total").get<Tiyn>();
  t.taken = j.at("taken").get<Tiyn>();
  t.change = j.at("change").get<Tiyn>();
  t.payments = j.at("payments").get<std::array<Tiyn, 5>>();
  t.sections = j.at("sections").get<std::map<std::string, Tiyn>>();
  t.taxes = j.at("taxes").get<std::vector<TaxLine>>();
  t.fiscal_sign = j.at("fiscal_sign").get<std::string>();
  t.printed_ticket = j.at("printed_ticket").get<std::string>();
  t.body = OrderedFromText(j.at("body"));
  return t;
}

FileJson RegisterToFile(const Register& r) {
  FileJson j{{"id", r.id},
             {"ofd_id", r.ofd_id},
             {"ofd_token", r.ofd_token},
             {"ofd_uid", r.ofd_uid},
             {"local_name", r.local_name},
             {"vendor_id", r.vendor_id},
             {"reg_info", r.reg_info},
             {"req_num", r.req_num},
             {"shift_document_number", r.shift_document_number},
             {"fr_shift_number", r.fr_shift_number},
             {"is_offline", r.is_offline},
             {"is_blocked", r.is_blocked},
             {"blocked_info", r.blocked_info},
             {"is_invalid_token", r.is_invalid_token},
             {"shift_open", r.shift_open},
             {"shift_open_date", r.shift_open_date},
             {"shift_close_date", r.shift_close_date},
             {"cash_sum", r.cash_sum},
             {"revenue", r.revenue},
             {"non_nullable", r.non_nullable},
             {"start_shift_non_nullable", r.start_shift_non_nullable},
             {"ads", r.ads},
             {"owner_id", r.owner_id},
             {"use_software_vpn", r.use_software_vpn},
             {"printer", r.printer},
             {"auto_withdraw_money", r.auto_withdraw_money},
             {"vat", r.vat},
             {"custom_data", OrderedText(r.custom_data)},
             {"bindings", r.bindings},
             {"printed_document_number", r.printed_document_number},
             {"tickets_total", r.tickets_total},
             {"placements_total", r.placements_total},
             {"placements", r.placements}};
  FileJson tickets = FileJson::array();
  for (const auto& t : r.tickets) tickets.push_back(TicketToFile(t));
  j["tickets"] = std::move(tickets);
  return j;
}

Register RegisterFromFile(const FileJson& j) {
  Register r;
  r.id = j.at("id").get<int32_t>();
  r.ofd_id = j.at("ofd_id").get<uint32_t>();
  r.ofd_token = j.at("ofd_token").get<uint32_t>();
  r.ofd_uid = j.at("ofd_uid").get<std::string>();
  r.local_name = j.at("local_name").get<std::string>();
  r.vendor_id = j.at("vendor_id").get<std::string>();
  r.reg_info = j.at("reg_info").get<RegInfo>();
  r.req_num = j.at("req_num").get<uint16_t>();
  r.shift_document_number = j.at("shift_document_number").get<int32_t>();
  r.fr_shift_number = j.at("fr_shift_number").get<int32_t>();
  r.is_offline = j.at("is_offline").get<bool>();
  r.is_blocked = j.at("is_blocked").get<bool>();
  r.blocked_info = j.at("blocked_info").get<std::string>();
  r.is_invalid_token = j.at("is_invalid_token").get<bool>();
  r.shift_open = j.at("shift_open").get<bool>();
  r.shift_open_date = j.at("shift_open_date").get<double>();
  r.shift_close_date = j.at("shift_close_date").get<double>();
  r.cash_sum = j.at("cash_sum").get<Tiyn>();
  r.revenue = j.at("revenue").get<Tiyn>();
  r.non_nullable = j.at("non_nullable").get<std::array<Tiyn, 4>>();
  r.start_shift_non_nullable = j.at("start_shift_non_nullable").get<std::array<Tiyn, 4>>();
  r.ads = j.at("ads").get<std::vector<TicketAd>>();
  r.owner_id = j.at("owner_id").get<uint32_t>();
  r.use_software_vpn = j.at("use_software_vpn").get<bool>();
  r.printer = j.at("printer").get<PrinterInfo>();
  r.auto_withdraw_money = j.at("auto_withdraw_money").get<bool>();
  r.vat = j.at("vat").get<VatCertificate>();
  r.custom_data = OrderedFromText(j.at("custom_data"));
  r.bindings = j.at("bindings").get<std::vector<int64_t>>();
  r.printed_document_number = j.at("printed_document_number").get<uint64_t>();
  r.tickets_total = j.at("tickets_total").get<std::array<uint32_t, 4>>();
  r.placements_total = j.at("placements_total").get<std::array<uint32_t, 2>>();
  r.placements = j.at("placements").get<std::vector<PlacementEntry>>();
  for (const auto& t : j.at("tickets")) r.tickets.push_back(TicketFromFile(t));
  return r;
}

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
  r1.ofd_uid = s.ofds[0].uid;
  r1.local_name = "Касса №1 (торговый зал)";
  r1.vendor_id = "KTC00101498230000";
  r1.reg_info = DemoRegInfo("010100012345", r1.vendor_id, "100101", "Магазин \"Аружан\"",
                            "г. Алматы, ул. Абая, 150", "ТОО \"Аружан Маркет\"",
                            "г. Алматы, пр. Достык, 91", "180440012345");
  r1.ads = ads;
  r1.vat = vat;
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
  r3.ofd_token = 0;
  r3.ofd_uid = s.ofds[0].uid;
  r3.local_name = "";
  r3.vendor_id = "KTC00112233440000";

  s.registers = {r1, r2, r3};
  return s;
}

PlainJson StateToJson(const State& state) {
  FileJson j;
  j["format"] = 1;
  j["ofds"] = state.ofds;
  j["printers"] = state.printers;
  j["operators"] = state.operators;
  FileJson regs = FileJson::array();
  for (const auto& r : state.registers) regs.push_back(RegisterToFile(r));
  j["registers"] = std::move(regs);
  j["last_vendor_serial"] = state.last_vendor_serial;
  return PlainJson::parse(j.dump());
}

State StateFromJson(const PlainJson& ordered) {
  const FileJson j = FileJson::parse(ordered.dump());
  State s;
  s.ofds = j.at("ofds").get<std::vector<OfdInfo>>();
  s.printers = j.at("printers").get<std::vector<PrinterInfo>>();
  s.operators = j.at("operators").get<std::vector<OperatorInfo>>();
  for (const auto& r : j.at("registers")) s.registers.push_back(RegisterFromFile(r));
  s.last_vendor_serial = j.value("last_vendor_serial", int64_t{0});
  return s;
}

bool LoadStateFile(const std::string& path, State& state, bool& missing, std::string& error) {
  missing = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) {
      missing = true;
    } else {
      error = path + ": " + std::strerror(errno);
    }
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    state = StateFromJson(PlainJson::parse(text.str()));
  } catch (const std::exception& e) {
    error = path + ": the data file is damaged (" + e.what() + ")";
    return false;
  }
  return true;
}

bool SaveStateFile(const std::string& path, const State& state, std::string& error) {
  const std::string tmp = path + ".tmp";
  const std::string text = StateToJson(state).dump(1);
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = tmp + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!written || !flushed || !closed) {
    error = tmp + ": write failed";
    std::remove(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace fiscora::sim
