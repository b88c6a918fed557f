#pragma once

// Decisions of the registers page "Кассы", without widgets: what a list row and
// the register editor show, what a save and a delete send, what the answers of
// the service's register calls give.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_types.h"

namespace fiscora {

// Texts of the page's dialogs (source forms; shown through the text lookup).
inline constexpr const char* kKKMSavedText = "Saved successfully.";
inline constexpr const char* kKKMDeletedText = "Касса удалена.";
inline constexpr const char* kDeleteKKMQuestion = "Удалить выбранную кассу (%s)?";
inline constexpr const char* kKKMSaveWithoutOfdText =
    "Касса не сохранена: выберите кассу в списке или ОФД для новой кассы.";

// ---- The register list ----

struct TKKMListRow {
  std::string text;    // the local name; the factory number when it has none
  std::string detail;  // "РНМ: " and the registration number; empty without registration data
};
TKKMListRow KKMListRowOf(const TKKMObject& kkm);

// The registers of a "/GetKKMList" answer, in order. Throws json::ConversionError
// when "response_data" is not an array of register objects.
std::vector<TKKMObject> ReadKKMList(const Json& response_data);

// Whether the register's `ofd_id` written in decimal is exactly `id_text` (the
// register id field), as a refresh after a save or delete reselects it.
bool KKMHasId(const TKKMObject& kkm, std::string_view id_text);

// ---- The register editor ----

// The five state labels.
struct TKKMStateTexts {
  std::string shift_number;  // "Смена № 12"
  std::string shift_start;   // "Открыта: 2024-08-01 09:00:00"
  std::string shift_end;     // "Закрыта: Нет"
  std::string cash_sum;      // "Наличные: 1500.00"
  std::string revenue;       // "Выручка: 800.00"
  friend bool operator==(const TKKMStateTexts&, const TKKMStateTexts&) = default;
};

// What the state labels say before a register is shown, and for a register
// without registration data: "Нет данных" each.
TKKMStateTexts NoKKMStateTexts();

// Everything the editor shows for a register.
struct TKKMEditorView {
  std::string id;     // ofd_id in decimal
  std::string token;  // ofd_token in decimal; empty for 0
  std::string name;   // local_name; "Касса " and the record id when it has none
  bool auto_withdraw = false;
  bool use_software_vpn = false;
  std::string vat_series;
  std::string vat_number;
  bool vat_printable = false;
  std::string printer_name;  // the printer row to select
  std::string vendor_id;
  std::string manufacture_year;  // empty without a factory number

