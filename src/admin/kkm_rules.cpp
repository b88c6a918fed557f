/*
 * Turns the service's register answers into what the "Кассы" page shows, and the editor's input
 * into what it sends, without touching widgets. The readers check the shape of "response_data" and
 * throw json::ConversionError on a wrong one. KKMEditorViewOf builds every editor text from one
 * register with Labelled and the amount and moment formatters. KKMToSave parses id and token,
 * starts from a copy of the selected register or a new one under the chosen operator, overlays the
 * input and settles the printer through PrinterToSave. Printer names are matched after
 * FoldLetterCase, which decodes UTF-8 and maps each code point through FoldCodePoint; no function
 * keeps state besides the text lookup.
 */
#include "admin/kkm_rules.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "admin/field_rules.h"
#include "api/readings.h"
#include "common/typed_numbers.h"
#include "lang/translate.h"
#include "model/date_time.h"
#include "model/json_mapping.h"
#include "model/utf8.h"

namespace fiscora {

namespace {

// Every word the page shows goes through the translation lookup here; the separators and values
// joined to it do not.
std::string T(std::string_view text) {
  return TranslateText(text);
}

// "Смена" + ": " + "Нет данных" and the like: the words are looked up, the
// separator is not.
std::string Labelled(std::string_view word, std::string_view separator, std::string_view value) {
  std::string text = T(word);
  text += separator;
  text += value;
  return text;
}

// Returns the same reference, so callers can loop over it directly; the message names the call and
// the JSON type actually received.
const Json& ArrayOrThrow(const Json& response_data, std::string_view what) {
  if (!response_data.is_array())
    throw json::ConversionError("\"response_data\" of " + std::string(what) +
                                " is not a list but " + response_data.type_name());
  return response_data;
}

// The parts of a fiscal data operator that the page reads.
struct TOfdChoice {
  std::string uid;
  std::string name;
  FISCORA_JSON_MEMBERS(TOfdChoice, FJ_FIELD(uid), FJ_FIELD(name))
};

// The factory number of a "/GetVendorId" answer (its date is read on its own).
struct TVendorIdAnswer {
  std::string vendor_id;
  FISCORA_JSON_MEMBERS(TVendorIdAnswer, FJ_FIELD(vendor_id))
};

// An invalid moment gives an empty string, so the year field stays blank rather than showing a
// decoded invalid date; only the year part is kept.
std::string YearOf(DateTime value) {
  if (!IsValidDateTime(value)) return {};
  int year, month, day, hour, minute, second, ms;
  DecodeDateTime(value, year, month, day, hour, minute, second, ms);
  return std::to_string(year);
}

// Maps one capital code point to its small form and returns anything else unchanged, e.g. U+0414
// becomes U+0434 and U+0401 becomes U+0451 (+0x50).
char32_t FoldCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;             // А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;             // Ѐ..Џ (Ё, І)
  // Cyrillic capitals and small letters alternate in the extended block (Ғ ғ,
  // Қ қ, Ң ң, Ү ү, Ұ ұ, Һ һ, Ә ә, Ө ө); from U+04C1 to U+04CE the capitals are odd.
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return c % 2 == 0 ? c + 1 : c;
  if (c >= 0x4C1 && c <= 0x4CE) return c % 2 == 1 ? c + 1 : c;
  // U+04C0 has its small form at U+04CF, outside the odd/even run, so it is mapped on its own.
  if (c == 0x4C0) return 0x4CF;
  return c;
}

}  // namespace

// ---- The register list ----

TKKMListRow KKMListRowOf(const TKKMObject& kkm) {
  TKKMListRow row;
  row.text = kkm.local_name.empty() ? kkm.get_vendor_id() : kkm.local_name;
  if (kkm.reg_info) row.detail = "РНМ: " + kkm.reg_info->kkm.fns_kkm_id;
  return row;
}

std::vector<TKKMObject> ReadKKMList(const Json& response_data) {
  const Json& list = ArrayOrThrow(response_data, "/GetKKMList");
  std::vector<TKKMObject> registers;
  registers.reserve(list.size());
  for (const Json& item : list) registers.push_back(json::FromJson<TKKMObject>(item));
  return registers;
}

// The comparison is textual: "007" does not match an ofd_id of 7, and an empty id_text never
// matches, since to_string gives at least "0".
bool KKMHasId(const TKKMObject& kkm, std::string_view id_text) {
  return std::to_string(kkm.ofd_id) == id_text;
}

// ---- The register editor ----

std::string FormatKKMAmount(double value) {
  const TPlaceholderValue values[] = {value};
  std::string text = FillPlaceholders("%.2f", values, TMissingValue::Keep);
  // A negative value that rounds to zero, e.g. -0.004, prints as "-0.00" and is shown as "0.00".
  if (text == "-0.00") text = "0.00";
  return text;
}

