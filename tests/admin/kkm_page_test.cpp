/*
 * Each test drives the register admin page much as a user would. It enters the page, waits with
 * Settle for the service's answers, opens rows, presses buttons by object name, and then checks
 * the widgets, the messages collected by TakeMessages, the host's records and what the simulated
 * service stored. The KKMPage fixture adds finders for the list, the current sub-page and fields
 * by name, plus Back and Open, which always return to the list before a row is clicked. Tests that
 * call UseScripted answer requests from canned JSON replies set with scripted.Answer. The last
 * test runs a table of failing calls and checks that each one leaves the page state and the held
 * registers unchanged.
 */
#include "admin/kkm_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <functional>

#include "lang/lang_pack.h"
#include "lang/stored_pack.h"
#include "lang/translate.h"
#include "model/json_mapping.h"
#include "page_fixture.h"
#include "support/same_record.h"
#include "widgets/appearance.h"
#include "widgets/expander.h"
#include "widgets/search_list.h"
#include "widgets/ui_text.h"

namespace fiscora::testing {
namespace {

// Every helper looks widgets up by object name, so the names used here must match the ones the
// page gives its widgets.
class KKMPage : public AdminPageTest<TKKMPage> {
 protected:
  QListWidget* List() { return page->lbKKMList(); }
  QWidget* SubPage() { return page->tcKKM()->currentWidget(); }
  // A line edit with the name is read first, otherwise a label, so one call covers both editable
  // fields and read-only captions such as lblKKMShiftNumber.
  QString Text(const char* name) {
    if (auto* edit = page->findChild<QLineEdit*>(name)) return edit->text();
    return Find<QLabel>(name)->text();
  }
  void Type(const char* name, const QString& text) { Find<QLineEdit>(name)->setText(text); }
  QComboBox* Printers() { return Find<QComboBox>("edPrinterId"); }
  // Picks a printer row as the user does.
  void ChoosePrinter(int row) {
    // QComboBox emits activated only on user interaction, never from setCurrentIndex, so the
    // signal is emitted by hand to reach what the page connects to a user's pick.
    Printers()->setCurrentIndex(row);
    emit Printers()->activated(row);
  }
  // What the header's back button does: the list sub-page again.
  void Back() { page->tcKKM()->setCurrentWidget(page->tabKKMList()); }
  // Clicks a row of the list, back on the list first as the user would be.
  void Open(int row) { Open(List()->item(row)); }
  void Open(QListWidgetItem* row) {
    // Going back first puts the list sub-page in front, as it is whenever a user can click a row.
    Back();
    ClickRow(List(), row);
  }
  // Returns -1 when no row has exactly this text, which tests use to check that a row is gone.
  int RowOf(const QString& text) {
    for (int i = 0; i < List()->count(); ++i)
      if (List()->item(i)->text() == text) return i;
    return -1;
  }
  // The service's register with this local name.
  Json SimRegister(const std::string& name) {
    // Asks the simulated service directly, bypassing the page, so the check sees what was really
    // stored; a null Json comes back when no register has that local_name, which makes is_object
    // false.
    const sim::test::Reply list = sim.Admin("/GetKKMList");
    for (const Json& r : list.data())
      if (r.value("local_name", std::string()) == name) return r;
    return Json();
  }
};

TEST_F(KKMPage, TheListLoadsOnEntryAndARegisterOpensWithItsShiftCountersAndRegistration) {
  page->PageEntered();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(TakeMessages().empty());
  // The simulated service starts with three registers, in this order.
  ASSERT_EQ(List()->count(), 3);
  EXPECT_EQ(List()->item(0)->text(), "Касса №1 (торговый зал)");
  EXPECT_EQ(TSearchList::Detail(List()->item(0)), "РНМ: 010100012345");
  EXPECT_EQ(List()->item(2)->text(), "KTC00112233440000");  // no name: its factory number
  EXPECT_EQ(TSearchList::Detail(List()->item(2)), "");
  EXPECT_EQ(page->SelectedKKMRow(), nullptr);
  EXPECT_EQ(SubPage(), page->tabKKMList());

  // A register without registration data opened first can be edited all the same
  // (it is the one that needs its token saved).
  Open(2);
  EXPECT_EQ(SubPage(), page->tabKKMDetails());
  EXPECT_EQ(host.header_titles.back(), "Данные о кассе");
  EXPECT_EQ(host.looks.back(), THeaderButtonLook::Back);
  EXPECT_EQ(Text("edKKMName"), "Касса 3");
  EXPECT_EQ(Text("lblFnsKkmId"), "РНМ: Нет данных");
  EXPECT_EQ(Text("lblKKMShiftNumber"), "Смена №: Нет данных");
  EXPECT_TRUE(Find<QScrollArea>("vsbKKMEditor")->isEnabled());

  Open(0);
  EXPECT_TRUE(Find<QScrollArea>("vsbKKMEditor")->isEnabled());
  // The host records each register the page shows: row 2 was opened first and then row 0, so their
  // ids appear in that order.
  EXPECT_EQ(host.shown_registers, (std::vector<std::string>{"100103", "100101"}));
  EXPECT_EQ(Text("edKKMId"), "100101");
  EXPECT_EQ(Text("edKKMToken"), "");  // the service never sends a token back
  EXPECT_EQ(Text("edKKMName"), "Касса №1 (торговый зал)");
  EXPECT_TRUE(Find<QCheckBox>("cbUseSoftwareVPN")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("cbAutoWithdraw")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("cbVatCertIsPrintable")->isChecked());
  EXPECT_EQ(Text("edVATSeries"), "60001");
  EXPECT_EQ(Text("edVATNumber"), "0012345");
  EXPECT_EQ(Text("edKKMVendorId"), "KTC00101498230000");
  EXPECT_EQ(Text("edKKMManufactureYear"), "2024");
  EXPECT_EQ(Text("lblKKMShiftNumber"), "Смена № 1");
  EXPECT_EQ(Text("lblKKMCashSum"), "Наличные: 0.00");
  EXPECT_EQ(Text("lblFnsKkmId"), "РНМ: 010100012345");
  EXPECT_EQ(Text("edPosTitle"), "Магазин \"Аружан\"");
  EXPECT_EQ(Text("edOrgAddress"), "г. Алматы, пр. Достык, 91");
  EXPECT_EQ(Text("edOrgID"), "180440012345");
  auto* sums = Find<QListWidget>("lbNonNullableSums");
  ASSERT_EQ(sums->count(), 4);
  EXPECT_EQ(sums->item(3)->text(), "Возврат продажи: 0.00");
  EXPECT_EQ(Find<QListWidget>("lbNonNullableSumsShiftStart")->count(), 4);
  // Until the printer list is loaded the register's own printer is shown.
  EXPECT_EQ(Printers()->currentIndex(), -1);
  // While no row is current (index -1), the placeholder carries the name of the register's own
  // printer.
  EXPECT_EQ(Printers()->placeholderText(), "Принтер чеков (Bluetooth)");
  ExpectIconButtonsNamed();
}

TEST_F(KKMPage, EverySubPageFitsThePhoneWideWindow) {
  ui::ApplyAppearance(*qApp);
  page->resize(330, 587);
  auto* editor = Find<QScrollArea>("vsbKKMEditor");
  // Each sub-page is made current in turn and given an event pass, so its layout is settled before
  // its minimum width is compared with the 330-pixel window.
  for (QWidget* sub_page : {page->tabKKMList(), page->tabSelectOFD(), page->tabKKMDetails()}) {
    page->tcKKM()->setCurrentWidget(sub_page);
    QApplication::processEvents();
    EXPECT_LE(sub_page->minimumSizeHint().width(), 330) << sub_page->objectName().toStdString();
  }
  // The editor scrolls only up and down: its content fits beside the scroll bar.
  EXPECT_TRUE(editor->verticalScrollBar()->isVisible());
  EXPECT_LE(editor->widget()->minimumSizeHint().width(), editor->viewport()->width());
  // Equal widths mean the scroll area sizes its content to the viewport, so there is nothing to
  // scroll sideways.
  EXPECT_EQ(editor->widget()->width(), editor->viewport()->width());
}

// The factory number is read whole beside its year, in either language.
TEST_F(KKMPage, TheFactoryNumberIsShownWholeInEitherLanguage) {
  ui::ApplyAppearance(*qApp);
  page->resize(330, 587);
  page->show();
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(0);
  auto* field = Find<QLineEdit>("edKKMVendorId");
  ASSERT_EQ(field->text(), "KTC00101498230000");
  // Lets pending layout and font changes apply, then compares the text's advance with the contents
  // rect that the style gives the line edit, less a 4-pixel margin.
  const auto shown_whole = [&] {
    QApplication::processEvents();
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    const int room =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() - 4;
    return field->fontMetrics().horizontalAdvance(field->text()) <= room;
  };
  EXPECT_TRUE(shown_whole());
  // Switches to the second built-in language, which the translated label confirms, and then
  // measures again; the pairs are removed at the end so that later tests run in the default
  // language.
  ApplyLanguagePairs(PairsOf(BuiltInLangPack().Languages[1]));
  AnnounceLanguageChange();
  EXPECT_EQ(Find<QLabel>("lblKKMManufactureYear")->text(), "Шығарылған жылы:");
  EXPECT_TRUE(shown_whole());
  RemoveLanguagePairs();
  AnnounceLanguageChange();
}

TEST_F(KKMPage, TheSearchBoxFiltersRowsByTextAndDetailAndHoldsAcrossARefresh) {
  page->PageEntered();
  ASSERT_TRUE(Settle());
  QLineEdit* search = page->KKMSearchList()->SearchBox();
  const auto shown = [&] {
    QStringList rows;
    for (int i = 0; i < List()->count(); ++i)
      if (!List()->item(i)->isHidden()) rows << List()->item(i)->text();
    return rows;
  };
  // Matching ignores case: the upper-case query finds the lower-case word in the row text.
  search->setText("КАФЕ");
  EXPECT_EQ(shown(), QStringList{"Касса №2 (кафе)"});
  // The refresh rebuilds the rows, and the filter in the box still applies to the new ones.
  Press("btnRefreshKKMList");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shown(), QStringList{"Касса №2 (кафе)"});
  search->setText("010100012345");  // the registration number in the detail line
  EXPECT_EQ(shown(), QStringList{"Касса №1 (торговый зал)"});
  search->clear();
  EXPECT_EQ(shown().size(), 3);
}

TEST_F(KKMPage, ASearchThatHidesTheSelectedRegisterLeavesNothingToDelete) {
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(RowOf("Касса №2 (кафе)"));
  Back();
  ASSERT_NE(page->SelectedKKMRow(), nullptr);
  QLineEdit* search = page->KKMSearchList()->SearchBox();
  search->setText("торговый");  // shows only "Касса №1 (торговый зал)"
  // Hiding the selected row clears the selection, so the delete button below has no register to
  // act on.
  EXPECT_EQ(page->SelectedKKMRow(), nullptr);
  Press("btnDeleteKKM");  // "Да" is the default answer: nothing may be asked
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_FALSE(host.wait_shown);
  search->clear();
  EXPECT_EQ(page->SelectedKKMRow(), nullptr);  // the selection does not come back by itself
  // Clearing the search shows the row again, but the selection stays empty, so delete still asks
  // nothing and the register remains on the service.
  Press("btnDeleteKKM");
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_TRUE(SimRegister("Касса №2 (кафе)").is_object());

  // A row the search shows stays selected and can be deleted.
  Open(RowOf("Касса №2 (кафе)"));
  Back();
  search->setText("кафе");
  EXPECT_EQ(page->SelectedKKMRow(), List()->item(RowOf("Касса №2 (кафе)")));
  // Answering No keeps the register, so its row is still selected for the rename that follows.
  host.confirm = false;
  Press("btnDeleteKKM");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Удалить выбранную кассу (Касса №2 (кафе))?"});

  // Renamed so that the search no longer finds it, the register saved is shown
  // again all the same: the search gives way rather than hide the selected row.
  Open(page->SelectedKKMRow());
  Type("edKKMName", "Касса №2");
  Press("btnSaveKKM");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Saved successfully."});
  // The save clears the search box; that is how the renamed row, which no longer contains the
  // query, stays visible and selected.
  EXPECT_EQ(search->text(), "");
  ASSERT_NE(page->SelectedKKMRow(), nullptr);
  EXPECT_EQ(page->SelectedKKMRow()->text(), "Касса №2");
  EXPECT_EQ(SubPage(), page->tabKKMDetails());
}

TEST_F(KKMPage, EachRegisterOpensWithItsOwnFieldsAndANewOneWithTheDefaults) {
  // The first register carries full vendor, VAT and registration data and the second almost none,
  // so any value carried over from one editor fill to the next shows up as a non-empty field.
  scripted.Answer("/GetKKMList", 200,
                  R"({"response_code":0,"response_data":[)"
                  R"({"id":1,"ofd_id":7,"local_name":"Касса 7","vendor_id":"KTC00086400000",)"
                  R"("use_software_vpn":false,"auto_withdraw_money":true,)"
                  R"("vat_certificate":{"series":"60001","number":"0012345","is_printable":true},)"
                  R"("reg_info":{"kkm":{"fns_kkm_id":"R7"},"pos":{"title":"Магазин"}}},)"
                  R"({"id":2,"ofd_id":8,"local_name":"Касса 8","use_software_vpn":true}]})");
  UseScripted();
  page->PageEntered();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(List()->count(), 2);

  // Opened first, a register without registration data can be edited.
  Open(1);
  EXPECT_TRUE(Find<QScrollArea>("vsbKKMEditor")->isEnabled());
  Open(0);
  // The reply carries no year for this register, yet the editor shows 2021 for it.
  EXPECT_EQ(Text("edKKMManufactureYear"), "2021");
  EXPECT_EQ(Text("edPosTitle"), "Магазин");
  // The next register shows none of the first one's values.
  Open(1);
  EXPECT_EQ(Text("edKKMVendorId"), "");
  EXPECT_EQ(Text("edKKMManufactureYear"), "");
  EXPECT_EQ(Text("edPosTitle"), "");
  EXPECT_EQ(Text("edVATSeries"), "");
  EXPECT_FALSE(Find<QCheckBox>("cbAutoWithdraw")->isChecked());
  EXPECT_TRUE(Find<QScrollArea>("vsbKKMEditor")->isEnabled());

  // A new register starts from the editor's defaults, not from the register shown.
  scripted.Answer("/GetOFDList", 200,
                  R"({"response_code":0,"response_data":[{"uid":"u1","name":"ОФД"}]})");
  Open(0);
  Back();
  // The operator list is answered above only so that the sub-page has an operator to pick before
  // btnAddKKM is pressed.
  Press("btnCreateKKM");
  ASSERT_TRUE(Settle());  // the operators are loaded
  Find<QComboBox>("cbOFDList")->setCurrentIndex(0);
  Find<TExpander>("expAddKKM")->SetExpanded(true);
  Press("btnAddKKM");
  EXPECT_EQ(Text("edVATSeries"), "");
  EXPECT_EQ(Text("edVATNumber"), "");
  EXPECT_FALSE(Find<QCheckBox>("cbVatCertIsPrintable")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("cbUseSoftwareVPN")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("cbAutoWithdraw")->isChecked());
  EXPECT_EQ(Text("edKKMManufactureYear"), "");
}

TEST_F(KKMPage, AnotherFiscalDataOperatorNeverKeepsTheFactoryNumberOfTheFirst) {
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Press("btnCreateKKM");
  ASSERT_TRUE(Settle());
  auto* ofds = Find<QComboBox>("cbOFDList");
  auto* vendor = Find<TExpander>("expGetVendorId");
  // Picking an operator and opening the expander asks the service for a factory number.
  ofds->setCurrentIndex(0);
  vendor->SetExpanded(true);
  ASSERT_TRUE(Settle());
  const QString number = Text("edNewKKMVendorId");
  ASSERT_TRUE(number.startsWith("KTC00")) << number.toStdString();

  // Back on the sub-page later, the same operator keeps its number.
  Back();
  Press("btnCreateKKM");
  ASSERT_TRUE(Settle());
  // Re-entering the sub-page and re-picking the same operator both keep the number already
  // fetched.
  EXPECT_EQ(Text("edNewKKMVendorId"), number);
  ofds->setCurrentIndex(0);
  EXPECT_EQ(Text("edNewKKMVendorId"), number);
  // Another operator does not.
  ofds->setCurrentIndex(1);
  // Switching to the second operator clears both the number and the year.
  EXPECT_EQ(Text("edNewKKMVendorId"), "");
  EXPECT_EQ(Text("edNewKKMManufactureYear"), "");
  vendor->SetExpanded(true);
  ASSERT_TRUE(Settle());
  Press("btnGetVendorId");
  ASSERT_TRUE(Settle());
  // The second operator's number comes from the button press and has a different prefix from the
  // first's.
  EXPECT_TRUE(Text("edNewKKMVendorId").startsWith("DALA0"))
      << Text("edNewKKMVendorId").toStdString();
  // Going back to the first operator clears the field rather than restoring its earlier number.
  ofds->setCurrentIndex(0);
  EXPECT_EQ(Text("edNewKKMVendorId"), "");
}

TEST_F(KKMPage, AnIdOrTokenTheServiceCannotTakeIsRefusedNamingItsField) {
  // The window is made active so that the focus check below can hold.
  page->show();
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(0);
  // 4294967296 is one more than the largest value of an unsigned 32-bit integer, the top of the
  // range both messages name.
  const std::pair<const char*, const char*> cases[] = {
      {"edKKMId",
       "Касса не сохранена.\r\nВ поле \"Системный идентификатор (ID)\" должно быть целое "
       "число от 0 до 4294967295."},
      {"edKKMToken",
       "Касса не сохранена.\r\nВ поле \"Токен\" должно быть целое число от 0 до 4294967295."},
  };
  for (const auto& [field, message] : cases) {
    SCOPED_TRACE(field);
    Open(0);
    Type(field, "4294967296");
    Press("btnSaveKKM");
    EXPECT_FALSE(host.wait_shown);  // nothing goes out as 0
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{message});
    // The refusal moves focus to the offending field and keeps its text as typed.
    EXPECT_TRUE(Find<QLineEdit>(field)->hasFocus());
    EXPECT_EQ(Text(field), "4294967296");
  }
  // The register's id on the service is unchanged, so no save went out for either field.
  EXPECT_EQ(SimRegister("Касса №1 (торговый зал)")["ofd_id"], 100101);
}