  bool has_reg_info = false;
  std::string fns_kkm_id;  // the "РНМ" label
  std::string pos_title, pos_address, org_title, org_address, org_id;
  TKKMStateTexts state;
  std::vector<std::string> sums;              // four rows; none without registration data
  std::vector<std::string> start_shift_sums;  // the same at the start of the shift
};
// Every field is set from the register alone, so nothing of a register shown
// before stays; showing any register makes the editor editable.
TKKMEditorView KKMEditorViewOf(const TKKMObject& kkm);

// What the editor shows for a register being added: every field empty, the
// software VPN on and the VAT certificate not printed, as the editor first opens
// (never what the register shown before had). The state labels are empty.
TKKMEditorView NewKKMEditorView();

// Amounts as the page shows them: "0.00" with a point.
std::string FormatKKMAmount(double value);
// A moment as "yyyy-mm-dd hh:nn:ss".
std::string FormatKKMMoment(DateTime value);

// ---- Saving ----

// The printer row chosen in the editor.
struct TPrinterChoice {
  bool list_loaded = false;  // the rows came from the service's printer list
  bool row_selected = false;
  std::optional<TPrinterEntity> row_printer;  // the selected row's printer; none for the empty row
  bool chosen_by_user = false;                // the user picked the row after the list was loaded
};

// The printer a save sends. A register keeps its own printer unless the user
// picked another row of the loaded list (the empty row, picked on purpose, for no
// printer), or the loaded list has the register's printer selected, which sends
// that row's current form. Until the list is loaded nothing the editor shows can
// change the printer.
TPrinterEntity PrinterToSave(const TPrinterEntity& own, const TPrinterChoice& choice);

// What the user typed and chose in the editor.
struct TKKMEditorInput {
  std::string id;
  std::string token;
  std::string name;
  bool auto_withdraw = false;
  bool use_software_vpn = false;
  std::string vat_series;
  std::string vat_number;
  bool vat_printable = false;
  TPrinterChoice printer;
};

// Captions of the editor's number fields, which a refusal names.
inline constexpr const char* kKKMIdCaption = "Системный идентификатор (ID):";
inline constexpr const char* kKKMTokenCaption = "Токен:";

// The editor field a refusal is about, for the page to put the cursor into.
enum class TKKMField { None, Id, Token };

// The register a save sends, or why there is none.
struct TKKMSave {
  std::optional<TKKMObject> kkm;
  std::string refusal;  // the message when there is nothing to save
  TKKMField field = TKKMField::None;
};
// `selected`: the register of the selected list row, or null. `ofd_uid`: the uid
// of the chosen fiscal data operator row, or null. The selected register is
// copied, so the row keeps its own; without one a new register is made under the
// chosen operator. With neither there is nothing to save: a register without an
// operator is refused. An empty id or token is sent as 0 (the service gives a new
// register its id and keeps a token of 0 unchanged); one the service cannot take
// (above 4294967295) is refused naming its field, never sent as 0.
TKKMSave KKMToSave(const TKKMObject* selected, const std::string* ofd_uid,
                   const TKKMEditorInput& input);

// The body of "/SaveKKM" and "/DeleteKKM": the register with "pin" added.
Json KKMRequest(const TKKMObject& kkm, const std::string& pin);

// The `ofd_id` of the register a "/SaveKKM" answer holds, when it holds one (not
// 0). The page puts it into the id field, so that the refresh after the save
// returns to the saved register, a new one included.
std::optional<uint32_t> SavedKKMOfdId(const Json& response_data);

// The question before a delete, with the register's local name.
std::string DeleteKKMQuestion(const TKKMObject& kkm);

// ---- A new register ----

struct TOfdRow {
  std::string name;
  std::string uid;  // the row's tag
};
// The fiscal data operators of a "/GetOFDList" answer. Throws
// json::ConversionError when "response_data" is not an array of objects.
std::vector<TOfdRow> ReadOFDList(const Json& response_data);

struct TVendorIdView {
  std::string vendor_id;
  std::string manufacture_year;
};
// The factory number of a "/GetVendorId" answer and the year of its
// "manufacture_date". Throws json::ConversionError when "response_data" is not
// an object or the date is not a date and time.
TVendorIdView ReadVendorId(const Json& response_data);

// Opening the factory-number expander asks for a number only when none is shown.
bool VendorIdWanted(bool expanded, std::string_view shown_vendor_id);

// Whether the factory number shown still belongs to the chosen fiscal data
// operator: it was fetched for `fetched_for`; `chosen` is the uid of the row now
// chosen, or null while none is (right after the list is loaded). Another
// operator's number is cleared, so it is never taken for this one's.
bool VendorIdFits(std::string_view fetched_for, const std::string* chosen);

// ---- Printers ----

struct TPrinterRow {
  std::string name;
  std::optional<TPrinterEntity> printer;  // none for the empty first row
};
// The rows of the printer choice: the empty row, then one per printer of a
// "/GetPrinterList" answer. Throws json::ConversionError when "response_data"
// is not an array of printer objects.
std::vector<TPrinterRow> ReadPrinterList(const Json& response_data);

// The index of the row text that is `printer_name`, compared without regard to
// letter case (Latin and Cyrillic, Kazakh letters included); -1 when none.
int PrinterRowIndex(const std::vector<std::string>& row_texts, std::string_view printer_name);

// Letter case folded for comparing names (the lower-case form of Latin, Latin-1
// and Cyrillic letters).
std::string FoldLetterCase(std::string_view text);

}  // namespace fiscora
