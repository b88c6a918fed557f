#include "sim_state.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora::sim {

namespace {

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

namespace {

// The data file is read and written by the system's JSON reader and writer.
// Format 2 has one JSON object per line: {"format":2,"state":{...}} first, then
// {"register":<id>,"ticket":{...}} and {"register":<id>,"placement":{...}} for
// the documents, oldest first, so that neither reading nor writing ever holds
// more than one document's text beside the kept state.
constexpr int kFileFormat = 2;

// {"<number_key>":<number>,"<record_key>":<the record>} and a line break.
template <class T>
std::string Line(std::string_view number_key, int64_t number, std::string_view record_key,
                 const T& record) {
  std::string out;
  json::TextWriter w(out, false, false);
  w.BeginObject();
  w.Key(number_key);
  w.Int(number);
  w.Key(record_key);
  out += json::ToText(record);  // the record's text is the member's value
  w.EndObject();
  out += '\n';
  return out;
}

[[noreturn]] void Damaged(const std::string& why) {
  throw json::ConversionError(why);
}

int64_t IntegerMember(const Json& object, std::string_view key) {
  const Json* v = object.is_object() ? json::FindKey(object, key) : nullptr;
  if (!v || !v->is_number_integer()) Damaged("no \"" + std::string(key) + "\" number");
  return v->get<int64_t>();
}

// Format 1 was one indented document with the journals inside the registers,
// section sums as an object and documents and custom data as the text of
// another writer (raw UTF-8), which is written again here in the wire form.
void LoadFirstFormat(const Json& doc, State& state, Journals& journals) {
  state = json::FromJson<State>(doc);
  for (auto& r : state.registers) {
    if (r.custom_data == "null") r.custom_data.clear();
    if (!r.custom_data.empty()) r.custom_data = json::write(json::parse(r.custom_data));
  }
  const Json* registers = json::FindKey(doc, "registers");
  if (!registers || !registers->is_array()) Damaged("no registers");
  for (const Json& r : *registers) {
    const auto id = static_cast<int32_t>(IntegerMember(r, "id"));
    auto& journal = journals[id];
    if (const Json* tickets = json::FindKey(r, "tickets"); tickets && tickets->is_array()) {
      for (Json t : *tickets) {
        if (Json* sections = t.is_object() ? &t["sections"] : nullptr;
            sections && sections->is_object()) {
          Json list = Json::array();
          for (const auto& [code, sum] : sections->items()) {
            list.push_back(Json{{"section_code", code}, {"sum", sum}});
          }
          *sections = std::move(list);
        }
        TicketEntry entry = json::FromJson<TicketEntry>(t);
        entry.body = json::write(json::parse(entry.body));
        journal.tickets.push_back(std::move(entry));
      }
    }
    if (const Json* placements = json::FindKey(r, "placements");
        placements && placements->is_array()) {
      for (const Json& p : *placements) {
        journal.placements.push_back(json::FromJson<PlacementEntry>(p));
      }
    }
  }
}

void LoadLines(const Json& header, std::istream& in, State& state, Journals& journals) {
  const Json* kept = json::FindKey(header, "state");
  if (!kept || !kept->is_object()) Damaged("no state");
  state = json::FromJson<State>(*kept);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const Json record = json::parse(line);
    const auto id = static_cast<int32_t>(IntegerMember(record, "register"));
    if (const Json* t = json::FindKey(record, "ticket")) {
      journals[id].tickets.push_back(json::FromJson<TicketEntry>(*t));
    } else if (const Json* p = json::FindKey(record, "placement")) {
      journals[id].placements.push_back(json::FromJson<PlacementEntry>(*p));
    } else {
      Damaged("a line that is neither a ticket nor a cash movement");
    }
  }
}

}  // namespace

bool LoadStateFile(const std::string& path, State& state, Journals& journals, bool& missing,
                   std::string& error) {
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
  State loaded;
  Journals loaded_journals;
  try {
    std::string first;
    std::getline(in, first);
    Json header;
    bool whole_document = false;
    try {
      header = json::parse(first);
    } catch (const json::SyntaxError&) {
      whole_document = true;  // an indented document spans several lines
    }
    if (whole_document) {
      in.clear();
      in.seekg(0);
      std::stringstream text;
      text << in.rdbuf();
      header = json::parse(text.str());
    }
    const int64_t format = IntegerMember(header, "format");
    if (format == 1) {
      LoadFirstFormat(header, loaded, loaded_journals);
    } else if (format == kFileFormat && !whole_document) {
      LoadLines(header, in, loaded, loaded_journals);
    } else {
      Damaged("unknown format " + std::to_string(format));
    }
  } catch (const std::exception& e) {
    error = path + ": the data file is damaged (" + e.what() + ")";
    return false;
  }
  // Documents of registers that are no longer kept are left behind.
  std::erase_if(loaded_journals, [&](const auto& j) {
    return std::none_of(loaded.registers.begin(), loaded.registers.end(),
                        [&](const Register& r) { return r.id == j.first; });
  });
  state = std::move(loaded);
  journals = std::move(loaded_journals);
  return true;
}

bool SaveStateFile(const std::string& path, const State& state, const Journals& journals,
                   std::string& error) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = tmp + ": " + std::strerror(errno);
    return false;
  }
  bool written = true;
  const auto put = [&](const std::string& line) {
    written = written && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  };
  put(Line("format", kFileFormat, "state", state));
  for (const Register& r : state.registers) {
    const auto journal = journals.find(r.id);
    if (journal == journals.end()) continue;
    for (const auto& t : journal->second.tickets) put(Line("register", r.id, "ticket", t));
    for (const auto& p : journal->second.placements) put(Line("register", r.id, "placement", p));
  }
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

void RemoveLeftoverTemporaryFile(const std::string& path) {
  const std::filesystem::path tmp = path + ".tmp";
  std::error_code ec;
  // Only a file: anything else there was not left by a save.
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(tmp, ec))) {
    std::filesystem::remove(tmp, ec);
  }
}

}  // namespace fiscora::sim