std::string FormatKKMMoment(DateTime value) {
  if (!IsValidDateTime(value)) return {};
  int year, month, day, hour, minute, second, ms;
  DecodeDateTime(value, year, month, day, hour, minute, second, ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

TKKMStateTexts NoKKMStateTexts() {
  const std::string none = T("Нет данных");
  return {Labelled("Смена", " №: ", none), Labelled("Открыта", ": ", none),
          Labelled("Закрыта", ": ", none), Labelled("Наличные", ": ", none),
          Labelled("Выручка", ": ", none)};
}

TKKMEditorView KKMEditorViewOf(const TKKMObject& kkm) {
  TKKMEditorView view;
  view.id = std::to_string(kkm.ofd_id);
  // A token of 0 is shown empty; on save an empty token is read back as 0 again.
  view.token = kkm.ofd_token == 0 ? std::string() : std::to_string(kkm.ofd_token);
  // The fallback name uses the record id `id`, not the ofd_id shown in the id field.
  view.name = kkm.local_name.empty() ? T("Касса") + " " + std::to_string(kkm.id) : kkm.local_name;
  view.auto_withdraw = kkm.auto_withdraw_money;
  view.use_software_vpn = kkm.use_software_vpn;
  view.vat_series = kkm.vat_certificate.series;
  view.vat_number = kkm.vat_certificate.number;
  view.vat_printable = kkm.vat_certificate.is_printable;
  view.printer_name = kkm.printer.name;
  view.vendor_id = kkm.get_vendor_id();
  if (!view.vendor_id.empty()) view.manufacture_year = YearOf(kkm.manufacture_date());
  // Starting from "Нет данных" means a registered register whose open or close date is 0 keeps
  // that text for the label.
  view.state = NoKKMStateTexts();

  if (!kkm.reg_info) {
    view.fns_kkm_id = Labelled("РНМ", ": ", T("Нет данных"));
    return view;
  }
  const proto::service::TRegInfo& reg = *kkm.reg_info;
  view.has_reg_info = true;
  view.fns_kkm_id = "РНМ: " + reg.kkm.fns_kkm_id;
  view.pos_title = reg.pos.title;
  view.pos_address = reg.pos.address;
  view.org_title = reg.org.title;
  view.org_address = reg.org.address;
  view.org_id = reg.org.inn;

  view.state.shift_number = Labelled("Смена", " № ", std::to_string(kkm.get_fr_shift_number()));
  if (kkm.get_shift_open_date().value > 0)
    view.state.shift_start = Labelled("Открыта", ": ", FormatKKMMoment(kkm.get_shift_open_date()));
  // An open shift shows "Нет" for its close even when an earlier close date is set; otherwise the
  // close date is used when positive.
  if (kkm.get_shift_state() == TShiftState::ssOpened)
    view.state.shift_end = Labelled("Закрыта", ": ", T("Нет"));
  else if (kkm.get_shift_close_date().value > 0)
    view.state.shift_end = Labelled("Закрыта", ": ", FormatKKMMoment(kkm.get_shift_close_date()));
  view.state.cash_sum = Labelled("Наличные", ": ", FormatKKMAmount(kkm.get_cash_sum()));
  view.state.revenue = Labelled("Выручка", ": ", FormatKKMAmount(kkm.get_revenue()));

  // Element i is the sum of the operation type with ordinal i.
  static constexpr const char* kOperations[4] = {"Покупка", "Возврат покупки", "Продажа",
                                                 "Возврат продажи"};
  const TSimpleNonNullableSum now = kkm.get_non_nullable_sums();
  const TSimpleNonNullableSum start = kkm.get_start_shift_non_nullable_sums();
  // Exactly four rows go into each list, indexed by the operation ordinal as kOperations is.
  for (std::size_t i = 0; i < 4; ++i) {
    view.sums.push_back(Labelled(kOperations[i], ": ", FormatKKMAmount(now[i])));
    view.start_shift_sums.push_back(Labelled(kOperations[i], ": ", FormatKKMAmount(start[i])));
  }
  return view;
}

// All other fields stay empty, including the five state labels.
TKKMEditorView NewKKMEditorView() {
  TKKMEditorView view;
  view.use_software_vpn = true;  // as the editor first opens
  view.vat_printable = false;
  return view;
}

// ---- Saving ----

TPrinterEntity PrinterToSave(const TPrinterEntity& own, const TPrinterChoice& choice) {
  // Traced: list not loaded, or no row selected, keeps the own printer; a row with a printer sends
  // that row's form; the empty row sends no printer only when the user picked it, else the own
  // printer.
  if (!choice.list_loaded || !choice.row_selected) return own;
  if (choice.row_printer) return *choice.row_printer;
  // The empty row: no printer, when the user picked it; otherwise it only stands
  // for a printer the loaded list does not name.
  return choice.chosen_by_user ? TPrinterEntity{} : own;
}

TKKMSave KKMToSave(const TKKMObject* selected, const std::string* ofd_uid,
                   const TKKMEditorInput& input) {
  TKKMSave save;
  const std::optional<uint32_t> id = ReadRegisterId(input.id);
  const std::optional<uint32_t> token = ReadRegisterId(input.token);
  // Both fields are parsed first; when both fail the refusal names the id field.
  if (!id || !token) {
    save.refusal = WholeNumberRefusal(kKKMNotSavedText, !id ? kKKMIdCaption : kKKMTokenCaption);
    save.field = !id ? TKKMField::Id : TKKMField::Token;
    return save;
  }
  // The selected register wins over the operator; the copy keeps the fields the editor does not
  // show, such as reg_info and ofd_uid.
  if (selected != nullptr) {
    save.kkm = *selected;
  } else if (ofd_uid != nullptr) {
    save.kkm.emplace();
    save.kkm->ofd_uid = *ofd_uid;
  } else {
    save.refusal = T(kKKMSaveWithoutOfdText);
    return save;
  }
  TKKMObject& kkm = *save.kkm;
  kkm.ofd_id = *id;
  kkm.ofd_token = *token;
  kkm.local_name = input.name;
  kkm.auto_withdraw_money = input.auto_withdraw;
  kkm.use_software_vpn = input.use_software_vpn;
  kkm.vat_certificate.series = input.vat_series;
  kkm.vat_certificate.number = input.vat_number;
  kkm.vat_certificate.is_printable = input.vat_printable;
  // For a new register `kkm.printer` is default-constructed, so the empty row or an unloaded list
  // sends no printer.
  kkm.printer = PrinterToSave(kkm.printer, input.printer);
  return save;
}

Json KKMRequest(const TKKMObject& kkm, const std::string& pin) {
  Json body = kkm.AsJSONObject();
  json::SetKey(body, "pin", pin);
  return body;
}

// Only a positive integer within uint32 is taken: a missing key, a non-integer, 0, a negative or
// 4294967296 all give nullopt, and the id field is left as it was.
std::optional<uint32_t> SavedKKMOfdId(const Json& response_data) {
  if (!response_data.is_object()) return std::nullopt;
  const Json* id = json::FindKey(response_data, "ofd_id");
  if (id == nullptr || !id->is_number_integer()) return std::nullopt;
  const auto value = id->get<int64_t>();
  if (value <= 0 || value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::string DeleteKKMQuestion(const TKKMObject& kkm) {
  return FormatText(T(kDeleteKKMQuestion), {kkm.local_name});
}

// ---- A new register ----

std::vector<TOfdRow> ReadOFDList(const Json& response_data) {
  std::vector<TOfdRow> rows;
  // Rows follow the answer's order; each item must convert to TOfdChoice, or the conversion error
  // propagates.
  for (const Json& item : ArrayOrThrow(response_data, "/GetOFDList")) {
    const auto ofd = json::FromJson<TOfdChoice>(item);
    rows.push_back({ofd.name, ofd.uid});
  }
  return rows;
}

TVendorIdView ReadVendorId(const Json& response_data) {
  if (!response_data.is_object())
    throw json::ConversionError(
        std::string("\"response_data\" of /GetVendorId is not an object but ") +
        response_data.type_name());
  TVendorIdView view;
  view.vendor_id = json::FromJson<TVendorIdAnswer>(response_data).vendor_id;
  view.manufacture_year = YearOf(json::ReadDateTime(response_data, "manufacture_date"));
  return view;
}

bool VendorIdWanted(bool expanded, std::string_view shown_vendor_id) {
  return expanded && shown_vendor_id.empty();
}

// While no row is chosen (null) any fetched number fits, so one fetched right after loading is
// kept.
bool VendorIdFits(std::string_view fetched_for, const std::string* chosen) {
  return chosen == nullptr || *chosen == fetched_for;
}

// ---- Printers ----

std::vector<TPrinterRow> ReadPrinterList(const Json& response_data) {
  // Row 0 is the empty "no printer" row, so printer rows start at index 1 and line up with a combo
  // box filled in this order.
  std::vector<TPrinterRow> rows{{}};
  for (const Json& item : ArrayOrThrow(response_data, "/GetPrinterList")) {
    auto printer = json::FromJson<TPrinterEntity>(item);
    // The name is copied before the printer is moved into the row.
    std::string name = printer.name;
    rows.push_back({std::move(name), std::move(printer)});
  }
  return rows;
}

std::string FoldLetterCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const TUtf8Char c = DecodeUtf8(text, pos);
    AppendUtf8(folded, FoldCodePoint(c.CodePoint));
    // Advances by the decoded character's byte length, so multi-byte Cyrillic letters are folded
    // whole.
    pos += c.Length;
  }
  return folded;
}

int PrinterRowIndex(const std::vector<std::string>& row_texts, std::string_view printer_name) {
  // Both sides are folded and the first match wins, e.g. "hp laser" finds "HP Laser"; an empty
  // name matches the empty row at 0 when it is first.
  const std::string wanted = FoldLetterCase(printer_name);
  for (std::size_t i = 0; i < row_texts.size(); ++i)
    if (FoldLetterCase(row_texts[i]) == wanted) return static_cast<int>(i);
  return -1;
}

}  // namespace fiscora
