/*
 * Checks the rules behind the register (KKM) admin page without any widgets: how a register read
 * from the service's JSON becomes a list row and an editor view with translated words and
 * formatted amounts, and how editor input turns back into the register and request that get sent.
 * Every case starts from Register, which overlays a JSON text on a default-constructed TKKMObject,
 * and most reuse kRegistered, a register with every shown field filled. The readers for register,
 * operator, factory-number and printer lists are expected to throw json::ConversionError on
 * answers of the wrong shape. The save cases cover id and token ranges, the printer choice,
 * copying the selected row, and the pin placed after the register in the body.
 */
#include "admin/kkm_rules.h"

#include <gtest/gtest.h>

#include "lang/translate.h"
#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora {
namespace {

// A register as the service lists it.
TKKMObject Register(const std::string& json_text) {
  TKKMObject kkm;
  // Only the keys present in the text are assigned, so every missing field keeps the constructor's
  // value; the list test relies on this when it expects a shift number of 1.
  kkm.AssignFromJSON(json_text);
  return kkm;
}

// The shift is open (shift_state 1) yet a close date is present, so the editor test can show that
// an open shift ignores it. Each sums array has four entries, labelled in order as purchase,
// purchase return, sale and sale return, and 1234567.891 shows the rounding to two decimals.
const char* const kRegistered = R"({
  "id": 5, "ofd_id": 100101, "ofd_token": 54811297, "local_name": "Касса №1",
  "vendor_id": "KTC00086400000", "fr_shift_number": 12, "shift_state": 1,
  "shift_open_date": "2024-08-01T09:05:07.250", "shift_close_date": "2024-07-31T21:00:00.000",
  "cash_sum": 1500, "revenue": 0.1,
  "non_nullable_sums": [1, 2.5, 1234567.891, 0], "start_shift_non_nullable_sums": [0, 0, 100, 0],
  "auto_withdraw_money": true, "use_software_vpn": false,
  "vat_certificate": {"series": "60001", "number": "0012345", "is_printable": true},
  "printer": {"id": 1, "name": "Принтер чеков", "type": 3},
  "reg_info": {"kkm": {"fns_kkm_id": "010100012345"},
               "pos": {"title": "Магазин", "address": "Алматы, Абая 150"},
               "org": {"title": "ТОО Аружан", "address": "Алматы, Достык 91", "inn": "180440012345"}},
  "custom_data": {"tag": "keep me"}, "bindings": [7, 8]
})";

TEST(KKMListRow, ShowsTheNameOrTheFactoryNumberAndTheRegistrationNumber) {
  struct Case {
    const char* json;
    TKKMListRow row;
  };
  // A named register shows its name and its registration number. An empty name falls back to
  // vendor_id, and with no reg_info the detail stays empty. A null reg_info still gets the prefix,
  // with nothing after it.
  const Case cases[] = {
      {kRegistered, {"Касса №1", "РНМ: 010100012345"}},
      {R"({"local_name": "", "vendor_id": "KTC00112233440000"})", {"KTC00112233440000", ""}},
      // Registration data that arrived as null is registration data all the same.
      {R"({"local_name": "Касса 3", "reg_info": null})", {"Касса 3", "РНМ: "}},
  };
  for (const Case& c : cases) {
    // The JSON text is streamed into each failure message so a failing case can be told apart from
    // the others.
    const TKKMListRow row = KKMListRowOf(Register(c.json));
    EXPECT_EQ(row.text, c.row.text) << c.json;
    EXPECT_EQ(row.detail, c.row.detail) << c.json;
  }
}

TEST(KKMList, ReadsEveryRegisterInOrderWithTheConstructorDefaults) {
  const Json data = json::parse(R"([{"ofd_id": 1, "local_name": "A"}, {"ofd_id": 2}])");
  const std::vector<TKKMObject> list = ReadKKMList(data);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].local_name, "A");
  EXPECT_EQ(list[1].ofd_id, 2u);
  EXPECT_EQ(list[1].get_fr_shift_number(), 1);  // not in the answer: the constructor's value
  EXPECT_TRUE(ReadKKMList(Json::array()).empty());
  // A refusal string, an object, null and a list whose ofd_id is a string all throw, so only an
  // array of well-typed register objects is accepted.
  for (const char* wrong : {R"("invalid_access_code")", "{}", "null", R"([{"ofd_id": "1"}])"})
    EXPECT_THROW(ReadKKMList(json::parse(wrong)), json::ConversionError) << wrong;
}