TEST_F(KKMPage, ChangingTheServiceForgetsEverythingLoadedFromTheServiceBefore) {
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(0);
  // SpeedButton2 loads the printer list, which the printer count checked below relies on.
  Press("SpeedButton2");
  ASSERT_TRUE(Settle());
  Back();
  Press("btnCreateKKM");
  ASSERT_TRUE(Settle());
  Find<QComboBox>("cbOFDList")->setCurrentIndex(0);
  Find<TExpander>("expGetVendorId")->SetExpanded(true);  // asks for a factory number
  ASSERT_TRUE(Settle());
  ASSERT_FALSE(Text("edNewKKMVendorId").isEmpty());
  // The editor is shown without clicking a row, so register 0's fields are still filled when the
  // service is forgotten.
  page->tcKKM()->setCurrentWidget(page->tabKKMDetails());
  ASSERT_EQ(Text("edKKMId"), "100101");
  ASSERT_GT(Printers()->count(), 0);

  UseScripted();  // the settings now name another service
  scripted.Answer(
      "/GetKKMList", 200,
      R"({"response_code":0,"response_data":[{"id":1,"ofd_id":9,"local_name":"Касса Б"}]})");
  // After ForgetService, the rows, the selection, every field, the operator and printer lists are
  // expected to be empty, and the list sub-page is expected in front.
  page->ForgetService();
  EXPECT_EQ(List()->count(), 0);
  EXPECT_EQ(page->SelectedKKMRow(), nullptr);
  EXPECT_EQ(SubPage(), page->tabKKMList());
  EXPECT_FALSE(Find<QScrollArea>("vsbKKMEditor")->isEnabled());
  for (const char* field : {"edKKMId", "edKKMName", "edKKMVendorId", "edVATSeries", "edPosTitle",
                            "edNewKKMVendorId", "edNewKKMManufactureYear"})
    EXPECT_EQ(Text(field), "") << field;
  EXPECT_EQ(Find<QComboBox>("cbOFDList")->count(), 0);
  EXPECT_EQ(Printers()->count(), 0);
  // The old register's editor cannot be saved to the new service.
  page->tcKKM()->setCurrentWidget(page->tabKKMDetails());
  // With nothing loaded, the save is dropped silently: no wait overlay, no request and no message.
  Press("btnSaveKKM");
  EXPECT_FALSE(host.wait_shown);
  EXPECT_EQ(scripted.Hits("/SaveKKM"), 0);
  EXPECT_TRUE(TakeMessages().empty());

  page->PageEntered();  // the next entry loads the new service's registers
  ASSERT_TRUE(Settle());
  ASSERT_EQ(List()->count(), 1);
  EXPECT_EQ(List()->item(0)->text(), "Касса Б");
}

