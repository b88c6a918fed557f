/*
 * Tests of the main configurator window, driven the way a user drives it: the side menu and its
 * rows, page and sub-page navigation with slide covers, the settings fields, language changes, the
 * style sheet, accessible names and keyboard work on the ticket page. The MainWindow fixture adds
 * a TScriptedService that answers the list paths with empty lists once UseService points the port
 * field at it. Called waits until a path has a given number of hits and the wait overlay is gone.
 * Tests that open list pages call UseService first, so their loads reach the scripted service.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QToolButton>

#include "admin/kkm_page.h"
#include "admin/operators_page.h"
#include "admin/reports_page.h"
#include "app/settings_page.h"
#include "journal/journal_page.h"
#include "lang/translate.h"
#include "support/accessibility.h"
#include "support/scripted_service.h"
#include "ticket/ticket_page.h"
#include "widgets/ui_text.h"
#include "window_fixture.h"

namespace fiscora::testing {
namespace {

class MainWindow : public WindowTest {
 protected:
  // The pages that load lists on entry talk to a scripted service with no rows.
  void UseService() {
    // The service must be listening before its port is copied into the settings.
    ASSERT_TRUE(service.started());
    service.Answer("/GetKKMList", 200, kEmptyList);
    service.Answer("/GetOperatorList", 200, kEmptyList);
    service.Answer("/GetOFDList", 200, kEmptyList);
    Find<QLineEdit>("edFiscoraPort")->setText(QString::number(service.port()));
  }
  // Waits until `path` was called `hits` times in all and its call has ended.
  bool Called(const char* path, int hits) {
    // The hit count alone can be reached before the answer is handled; the hidden overlay shows
    // that the call has ended.
    return WaitFor(
        [&] { return service.Hits(path) == hits && !window->WaitLayout()->isVisible(); });
  }
  // An accepted answer with no rows.
  static constexpr const char* kEmptyList = R"({"response_code":0,"response_data":[]})";
  TScriptedService service;

  void ClickMenuRow(int row) {
    auto* menu = Find<QListWidget>("lbMainMenu");
    // Clicks at the centre of the row in viewport coordinates, so the list's own mouse handling
    // runs.
    QRect r = menu->visualItemRect(menu->item(row));
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, r.center());
  }
  void ClickHeaderButton() {
    QTest::mouseClick(Find<QToolButton>("btnMainAction"), Qt::LeftButton);
  }
  // Opens the menu and chooses a row, as the user does.
  void Choose(int row) {
    ClickHeaderButton();
    ClickMenuRow(row);
  }
  QStringList MenuRows() {
    auto* menu = Find<QListWidget>("lbMainMenu");
    QStringList rows;
    for (int i = 0; i < menu->count(); ++i) rows << menu->item(i)->text();
    return rows;
  }
  // The header button's look: "detailstoolbutton" on a top-level page and "priortoolbutton" in a
  // sub-page.
  QString Look() { return Find<QToolButton>("btnMainAction")->property("styleLookup").toString(); }
  bool MenuShown() { return Find("mvMainMenu")->isVisible(); }
  // The slide cover still moving over a page control, if any.
  QWidget* SlideCover(QStackedWidget* stack) {
    // Direct children only, so the cover of one stack is never mistaken for that of a nested one.
    return stack->findChild<QWidget*>("SlideCover", Qt::FindDirectChildrenOnly);
  }
  TKKMPage* KKM() { return window->tabKKMs(); }
  TOperatorsPage* Operators() { return window->tabOperators(); }
};

TEST_F(MainWindow, StartsOnTheSettingsPageWithInitialValues) {
  EXPECT_EQ(window->windowTitle(), QString("Fiscora: Конфигуратор"));
  EXPECT_EQ(window->size(), QSize(330, 657));
  EXPECT_EQ(window->tcMain()->currentWidget(), window->tabFiscoraSettings());
  EXPECT_EQ(HeaderText(), QString("Настройки кассового ядра"));
  EXPECT_EQ(Look(), "detailstoolbutton");
  EXPECT_FALSE(MenuShown());
  EXPECT_FALSE(window->WaitLayout()->isVisible());
  EXPECT_EQ(KKM()->tcKKM()->currentWidget(), KKM()->tabKKMList());
  EXPECT_EQ(Operators()->tcOperators()->currentWidget(), Operators()->tabOperatorList());
  EXPECT_EQ(KKM()->lbKKMList()->count(), 0);
  EXPECT_EQ(Operators()->lbOperatorList()->count(), 0);

  EXPECT_EQ(Find<QComboBox>("cbHTTPScheme")->currentText(), "http://");
  EXPECT_EQ(Find<QLineEdit>("edFiscoraHost")->text(), "127.0.0.1");
  EXPECT_EQ(Find<QLineEdit>("edFiscoraPort")->text(), "8080");
  auto* pin = Find<QLineEdit>("edAccessPin");
  EXPECT_EQ(pin->text(), "");
  EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
  // Disabled at start because the PIN is empty (see 728).
  EXPECT_FALSE(Find<QPushButton>("btnCheckConnectionToFiscora")->isEnabled());
  EXPECT_EQ(Find<QComboBox>("cbLang")->currentText(), "RU");
  EXPECT_NE(Find<QToolButton>("btnShareLangFile"), nullptr);
}

TEST_F(MainWindow, MenuHasTheSixPageTitlesThenTheClosingRow) {
  EXPECT_EQ(MenuRows(),
            QStringList({"Настройки кассового ядра", "Кассы", "Кассиры", "Оформление чека",
                         "Отчёты", "Журнал вызовов", "Закрыть конфигуратор"}));
  auto* menu = Find<QListWidget>("lbMainMenu");
  EXPECT_FALSE(menu->item(0)->icon().isNull());
  EXPECT_TRUE(menu->item(6)->icon().isNull());
  // Each page row stores the object name of its page.
  EXPECT_EQ(menu->item(1)->data(Qt::UserRole).toString(), "tabKKMs");  // the page's tag
}

TEST_F(MainWindow, MenuRowsOpenPagesAndRefreshOnlyEmptyLists) {
  UseService();
  ClickHeaderButton();
  // x of 0 means the menu has finished sliding in.
  ASSERT_TRUE(WaitFor([&] { return MenuShown() && Find("mvMainMenu")->x() == 0; }));
  EXPECT_EQ(Find("mvMainMenu")->width(), 300);
  ClickMenuRow(1);
  EXPECT_EQ(window->tcMain()->currentWidget(), KKM());
  EXPECT_EQ(HeaderText(), QString("Кассы"));
  ASSERT_TRUE(Called("/GetKKMList", 1));
  EXPECT_TRUE(WaitFor([&] { return !MenuShown(); }));

  // Choosing the page shown already runs its page change again: still empty, so
  // the list is loaded again (a first load that failed can be repeated).
  Choose(1);
  // Entering the shown page again with its list still empty makes a second call.
  ASSERT_TRUE(Called("/GetKKMList", 2));
  // Once the list has rows, entering the page again does not reload it.
  service.Answer("/GetKKMList", 200,
                 R"({"response_code":0,"response_data":[{"ofd_id":7,"local_name":"Касса 1"}]})");
  Choose(1);
  // The third call answers with one row, after which entries no longer reload.
  ASSERT_TRUE(Called("/GetKKMList", 3));
  ASSERT_EQ(KKM()->lbKKMList()->count(), 1);
  Choose(0);
  EXPECT_EQ(HeaderText(), QString("Настройки кассового ядра"));
  Choose(1);
  Choose(1);
  // Two more entries with a row in the list made no call, so the count is still 3.
  EXPECT_EQ(service.Hits("/GetKKMList"), 3);
  Choose(2);
  EXPECT_EQ(HeaderText(), QString("Кассиры"));
  EXPECT_TRUE(Called("/GetOperatorList", 1));
  // Empty answers are not errors and show no message.
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindow, ChoosingTheShownPageReturnsItToItsList) {
  UseService();
  Choose(1);
  ASSERT_TRUE(Called("/GetKKMList", 1));
  // OpenSubPage switches the page's own stack, not the main one.
  window->OpenSubPage(KKM()->tcKKM(), KKM()->tabKKMDetails());
  ASSERT_EQ(HeaderText(), QString("Данные о кассе"));
  // Choosing the page already shown goes back to its list, even from a sub-page.
  Choose(1);
  EXPECT_EQ(KKM()->tcKKM()->currentWidget(), KKM()->tabKKMList());
  EXPECT_EQ(HeaderText(), QString("Кассы"));
}

TEST_F(MainWindow, RegisterSubPagesGoBackWithAReversedSlideThenTheButtonOpensTheMenu) {
  UseService();
  window->tcMain()->setCurrentWidget(KKM());
  ASSERT_TRUE(Called("/GetKKMList", 1));

  window->OpenSubPage(KKM()->tcKKM(), KKM()->tabKKMDetails());
  EXPECT_EQ(KKM()->tcKKM()->currentWidget(), KKM()->tabKKMDetails());
  EXPECT_EQ(HeaderText(), QString("Данные о кассе"));
  EXPECT_EQ(Look(), "priortoolbutton");
  // The cover exists right after the switch while the slide runs; a forward move is not reversed.
  ASSERT_NE(SlideCover(KKM()->tcKKM()), nullptr);
  EXPECT_FALSE(SlideCover(KKM()->tcKKM())->property("reversed").toBool());
  // The register details page loads no OFD list; only the new-register page does (641).
  EXPECT_EQ(service.Hits("/GetOFDList"), 0);

  // In a sub-page the header button goes back instead of opening the menu.
  ClickHeaderButton();
  EXPECT_EQ(KKM()->tcKKM()->currentWidget(), KKM()->tabKKMList());
  EXPECT_EQ(HeaderText(), QString("Кассы"));
  EXPECT_EQ(Look(), "detailstoolbutton");
  ASSERT_NE(SlideCover(KKM()->tcKKM()), nullptr);
  EXPECT_TRUE(SlideCover(KKM()->tcKKM())->property("reversed").toBool());
  EXPECT_FALSE(MenuShown());
  // The cover is removed once the slide ends, allowed up to 2000 ms.
  EXPECT_TRUE(WaitFor([&] { return SlideCover(KKM()->tcKKM()) == nullptr; }, 2000));
  EXPECT_TRUE(KKM()->tabKKMList()->isVisible());

  // Back on the list, the same button opens the menu.
  ClickHeaderButton();
  EXPECT_TRUE(WaitFor([&] { return MenuShown(); }));

  // The new-register sub-page loads the operators of fiscal data.
  window->HideMainMenu();
  // The menu is hidden first, so the header text read next is the page's own.
  window->OpenSubPage(KKM()->tcKKM(), KKM()->tabSelectOFD());
  EXPECT_EQ(HeaderText(), QString("Добавление кассы"));
  EXPECT_TRUE(Called("/GetOFDList", 1));
}

TEST_F(MainWindow, OperatorEditorKeepsTheHeaderAndTheButtonReturnsToTheList) {
  UseService();
  window->tcMain()->setCurrentWidget(Operators());
  ASSERT_TRUE(Called("/GetOperatorList", 1));
  window->OpenSubPage(Operators()->tcOperators(), Operators()->tabOperatorDetails());
  // Unlike the register details, the operator editor keeps the page's title in the header.
  EXPECT_EQ(HeaderText(), QString("Кассиры"));
  EXPECT_EQ(Look(), "priortoolbutton");
  ClickHeaderButton();
  EXPECT_EQ(Operators()->tcOperators()->currentWidget(), Operators()->tabOperatorList());
  EXPECT_EQ(Look(), "detailstoolbutton");
  EXPECT_TRUE(SlideCover(Operators()->tcOperators())->property("reversed").toBool());
  EXPECT_FALSE(MenuShown());
}

TEST_F(MainWindow, TheCallJournalListsTheCallsOfEveryPage) {
  UseService();
  Choose(1);  // the registers page loads its list
  ASSERT_TRUE(Called("/GetKKMList", 1));
  Choose(2);  // the cashiers page too
  ASSERT_TRUE(Called("/GetOperatorList", 1));
  Choose(5);
  EXPECT_EQ(window->tcMain()->currentWidget(), window->tabCallJournal());
  EXPECT_EQ(HeaderText(), "Журнал вызовов");
  QListWidget* list = window->tabCallJournal()->lbJournalList();
  // Both loads are in the journal, the newest first.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "/GetOperatorList");
  EXPECT_EQ(list->item(1)->text(), "/GetKKMList");
  // An entry opens with the back look; the header button brings the list back.
  window->tabCallJournal()->lbJournalListItemClick(list->item(1));
  EXPECT_EQ(HeaderText(), "Вызов");
  EXPECT_EQ(Look(), "priortoolbutton");
  ClickHeaderButton();
  EXPECT_TRUE(WaitFor([&] {
    // Index 0 is the journal list; the wait also covers the end of the back slide.
    return window->tabCallJournal()->tcCallJournal()->currentIndex() == 0 &&
           SlideCover(window->tabCallJournal()->tcCallJournal()) == nullptr;
  }));
  EXPECT_EQ(HeaderText(), "Журнал вызовов");
}

TEST_F(MainWindow, ClickOutsideTheMenuClosesIt) {
  ClickHeaderButton();
  ASSERT_TRUE(WaitFor([&] { return Find("mvMainMenu")->x() == 0; }));
  QWidget* shadow = Find("MenuShadow");
  ASSERT_TRUE(shadow->isVisible());
  // x of 315 lies right of the 300-wide menu, on the shadow.
  QTest::mouseClick(shadow, Qt::LeftButton, {}, QPoint(315, 300));
  EXPECT_TRUE(WaitFor([&] { return !MenuShown() && !shadow->isVisible(); }));
  // Closing the menu this way leaves the current page as it was.
  EXPECT_EQ(window->tcMain()->currentWidget(), window->tabFiscoraSettings());
}

TEST_F(MainWindow, LastMenuRowClosesTheWindowWithoutAQuestion) {
  QSignalSpy closed(window.get(), &TfrmConfigurator::Closed);
  Choose(6);
  // The spy counts Closed signals; exactly one is sent.
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(window->isVisible());
  // No confirmation is shown before closing.
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindow, SchemeSetsThePortAndTheCheckButtonFollowsTheFields) {
  auto* scheme = Find<QComboBox>("cbHTTPScheme");
  auto* port = Find<QLineEdit>("edFiscoraPort");
  auto* pin = Find<QLineEdit>("edAccessPin");
  auto* host = Find<QLineEdit>("edFiscoraHost");
  auto* check = Find<QPushButton>("btnCheckConnectionToFiscora");

  // Scheme row 1 sets the port to 8443; row 0 sets 8080 again and replaces the typed 123.
  scheme->setCurrentIndex(1);
  EXPECT_EQ(port->text(), "8443");
  port->clear();
  // Letters are dropped as typed, so "12ab3" leaves "123".
  QTest::keyClicks(port, "12ab3");  // only digits get in
  EXPECT_EQ(port->text(), "123");
  scheme->setCurrentIndex(0);
  EXPECT_EQ(port->text(), "8080");

  // The PIN takes digits only, so "4x2" gives "42".
  QTest::keyClicks(pin, "4x2");
  EXPECT_EQ(pin->text(), "42");
  // Host, port and PIN all filled, so the check is possible.
  EXPECT_TRUE(check->isEnabled());
  port->setText("000");
  // A port of "000" disables the check, while "99999" enables it.
  EXPECT_FALSE(check->isEnabled());
  port->setText("99999");
  EXPECT_TRUE(check->isEnabled());
  host->setText(" ");
  // A host of one space counts as filled; only an empty host disables the check.
  EXPECT_TRUE(check->isEnabled());
  host->clear();
  EXPECT_FALSE(check->isEnabled());
  host->setText("127.0.0.1");
  pin->clear();
  EXPECT_FALSE(check->isEnabled());
}

TEST_F(MainWindow, SettingsFieldsShowTheirTextsWhole) {
  // A five-digit port with the cursor after it fits the port field's text area
  // (inside border and padding, less the edit's own margin of 2 on each side), so
  // the field does not scroll its first digit away.
  auto* port = Find<QLineEdit>("edFiscoraPort");
  port->setText("18931");
  for (bool focused : {false, true}) {
    if (focused) {
      port->setFocus();
      ASSERT_TRUE(WaitFor([&] { return port->hasFocus(); }));
    }
    QStyleOptionFrame frame;
    frame.initFrom(port);
    // The frame width is set as the edit sets it before it asks the style for its contents.
    frame.lineWidth = port->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, port);
    const QRect text_area = port->style()
                                ->subElementRect(QStyle::SE_LineEditContents, &frame, port)
                                .adjusted(2, 0, -2, 0);
    // The +1 leaves room for the cursor after the last digit.
    EXPECT_GE(text_area.width(), port->fontMetrics().horizontalAdvance("18931") + 1)
        << (focused ? "focused" : "not focused");
  }

  // Each scheme fits the text field of the scheme box, beside its arrow.
  auto* scheme = Find<QComboBox>("cbHTTPScheme");
  for (int i = 0; i < scheme->count(); ++i) {
    scheme->setCurrentIndex(i);
    QStyleOptionComboBox option;
    option.initFrom(scheme);
    // The option is filled as the combo fills it for a framed box that cannot be edited.
    option.editable = false;
    option.frame = true;
    option.currentText = scheme->currentText();
    const QRect field = scheme->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, scheme);
    // The label is drawn 1 in from each side of the field.
    EXPECT_GE(field.width() - 2, scheme->fontMetrics().horizontalAdvance(scheme->currentText()))
        << scheme->currentText().toStdString();
  }
}

TEST_F(MainWindow, FreshWindowForgetsWhatWasTyped) {
  Find<QLineEdit>("edFiscoraHost")->setText("10.0.0.5");
  Find<QLineEdit>("edAccessPin")->setText("1234");
  Find<QComboBox>("cbHTTPScheme")->setCurrentIndex(1);
  // The old window is destroyed before the new one is built, so nothing typed can carry over.
  window.reset();
  window = std::make_unique<TfrmConfigurator>(&messages);
  EXPECT_EQ(Find<QLineEdit>("edFiscoraHost")->text(), "127.0.0.1");
  EXPECT_EQ(Find<QLineEdit>("edFiscoraPort")->text(), "8080");
  EXPECT_EQ(Find<QLineEdit>("edAccessPin")->text(), "");
  EXPECT_EQ(Find<QComboBox>("cbHTTPScheme")->currentIndex(), 0);
}

TEST_F(MainWindow, EveryNamedRuleOfTheStyleSheetHasItsWidget) {
  // The selectors alone: the declarations between braces hold colours like #f1f4f8.
  const QString selectors =
      ui::StyleSheet().remove(QRegularExpression(QStringLiteral("\\{[^}]*\\}")));
  const QRegularExpression named(QStringLiteral("#([A-Za-z_][A-Za-z0-9_]*)"));
  int rules = 0;
  for (const QRegularExpressionMatch& m : named.globalMatch(selectors)) {
    ++rules;
    const QString name = m.captured(1);
    // A name may belong to the window itself or to any descendant.
    EXPECT_TRUE(window->objectName() == name || window->findChild<QWidget*>(name) != nullptr)
        << "no widget named " << name.toStdString();
  }
  // More than ten names must be found, so a sheet that is empty or unparsed fails.
  EXPECT_GT(rules, 10);
}

TEST_F(MainWindow, EveryControlHasAnAccessibleName) {
  // The menu is opened first so its controls are part of the check.
  ClickHeaderButton();  // the side menu's controls too
  const QStringList unnamed = UnnamedControls(window.get());
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

TEST_F(MainWindow, AnotherServiceInTheSettingsShowsItsOwnRegistersAndCashiers) {
  // A second service on its own port stands for another service in the settings.
  TScriptedService other;
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(other.started());
  service.Answer("/GetKKMList", 200,
                 R"({"response_code":0,"response_data":[{"ofd_id":7,"local_name":"Касса А"}]})");
  service.Answer("/GetOperatorList", 200,
                 R"({"response_code":0,"response_data":[{"id":3,"name":"Кассир А",)"
                 R"("email":"a@example.kz","kkm_bindings":[7]}]})");
  other.Answer("/GetKKMList", 200,
               R"({"response_code":0,"response_data":[{"ofd_id":9,"local_name":"Касса Б"}]})");
  other.Answer("/GetOperatorList", 200,
               R"({"response_code":0,"response_data":[{"id":4,"name":"Кассир Б"}]})");
  auto* port = Find<QLineEdit>("edFiscoraPort");
  port->setText(QString::number(service.port()));
  Choose(1);
  ASSERT_TRUE(Called("/GetKKMList", 1));
  ASSERT_EQ(KKM()->lbKKMList()->count(), 1);
  KKM()->lbKKMList()->setCurrentRow(0);
  // The register and the cashier are opened, so the later checks can see that the pages return to
  // their lists.
  KKM()->lbKKMListItemClick(KKM()->lbKKMList()->item(0));
  Choose(2);
  ASSERT_TRUE(Called("/GetOperatorList", 1));
  Operators()->lbOperatorList()->setCurrentRow(0);
  Operators()->lbOperatorListItemClick(Operators()->lbOperatorList()->item(0));

  Choose(0);
  port->setText(QString::number(other.port()));
  // Changing the port clears both lists at once, before either page is entered.
  EXPECT_EQ(KKM()->lbKKMList()->count(), 0);
  EXPECT_EQ(Operators()->lbOperatorList()->count(), 0);
  Choose(1);
  ASSERT_TRUE(WaitFor(
      [&] { return other.Hits("/GetKKMList") == 1 && !window->WaitLayout()->isVisible(); }));
  ASSERT_EQ(KKM()->lbKKMList()->count(), 1);
  EXPECT_EQ(KKM()->lbKKMList()->item(0)->text(), "Касса Б");
  EXPECT_EQ(KKM()->tcKKM()->currentWidget(), KKM()->tabKKMList());
  Choose(2);
  ASSERT_TRUE(WaitFor(
      [&] { return other.Hits("/GetOperatorList") == 1 && !window->WaitLayout()->isVisible(); }));
  ASSERT_EQ(Operators()->lbOperatorList()->count(), 1);
  EXPECT_EQ(Operators()->lbOperatorList()->item(0)->text(), "Кассир Б");
  EXPECT_EQ(Operators()->tcOperators()->currentWidget(), Operators()->tabOperatorList());
  // After the port change, no call went to the first service.
  EXPECT_EQ(service.Hits("/GetKKMList"), 1);  // nothing more went to the first service
  // Leaving the cashier page saved nothing to the new service.
  EXPECT_EQ(other.Hits("/SaveOperator"), 0);

  // Another PIN may see other registers: the lists are loaded again as well.
  Choose(0);
  // Changing the PIN clears the lists the same way the port does.
  Find<QLineEdit>("edAccessPin")->setText("4321");
  EXPECT_EQ(KKM()->lbKKMList()->count(), 0);
  EXPECT_EQ(Operators()->lbOperatorList()->count(), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindow, AShownRegisterFillsTheRegisterIdOfTheTicketAndReportPages) {
  // One call fills the register id on both the ticket page and the report page.
  window->RegisterShown("200017");
  EXPECT_EQ(window->tabTicket()->edTicketKkmOfdId()->text(), "200017");
  EXPECT_EQ(window->tabReports()->edReportKkmOfdId()->text(), "200017");
}

TEST_F(MainWindow, ALanguageChangeReachesTheHeaderTheMenuAndEveryPage) {
  UseService();
  Choose(1);
  ASSERT_TRUE(Called("/GetKKMList", 1));
  window->OpenSubPage(KKM()->tcKKM(), KKM()->tabKKMDetails());
  // The pairs apply only after AnnounceLanguageChange at 874; texts with no pair, such as most
  // menu rows, stay Russian.
  ApplyLanguagePairs({{"Fiscora: Конфигуратор", "Fiscora: Конфигуратор (KZ)"},
                      {"Данные о кассе", "Касса деректері"},
                      {"Кассы", "Кассалар"},
                      {"Закрыть конфигуратор", "Конфигураторды жабу"},
                      {"Проверить соединение", "Қосылуды тексеру"},
                      {"Язык:", "Тіл:"},
                      {"Назад", "Артқа"},
                      {"ID кассы:", "Касса ID:"}});
  AnnounceLanguageChange();
  EXPECT_EQ(window->windowTitle(), "Fiscora: Конфигуратор (KZ)");
  EXPECT_EQ(HeaderText(), "Касса деректері");
  // In the sub-page the header button's accessible name is its back text, translated too.
  EXPECT_EQ(Find<QToolButton>("btnMainAction")->accessibleName(), "Артқа");
  EXPECT_EQ(MenuRows(),
            QStringList({"Настройки кассового ядра", "Кассалар", "Кассиры", "Оформление чека",
                         "Отчёты", "Журнал вызовов", "Конфигураторды жабу"}));
  EXPECT_EQ(Find<QPushButton>("btnCheckConnectionToFiscora")->text(), "Қосылуды тексеру");
  EXPECT_EQ(Find<QLabel>("lblLang")->text(), "Тіл:");
  EXPECT_EQ(window->tabTicket()->edTicketKkmOfdId()->accessibleName(), "Касса ID:");

  RemoveLanguagePairs();
  // Removing the pairs takes effect only with a new announcement.
  AnnounceLanguageChange();
  EXPECT_EQ(HeaderText(), "Данные о кассе");
  EXPECT_EQ(Find<QPushButton>("btnCheckConnectionToFiscora")->text(), "Проверить соединение");
  EXPECT_EQ(MenuRows()[1], "Кассы");
}

// In the whole window, as on a desktop: Tab passes from the list to its current
// row's delete button and on to the payments; Delete on that button asks as the
// row does; the last position gone, the focus stays on the ticket page.
TEST_F(MainWindow, TheTicketsPositionsAreReachedAndDeletedByKeyboardInTheWindow) {
  window->activateWindow();
  // Keyboard events reach widgets only once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
  Choose(3);
  ASSERT_TRUE(WaitFor([&] { return !MenuShown(); }));
  TTicketPage* ticket = window->tabTicket();
  // Two positions, each priced 100 with a quantity of 1.
  for (const char* name : {"Pepsi 1 л", "Батон, шт"}) {
    Find<QLineEdit>("edItemName")->setText(QString::fromUtf8(name));
    Find<QLineEdit>("edPrice")->setText("100");
    Find<QLineEdit>("edQuantity")->setText("1");
    QTest::mouseClick(Find<QPushButton>("btnAddItem"), Qt::LeftButton);
  }
  QListWidget* list = ticket->lbItems();
  ASSERT_EQ(list->count(), 2);
  // Row 1 is current, so its delete button is the first Tab stop.
  list->setCurrentRow(1);

  QStringList walk;
  // Three Tab steps from the list: the current row's delete button, then the cash payment
  // controls.
  for (QWidget* w : TabWalk(list, 3)) walk << (w != nullptr ? w->objectName() : "(none)");
  EXPECT_EQ(walk, QStringList({"btnDeleteItem", "cbCash", "edCash"}));

  list->setFocus(Qt::TabFocusReason);
  QTest::keyClick(list, Qt::Key_Tab);
  QWidget* focused = QApplication::focusWidget();
  // Tab from the list lands on the delete button of row 1.
  ASSERT_EQ(focused, ticket->DeleteButtonOf(1));
  QTest::keyClick(focused, Qt::Key_Delete);
  ASSERT_EQ(messages.shown.size(), 1u);
  // The question names the position that was asked about.
  EXPECT_EQ(messages.shown[0].text, "Удалить позицию?\r\n\r\nБатон, шт");
  ASSERT_EQ(list->count(), 1);
  // After the delete, the focus goes back to the list.
  EXPECT_EQ(QApplication::focusWidget(), list);

  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(list->count(), 0);
  // Lets pending focus changes settle before the focused widget is read.
  QApplication::processEvents();
  focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  // With no rows left, the focus stays on a visible control of the ticket page.
  EXPECT_TRUE(ticket->isAncestorOf(focused)) << focused->objectName().toStdString();
  EXPECT_TRUE(focused->isVisible()) << focused->objectName().toStdString();
}

}  // namespace
}  // namespace fiscora::testing