TEST(KKMList, TheRegisterIdFieldReselectsByTheExactDecimalId) {
  const TKKMObject kkm = Register(R"({"ofd_id": 100101})");
  // The match compares the decimal text of ofd_id exactly, so a leading zero, a trailing space or
  // a prefix of the number all fail.
  EXPECT_TRUE(KKMHasId(kkm, "100101"));
  for (const char* other : {"", "0100101", "100101 ", "10010"}) EXPECT_FALSE(KKMHasId(kkm, other));
  EXPECT_FALSE(KKMHasId(TKKMObject{}, ""));  // a new register's empty field matches nothing
  // A default register has ofd_id 0, so "0" matches it while the empty text does not.
  EXPECT_TRUE(KKMHasId(TKKMObject{}, "0"));
}

TEST(KKMEditor, ShowsARegisteredRegisterWithItsShiftAndSums) {
  const TKKMEditorView v = KKMEditorViewOf(Register(kRegistered));
  EXPECT_EQ(v.id, "100101");
  EXPECT_EQ(v.token, "54811297");
  EXPECT_EQ(v.name, "Касса №1");
  EXPECT_TRUE(v.auto_withdraw);
  EXPECT_FALSE(v.use_software_vpn);
  EXPECT_EQ(v.vat_series, "60001");
  EXPECT_EQ(v.vat_number, "0012345");
  EXPECT_TRUE(v.vat_printable);
  EXPECT_EQ(v.printer_name, "Принтер чеков");
  EXPECT_EQ(v.vendor_id, "KTC00086400000");
  EXPECT_EQ(v.manufacture_year, "2021");  // 86,400,000 ms after 2021-01-01
  EXPECT_TRUE(v.has_reg_info);
  EXPECT_EQ(v.fns_kkm_id, "РНМ: 010100012345");
  EXPECT_EQ(v.pos_title, "Магазин");
  EXPECT_EQ(v.pos_address, "Алматы, Абая 150");
  EXPECT_EQ(v.org_title, "ТОО Аружан");
  EXPECT_EQ(v.org_address, "Алматы, Достык 91");
  EXPECT_EQ(v.org_id, "180440012345");
  // An open shift is not closed, whatever close date the last shift left.
  EXPECT_EQ(v.state, (TKKMStateTexts{"Смена № 12", "Открыта: 2024-08-01 09:05:07", "Закрыта: Нет",
                                     "Наличные: 1500.00", "Выручка: 0.10"}));
  // Each amount takes its label from its position in the array and is printed with two decimals:
  // 2.5 becomes "2.50" and 1234567.891 becomes "1234567.89".
  EXPECT_EQ(v.sums, (std::vector<std::string>{"Покупка: 1.00", "Возврат покупки: 2.50",
                                              "Продажа: 1234567.89", "Возврат продажи: 0.00"}));
  EXPECT_EQ(v.start_shift_sums,
            (std::vector<std::string>{"Покупка: 0.00", "Возврат покупки: 0.00", "Продажа: 100.00",
                                      "Возврат продажи: 0.00"}));
}

TEST(KKMEditor, ClosedShiftsShowTheirCloseDateOrNoData) {
  TKKMObject closed = Register(kRegistered);
  // This overlays only the state and the open date on kRegistered, so the close date from
  // kRegistered stays. State 0 makes the shift closed, and an open date of 0 reads as no data.
  closed.AssignFromJSON(R"({"shift_state": 0, "shift_open_date": 0})");
  TKKMEditorView v = KKMEditorViewOf(closed);
  EXPECT_EQ(v.state.shift_start, "Открыта: Нет данных");
  EXPECT_EQ(v.state.shift_end, "Закрыта: 2024-07-31 21:00:00");

  // With the close date also 0, the closed shift has no date to show on either side.
  closed.AssignFromJSON(R"({"shift_close_date": 0})");
  v = KKMEditorViewOf(closed);
  EXPECT_EQ(v.state.shift_end, "Закрыта: Нет данных");
}