TEST_F(KKMPage, ANewRegisterIsAddedUnderAnOperatorWithAPrinterThenDeleted) {
  page->PageEntered();
  ASSERT_TRUE(Settle());

  Press("btnCreateKKM");
  EXPECT_EQ(SubPage(), page->tabSelectOFD());
  ASSERT_TRUE(Settle());  // entering the sub-page loads the operators
  auto* ofds = Find<QComboBox>("cbOFDList");
  auto* vendor = Find<TExpander>("expGetVendorId");
  auto* add = Find<TExpander>("expAddKKM");
  ASSERT_EQ(ofds->count(), 2);
  EXPECT_EQ(ofds->itemText(0), "АО \"Казахтелеком\"");
  // No operator is preselected, so both expanders stay disabled until one is picked.
  EXPECT_EQ(ofds->currentIndex(), -1);
  EXPECT_FALSE(vendor->isEnabled());
  EXPECT_FALSE(add->isEnabled());
  ofds->setCurrentIndex(0);
  EXPECT_TRUE(vendor->isEnabled());
  EXPECT_TRUE(add->isEnabled());

  // Opening the expander asks for a factory number once.
  vendor->SetExpanded(true);
  ASSERT_TRUE(Settle());
  const QString number = Text("edNewKKMVendorId");
  ASSERT_TRUE(number.startsWith("KTC00")) << number.toStdString();
  EXPECT_EQ(Text("edNewKKMManufactureYear"), "2026");  // the service's clock
  // Collapsing and reopening does not ask again: the wait overlay never appeared.
  vendor->SetExpanded(false);
  vendor->SetExpanded(true);
  EXPECT_FALSE(host.wait_shown);  // nothing was sent
  EXPECT_EQ(Text("edNewKKMVendorId"), number);
  Press("btnKKMVendorIdCopy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), number);

  add->SetExpanded(true);
  Press("btnAddKKM");
  EXPECT_EQ(SubPage(), page->tabKKMDetails());
  EXPECT_TRUE(Find<QScrollArea>("vsbKKMEditor")->isEnabled());
  EXPECT_EQ(Text("edKKMId"), "");
  EXPECT_EQ(Text("lblKKMShiftNumber"), "");
  Type("edKKMName", "Касса новая");
  Press("SpeedButton2");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Printers()->count(), 3);
  // The first printer row is empty; the next test picks it to unbind a register's printer.
  EXPECT_EQ(Printers()->itemText(0), "");
  // Row 2 is the printer stored with id 2 below.
  ChoosePrinter(2);
  Press("btnSaveKKM");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Saved successfully."});

  // The refresh after the save returns to the new register with the service's data.
  const Json stored = SimRegister("Касса новая");
  ASSERT_TRUE(stored.is_object());
  EXPECT_EQ(stored["ofd_uid"], "3f6c1a52-8d1e-4b7a-9c2f-0a11b5e7d001");
  EXPECT_EQ(stored["printer"]["id"], 2);
  ASSERT_EQ(List()->count(), 4);
  ASSERT_NE(page->SelectedKKMRow(), nullptr);
  EXPECT_EQ(page->SelectedKKMRow()->text(), "Касса новая");
  EXPECT_EQ(SubPage(), page->tabKKMDetails());
  // The editor now shows the id and factory number that the service assigned, not the empty id the
  // register was saved with.
  EXPECT_EQ(Text("edKKMId").toStdString(), std::to_string(stored["ofd_id"].get<int64_t>()));
  EXPECT_EQ(Text("edKKMVendorId").toStdString(), stored["vendor_id"].get<std::string>());
  EXPECT_EQ(Printers()->currentText(), "Системный принтер");

  // Deleting asks first; No sends nothing.
  Back();
  host.confirm = false;
  Press("btnDeleteKKM");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Удалить выбранную кассу (Касса новая)?"});
  EXPECT_FALSE(host.wait_shown);
  host.confirm = true;
  Press("btnDeleteKKM");
  ASSERT_TRUE(Settle());
  // TakeMessages returns the second question and the result together, in the order they were
  // shown.
  EXPECT_EQ(TakeMessages(),
            (std::vector<std::string>{"Удалить выбранную кассу (Касса новая)?", "Касса удалена."}));
  EXPECT_EQ(List()->count(), 3);
  EXPECT_EQ(RowOf("Касса новая"), -1);
  EXPECT_EQ(page->SelectedKKMRow(), nullptr);
  EXPECT_FALSE(SimRegister("Касса новая").is_object());
}