TEST(KKMEditor, ARegisterWithoutRegistrationDataShowsNoDataAndEnablesNothing) {
  // No name and no reg_info: the name is built from the row's id (3), not from ofd_id, and every
  // registration field, shift text and sums list comes out empty or as no data.
  const TKKMEditorView v = KKMEditorViewOf(
      Register(R"({"id": 3, "ofd_id": 100103, "local_name": "", "vendor_id": ""})"));
  EXPECT_EQ(v.name, "Касса 3");
  EXPECT_EQ(v.token, "");             // a token of 0
  EXPECT_EQ(v.manufacture_year, "");  // no year of the register shown before stays
  EXPECT_FALSE(v.has_reg_info);
  EXPECT_EQ(v.fns_kkm_id, "РНМ: Нет данных");
  EXPECT_EQ(v.pos_title, "");
  EXPECT_EQ(v.org_id, "");
  EXPECT_EQ(v.state, NoKKMStateTexts());
  EXPECT_EQ(v.state,
            (TKKMStateTexts{"Смена №: Нет данных", "Открыта: Нет данных", "Закрыта: Нет данных",
                            "Наличные: Нет данных", "Выручка: Нет данных"}));
  EXPECT_TRUE(v.sums.empty());
  EXPECT_TRUE(v.start_shift_sums.empty());
}

TEST(KKMEditor, ANewRegisterStartsFromTheEditorsDefaultsNotFromARegisterShownBefore) {
  const TKKMEditorView v = NewKKMEditorView();
  EXPECT_EQ(v.id, "");
  EXPECT_EQ(v.token, "");
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(v.vat_series, "");
  EXPECT_EQ(v.vat_number, "");
  EXPECT_FALSE(v.vat_printable);
  EXPECT_TRUE(v.use_software_vpn);  // as the editor first opens
  EXPECT_FALSE(v.auto_withdraw);
  EXPECT_EQ(v.printer_name, "");
  EXPECT_EQ(v.vendor_id, "");
  EXPECT_EQ(v.manufacture_year, "");
  // A new register's state is the default-constructed texts with empty strings, not the no-data
  // texts a listed register without registration gets.
  EXPECT_EQ(v.state, TKKMStateTexts{});
}

TEST(KKMEditor, WordsGoThroughTheLanguagePackAndSeparatorsDoNot) {
  // The pairs replace whole words. The labels "№" and ":", the "РНМ" prefix and the numbers are
  // not in the pack and stay as they are.
  ApplyLanguagePairs({{"Смена", "Ауысым"},
                      {"Нет данных", "Деректер жоқ"},
                      {"Продажа", "Сату"},
                      {"Касса", "Касса (KZ)"}});
  const TKKMEditorView v = KKMEditorViewOf(Register(kRegistered));
  const TKKMEditorView none = KKMEditorViewOf(Register(R"({"id": 4})"));
  // The views are plain strings, so they keep the translated text after the pack is removed. The
  // removal comes before the checks, so the next tests start from the untranslated words.
  RemoveLanguagePairs();
  EXPECT_EQ(v.state.shift_number, "Ауысым № 12");
  EXPECT_EQ(v.sums[2], "Сату: 1234567.89");
  EXPECT_EQ(none.state.shift_number, "Ауысым №: Деректер жоқ");
  EXPECT_EQ(none.fns_kkm_id, "РНМ: Деректер жоқ");
  EXPECT_EQ(none.name, "Касса (KZ) 4");
}

TEST(KKMEditor, AmountsHaveTwoDecimalsAndAPoint) {
  // Always a point and two decimals: -0.001 rounds to "0.00" with no minus sign, 0.1 + 0.2 rounds
  // to "0.30", 99.999 carries over to "100.00", and 1e15 is printed without an exponent.
  const std::pair<double, const char*> cases[] = {
      {1500, "1500.00"}, {0.1 + 0.2, "0.30"}, {-0.001, "0.00"},
      {-12.5, "-12.50"}, {99.999, "100.00"},  {1e15, "1000000000000000.00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatKKMAmount(value), text) << value;
}

TEST(KKMSave, ThePrinterStaysTheRegistersOwnUntilTheUserPicksFromTheLoadedList) {
  const TPrinterEntity own{1, "Принтер чеков", TPrinterType::ptBluetooth};
  const TPrinterEntity system{2, "Системный принтер", TPrinterType::ptSystem};
  struct Case {
    const char* what;
    bool loaded, selected;
    const TPrinterEntity* row;  // the selected row's printer; null for the empty row
    bool chosen;
    TPrinterEntity sent;
  };
  // Until the list is loaded and a row is selected, the register's own printer is sent. After
  // that, a row holding a printer is always sent, whether the user or the page picked it. The
  // empty row clears the printer only when the user picked it; otherwise it stands for the own
  // printer.
  const Case cases[] = {
      {"list never loaded", false, false, nullptr, false, own},
      {"loaded, no row names the printer", true, false, nullptr, false, own},
      {"loaded, another printer picked", true, true, &system, true, system},
      {"loaded, the register's row selected by the page", true, true, &system, false, system},
      {"loaded, the empty row picked on purpose", true, true, nullptr, true, {}},
      {"loaded, the empty row only stands for the own printer", true, true, nullptr, false, own},
  };
  for (const Case& c : cases) {
    TPrinterChoice choice;
    choice.list_loaded = c.loaded;
    choice.row_selected = c.selected;
    if (c.row != nullptr) choice.row_printer = *c.row;
    choice.chosen_by_user = c.chosen;
    // The printers are compared through their JSON text, so every field that gets serialized has
    // to match.
    EXPECT_EQ(json::ToText(PrinterToSave(own, choice)), json::ToText(c.sent)) << c.what;
  }
}

// The token is left empty, so a save built from this input sends a token of 0.
TKKMEditorInput Typed() {
  TKKMEditorInput in;
  in.id = "100200";
  in.token = "";
  in.name = "Касса новая";
  in.auto_withdraw = true;
  in.use_software_vpn = true;
  in.vat_series = "1";
  in.vat_number = "2";
  in.vat_printable = false;
  return in;
}

TEST(KKMSave, TheIdAndTokenAreSentAsTypedAndOnesTheServiceCannotTakeAreRefused) {
  const std::string id_refused =
      "Касса не сохранена.\r\nВ поле \"Системный идентификатор (ID)\" должно быть целое число "
      "от 0 до 4294967295.";
  const std::string token_refused =
      "Касса не сохранена.\r\nВ поле \"Токен\" должно быть целое число от 0 до 4294967295.";
  struct Case {
    const char* id;
    const char* token;
    std::string sent;  // "ofd_id/ofd_token", or the field and the refusal
  };
  // Both fields must hold an integer from 0 to 4294967295. Leading zeros are dropped ("007" is
  // sent as 7), an empty field sends 0, and 4294967296 or any letter is refused with the text for
  // that field.
  const Case cases[] = {
      {"100200", "", "100200/0"},  // an empty token keeps the service's
      {"", "54811297", "0/54811297"},
      {"007", "4294967295", "7/4294967295"},
      {"4294967296", "", "id: " + id_refused},
      {"99999999999", "1", "id: " + id_refused},
      {"100200", "4294967296", "token: " + token_refused},
      {"12a", "", "id: " + id_refused},  // what the digits-only field cannot hold
  };
  const TKKMObject row = Register(kRegistered);
  const std::string uid = "3f6c1a52";
  for (const Case& c : cases) {
    TKKMEditorInput in = Typed();
    in.id = c.id;
    in.token = c.token;
    // Each case runs once with a listed row and once with only an operator uid, so the range
    // checks hold whichever way the register is saved.
    for (const TKKMObject* selected : {&row, static_cast<const TKKMObject*>(nullptr)}) {
      SCOPED_TRACE(std::string(c.id) + " / " + c.token + (selected ? " / a listed register" : ""));
      const TKKMSave save = KKMToSave(selected, &uid, in);
      const std::string got =
          save.kkm ? std::to_string(save.kkm->ofd_id) + "/" + std::to_string(save.kkm->ofd_token)
                   : std::string(save.field == TKKMField::Id ? "id: " : "token: ") + save.refusal;
      EXPECT_EQ(got, c.sent);
    }
  }
}

TEST(KKMSave, ASelectedRegisterIsSentAsACopyWithTheEditorsFields) {
  const TKKMObject row = Register(kRegistered);
  const std::string before = row.AsJSON();
  // The editor's fields go onto a copy of the row. The vat certificate is replaced as a whole by
  // the editor's three values, and everything else keeps the row's values.
  const TKKMSave save = KKMToSave(&row, nullptr, Typed());
  ASSERT_TRUE(save.kkm.has_value());
  EXPECT_EQ(row.AsJSON(), before);  // the row keeps its own register
  const TKKMObject& sent = *save.kkm;
  EXPECT_EQ(sent.ofd_id, 100200u);
  EXPECT_EQ(sent.ofd_token, 0u);  // left empty: the service keeps its token
  EXPECT_EQ(sent.local_name, "Касса новая");
  EXPECT_TRUE(sent.auto_withdraw_money);
  EXPECT_TRUE(sent.use_software_vpn);
  EXPECT_EQ(json::ToText(sent.vat_certificate),
            R"({"series":"1","number":"2","is_printable":false})");
  // What the editor does not show goes back as the service sent it.
  EXPECT_EQ(sent.id, 5);
  EXPECT_EQ(sent.get_vendor_id(), "KTC00086400000");
  EXPECT_EQ(sent.printer.name, "Принтер чеков");
  // custom_data is an arbitrary object and is expected back unchanged, key for key.
  EXPECT_EQ(json::write(*sent.custom_data.value), R"({"tag":"keep me"})");
  EXPECT_EQ(sent.bindings, (std::vector<int64_t>{7, 8}));
  EXPECT_EQ(sent.reg_info->org.inn, "180440012345");
}

TEST(KKMSave, WithoutARowANewRegisterGoesUnderTheChosenOperatorAndWithoutEitherNothingIsSent) {
  const std::string uid = "3f6c1a52";
  // No row but an operator uid: a new register goes under that uid, with id 0 and the
  // constructor's shift number.
  const TKKMSave added = KKMToSave(nullptr, &uid, Typed());
  ASSERT_TRUE(added.kkm.has_value());
  EXPECT_EQ(added.kkm->ofd_uid, uid);
  EXPECT_EQ(added.kkm->id, 0);
  EXPECT_EQ(added.kkm->local_name, "Касса новая");
  EXPECT_EQ(added.kkm->get_fr_shift_number(), 1);

  // With neither a row nor an operator there is nothing to send, only the refusal text.
  const TKKMSave refused = KKMToSave(nullptr, nullptr, Typed());
  EXPECT_FALSE(refused.kkm.has_value());
  EXPECT_EQ(refused.refusal,
            "Касса не сохранена: выберите кассу в списке или ОФД для новой кассы.");
}

TEST(KKMSave, TheBodyIsTheWholeRegisterWithThePinAfterIt) {
  const TKKMObject kkm = Register(kRegistered);
  const Json body = KKMRequest(kkm, "1234");
  // The expected body is the register's own JSON object with "pin" added after it.
  Json expected = kkm.AsJSONObject();
  expected["pin"] = "1234";
  EXPECT_EQ(json::write(body), json::write(expected));
  // The key checks fix the order: "pin" is the last key and "id" is the one before it, which means
  // the register's fields end with id.
  EXPECT_EQ(std::prev(body.end()).key(), "pin");
  EXPECT_EQ(std::prev(body.end(), 2).key(), "id");
}

TEST(KKMSave, TheAnswerGivesTheSavedRegistersIdWhenItHasOne) {
  EXPECT_EQ(SavedKKMOfdId(json::parse(R"({"id": 4, "ofd_id": 100104})")), 100104u);
  // An id is returned only when the answer is an object whose ofd_id is a positive number that
  // fits. A missing ofd_id, 0, a string, a non-object answer or 5000000000, which is above
  // 4294967295, all give no value.
  for (const char* other : {"{}", R"({"ofd_id": 0})", R"({"ofd_id": "100104"})",
                            R"("kkm_save_error")", "null", R"({"ofd_id": 5000000000})"})
    EXPECT_FALSE(SavedKKMOfdId(json::parse(other)).has_value()) << other;
}

TEST(KKMDelete, TheQuestionNamesTheRegister) {
  EXPECT_EQ(DeleteKKMQuestion(Register(kRegistered)), "Удалить выбранную кассу (Касса №1)?");
  // Unlike the list row, the question uses only local_name, with no fall-back to the factory
  // number, so an unnamed register gets empty parentheses.
  EXPECT_EQ(DeleteKKMQuestion(Register(R"({"vendor_id": "KTC00112233440000"})")),
            "Удалить выбранную кассу ()?");
}

TEST(NewKKM, OperatorsFactoryNumbersAndTheExpander) {
  // An operator without a name is read with an empty one, and an answer that is an object instead
  // of an array throws.
  const std::vector<TOfdRow> ofds = ReadOFDList(
      json::parse(R"([{"uid": "a1", "name": "АО Казахтелеком", "port": 7777}, {"uid": "b2"}])"));
  ASSERT_EQ(ofds.size(), 2u);
  EXPECT_EQ(ofds[0].name, "АО Казахтелеком");
  EXPECT_EQ(ofds[0].uid, "a1");
  EXPECT_EQ(ofds[1].name, "");
  EXPECT_THROW(ReadOFDList(json::parse("{}")), json::ConversionError);

  const TVendorIdView vendor = ReadVendorId(json::parse(
      R"({"vendor_id": "KTC00131234567890", "manufacture_date": "2025-02-27T10:15:00.000"})"));
  EXPECT_EQ(vendor.vendor_id, "KTC00131234567890");
  EXPECT_EQ(vendor.manufacture_year, "2025");
  // The manufacture date has to be a full date-time string, and the year shown is taken from it; a
  // refusal string, a bare date or a number all throw.
  for (const char* wrong : {R"("invalid_ofd_uid")", R"({"manufacture_date": "2025-02-27"})",
                            R"({"manufacture_date": 12})"})
    EXPECT_THROW(ReadVendorId(json::parse(wrong)), json::ConversionError) << wrong;

  // A factory number belongs to the operator it was fetched for.
  const std::string a = "a1", b = "b2";
  EXPECT_TRUE(VendorIdFits("a1", &a));
  EXPECT_FALSE(VendorIdFits("a1", &b));
  EXPECT_TRUE(VendorIdFits("a1", nullptr));  // none chosen yet: the list was just loaded
  EXPECT_FALSE(VendorIdFits("", &a));        // nothing fetched: nothing to keep

  // A number is wanted only when the first flag is set and no factory number is shown yet.
  EXPECT_TRUE(VendorIdWanted(true, ""));
  EXPECT_FALSE(VendorIdWanted(true, "KTC00131234567890"));  // a number is shown already
  EXPECT_FALSE(VendorIdWanted(false, ""));
}

TEST(Printers, RowsStartEmptyAndMatchTheirNamesWhateverTheLetterCase) {
  // The second printer has no type, and the list is expected to read it all the same.
  const std::vector<TPrinterRow> rows = ReadPrinterList(json::parse(
      R"j([{"id": 1, "name": "Принтер чеков (Bluetooth)", "type": 3}, {"id": 2, "name": "ҚАЗАҚ Ёлка"}])j"));
  // The reader puts an empty row with no printer in front, so the two printers sit at indexes 1
  // and 2.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "");
  EXPECT_FALSE(rows[0].printer.has_value());
  ASSERT_TRUE(rows[1].printer.has_value());
  EXPECT_EQ(
      json::ToText(*rows[1].printer),
      json::ToText(TPrinterEntity{1, "Принтер чеков (Bluetooth)", TPrinterType::ptBluetooth}));
  EXPECT_EQ(rows[2].printer->name, "ҚАЗАҚ Ёлка");
  EXPECT_THROW(ReadPrinterList(json::parse(R"({"id": 1})")), json::ConversionError);

  std::vector<std::string> texts;
  for (const TPrinterRow& row : rows) texts.push_back(row.name);
  // Names match whatever the letter case, including Cyrillic and Kazakh letters such as Қ/қ and
  // Ё/ё. Only a whole name matches, so a shorter name gives -1, as does an empty list.
  EXPECT_EQ(PrinterRowIndex(texts, "принтер ЧЕКОВ (bluetooth)"), 1);
  EXPECT_EQ(PrinterRowIndex(texts, "қазақ ёЛКА"), 2);
  EXPECT_EQ(PrinterRowIndex(texts, ""), 0);  // a register without a printer: the empty row
  EXPECT_EQ(PrinterRowIndex(texts, "Принтер чеков"), -1);
  EXPECT_EQ(PrinterRowIndex({}, "Принтер чеков"), -1);
}

}  // namespace
}  // namespace fiscora