TEST_F(KKMPage, SavingARegisterKeepsItsPrinterUnlessTheUserPicksAnother) {
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(0);
  Type("edKKMName", "Касса №1 (зал)");
  Press("btnSaveKKM");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Saved successfully."});
  Json stored = SimRegister("Касса №1 (зал)");
  ASSERT_TRUE(stored.is_object());
  // No printer was picked, so the save kept the one the register already had.
  EXPECT_EQ(stored["printer"]["name"], "Принтер чеков (Bluetooth)");
  EXPECT_EQ(page->SelectedKKMRow(), List()->item(0));  // back on the saved register
  EXPECT_EQ(Text("edKKMName"), "Касса №1 (зал)");

  // The loaded list selects the register's printer; the empty row picked on
  // purpose unbinds it.
  Press("SpeedButton2");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Printers()->currentText(), "Принтер чеков (Bluetooth)");
  ChoosePrinter(0);
  Press("btnSaveKKM");
  ASSERT_TRUE(Settle());
  stored = SimRegister("Касса №1 (зал)");
  // Id 0 with an empty name is how the service stores a register with no printer.
  EXPECT_EQ(stored["printer"]["id"], 0);
  EXPECT_EQ(stored["printer"]["name"], "");
  EXPECT_EQ(Printers()->currentIndex(), 0);
}

TEST_F(KKMPage, SavingWithoutARegisterOrAnOperatorIsRefusedWithoutACall) {
  UseScripted();
  page->tcKKM()->setCurrentWidget(page->tabKKMDetails());
  Press("btnSaveKKM");  // no register shown yet: nothing to save, nothing to say
  EXPECT_TRUE(TakeMessages().empty());
  // The editor open without a register row and without an operator, as after a
  // save whose refresh no longer finds the register.
  page->ClearKKMFields();
  Press("btnSaveKKM");
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{
                "Касса не сохранена: выберите кассу в списке или ОФД для новой кассы."});
  EXPECT_FALSE(host.wait_shown);
  EXPECT_EQ(scripted.Hits("/SaveKKM"), 0);
}

// What the page shows, to compare before and after a failed call.
struct TKKMPageState {
  std::vector<std::string> rows;
  int selected;
  // ofds and printers are filled as "count/current index", so both a change in the lists and a
  // change in the pick are caught.
  std::string id, name, vendor_id, ofds, printers;
  bool operator==(const TKKMPageState&) const = default;
};

TEST_F(KKMPage, FailedCallsShowTheirTextAndChangeNothing) {
  // Canned replies give the page known rows, one operator and one printer, so every failure starts
  // from the same state.
  scripted.Answer(
      "/GetKKMList", 200,
      R"({"response_code":0,"response_data":[)"
      R"({"id":1,"ofd_id":7,"local_name":"Касса 7","reg_info":{"kkm":{"fns_kkm_id":"R7"}}},)"
      R"({"id":2,"ofd_id":8,"local_name":"Касса 8"}]})");
  scripted.Answer("/GetOFDList", 200,
                  R"({"response_code":0,"response_data":[{"uid":"u1","name":"ОФД"}]})");
  scripted.Answer("/GetPrinterList", 200,
                  R"({"response_code":0,"response_data":[{"id":1,"name":"P1","type":3}]})");
  UseScripted();
  page->PageEntered();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(List()->count(), 2);
  Press("btnCreateKKM");  // entering the sub-page loads the operators
  ASSERT_TRUE(Settle());
  // An operator is picked so that the factory-number button can be clicked in its cases.
  Find<QComboBox>("cbOFDList")->setCurrentIndex(0);
  // Register 0 ends up selected and shown, so the save, delete and refresh cases act on it.
  Open(0);
  Press("SpeedButton2");
  ASSERT_TRUE(Settle());
  ASSERT_GT(Printers()->count(), 0);
  ASSERT_TRUE(TakeMessages().empty());

  const auto state = [&] {
    TKKMPageState s;
    // Each row is kept as its text and detail joined by "|", so a changed detail line counts as a
    // difference too.
    for (int i = 0; i < List()->count(); ++i)
      s.rows.push_back(List()->item(i)->text().toStdString() + "|" +
                       TSearchList::Detail(List()->item(i)).toStdString());
    s.selected = List()->row(page->SelectedKKMRow());
    s.id = Text("edKKMId").toStdString();
    s.name = Text("edKKMName").toStdString();
    s.vendor_id = Text("edNewKKMVendorId").toStdString();
    auto* ofds = Find<QComboBox>("cbOFDList");
    s.ofds = std::to_string(ofds->count()) + "/" + std::to_string(ofds->currentIndex());
    s.printers =
        std::to_string(Printers()->count()) + "/" + std::to_string(Printers()->currentIndex());
    return s;
  };
  // This snapshot is compared with the page after every failing call.
  const TKKMPageState before = state();
  // The register each row holds.
  const auto registers = [&] {
    std::vector<TKKMObject> held;
    for (int i = 0; i < List()->count(); ++i) held.push_back(*page->RegisterOf(List()->item(i)));
    return held;
  };
  const std::vector<TKKMObject> registers_before = registers();

  // These replies are reused across cases: a refusal, an unknown method and a save error, each
  // with a nonzero response_code.
  const std::string refused = R"({"response_code":5,"response_data":"invalid_access_code"})";
  const std::string not_found = R"({"response_code":3,"response_data":"method_not_found"})";
  const std::string save_error = R"({"response_code":7,"response_data":"kkm_save_error"})";
  // Each call names the case, the action that triggers it, the path it hits and where its answer
  // comes from: nobody, or a scripted HTTP status and body.
  struct Case {
    TAnswered call;
    std::string message;  // a message that starts so when `prefix`
    bool prefix = false;
  };
  // Each call from where its control stands: the list, the editor still open, the
  // sub-page of a new register.
  const auto editor = [&] { page->tcKKM()->setCurrentWidget(page->tabKKMDetails()); };
  const auto refresh = [&] { Press("btnRefreshKKMList"); };
  const auto ofd_list = [&] { Press("btnCreateKKM"); };
  // Clicked where it stands: entering its sub-page would load the operators first.
  const auto vendor = [&] { Find<QAbstractButton>("btnGetVendorId")->click(); };
  const auto printers = [&] {
    editor();
    Press("SpeedButton2");
  };
  const auto save = [&] {
    editor();
    Press("btnSaveKKM");
  };
  const auto remove = [&] { Press("btnDeleteKKM"); };
  // The delete cases show the confirmation question first, joined to the error text by a newline.
  const std::string question = "Удалить выбранную кассу (Касса 7)?\n";
  // List, operator and factory-number failures show the HTTP status and body, while printer, save
  // and delete failures show the service's response code and text, even for a 403 or 404. With
  // nobody listening, only the start of the list and operator texts is fixed, so those cases
  // compare a prefix.
  const Case cases[] = {
      {{"list, nobody listening", refresh, "/GetKKMList", TFrom::Nobody, 0, ""},
       "Ошибка [0] \r\n",
       true},
      {{"list, 403", refresh, "/GetKKMList", TFrom::Scripted, 403, refused},
       "Ошибка [403] \r\ninvalid_access_code"},
      {{"list, 404", refresh, "/GetKKMList", TFrom::Scripted, 404, not_found},
       "Ошибка [404] \r\nNot Found"},
      // A 200 that carries a refusal shows the service's code and reason.
      {{"list, 200 with a refusal code", refresh, "/GetKKMList", TFrom::Scripted, 200, refused},
       "Код ответа: 5\r\nТекст ответа: invalid_access_code"},
      {{"list, 200 with code 0 and a reason for a list", refresh, "/GetKKMList", TFrom::Scripted,
        200, R"({"response_code":0,"response_data":"service_is_busy"})"},
       "Код ответа: 0\r\nТекст ответа: service_is_busy"},
      {{"operators, 200 with a refusal code", ofd_list, "/GetOFDList", TFrom::Scripted, 200,
        refused},
       "Код ответа: 5\r\nТекст ответа: invalid_access_code"},
      {{"factory number, 200 with a refusal code", vendor, "/GetVendorId", TFrom::Scripted, 200,
        refused},
       "Код ответа: 5\r\nТекст ответа: invalid_access_code"},
      {{"factory number, 403 with an object for a reason", vendor, "/GetVendorId", TFrom::Scripted,
        403,
        R"({"response_code":5,"response_data":{"reason":"\u041d\u0435\u0432\u0435\u0440\u043d\u044b\u0439 PIN"}})"},
       "Ошибка [403] \r\n{\"reason\":\"Неверный PIN\"}"},
      {{"operators, nobody listening", ofd_list, "/GetOFDList", TFrom::Nobody, 0, ""},
       "Ошибка [0] \r\n",
       true},
      {{"operators, 404", ofd_list, "/GetOFDList", TFrom::Scripted, 404, not_found},
       "Ошибка [404] \r\nNot Found"},
      {{"factory number, 403", vendor, "/GetVendorId", TFrom::Scripted, 403, refused},
       "Ошибка [403] \r\ninvalid_access_code"},
      {{"printers, 200 with code 5", printers, "/GetPrinterList", TFrom::Scripted, 200, refused},
       "Код ответа: 5\r\nТекст ответа: invalid_access_code"},
      {{"printers, nobody listening", printers, "/GetPrinterList", TFrom::Nobody, 0, ""},
       "Код ответа: 0\r\nТекст ответа: "},
      {{"save, 200 with code 7", save, "/SaveKKM", TFrom::Scripted, 200, save_error},
       "Код ответа: 7\r\nТекст ответа: kkm_save_error"},
      {{"save, 403", save, "/SaveKKM", TFrom::Scripted, 403, refused},
       "Код ответа: 5\r\nТекст ответа: invalid_access_code"},
      {{"save, 404", save, "/SaveKKM", TFrom::Scripted, 404, not_found},
       "Код ответа: 3\r\nТекст ответа: method_not_found"},
      {{"save, nobody listening", save, "/SaveKKM", TFrom::Nobody, 0, ""},
       "Код ответа: 0\r\nТекст ответа: "},
      {{"delete, 200 with code 10", remove, "/DeleteKKM", TFrom::Scripted, 200,
        R"({"response_code":10,"response_data":"kkm_delete_error"})"},
       question + "Код ответа: 10\r\nТекст ответа: kkm_delete_error"},
      {{"delete, nobody listening", remove, "/DeleteKKM", TFrom::Nobody, 0, ""},
       question + "Код ответа: 0\r\nТекст ответа: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.what);
    // Each case starts from the list sub-page, where the actions expect to begin.
    Back();
    const int list_calls = scripted.Hits("/GetKKMList");
    std::string shown;
    // The messages shown for the one call are joined by newlines, so a case with several messages,
    // such as delete with its question, compares as one string.
    for (const std::string& m : RunAnswered(c.call)) shown += (shown.empty() ? "" : "\n") + m;
    if (c.prefix)
      EXPECT_EQ(shown.substr(0, c.message.size()), c.message) << shown;
    else
      EXPECT_EQ(shown, c.message);
    // A failure must leave the rows, the selection, the fields and both combo boxes exactly as
    // they were.
    EXPECT_TRUE(state() == before);
    // The registers held by the rows must also match the ones taken before, and an empty
    // difference means they are equal.
    EXPECT_EQ(RecordDifference(registers(), registers_before), "");
    // The list call is the one case whose action is itself a reload, so it is checked differently
    // from the others.
    if (std::string(c.call.path) == "/GetKKMList") {
      // The selected register opens again after the failure text.
      EXPECT_EQ(SubPage(), page->tabKKMDetails());
    } else {
      EXPECT_EQ(scripted.Hits("/GetKKMList"), list_calls);  // nothing was refreshed
    }
  }
}

}  // namespace
}  // namespace fiscora::testing
