/*
 * Drives the cashier (operator) page through its own widgets, against a simulated admin service
 * (sim) or against scripted answers, and checks the list rows, the editor sub-page, the host's
 * messages and what the service ends up holding. The fixture helpers read each row as "text |
 * detail", move between the list and editor sub-pages as the header's back button would, and read
 * an operator straight from the simulated service, bypassing the page. Tests call Settle after
 * each action that sends a request and assert that it succeeds before checking results. The cases
 * cover adding, saving, editing and deleting, a search that hides the selection, a change of
 * service, keeping fields the editor does not show, failed calls, and a save whose selection goes
 * away.
 */
#include "admin/operators_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <functional>

#include "model/json_mapping.h"
#include "model/json_text.h"
#include "page_fixture.h"
#include "support/same_record.h"
#include "widgets/search_list.h"

namespace fiscora::testing {
namespace {

class OperatorsPage : public AdminPageTest<TOperatorsPage> {
 protected:
  QListWidget* List() { return page->lbOperatorList(); }
  QString Text(const char* name) { return Find<QLineEdit>(name)->text(); }
  void Type(const char* name, const QString& text) { Find<QLineEdit>(name)->setText(text); }
  // Joins each row's text and detail so a whole list compares as one list of strings.
  QStringList Rows() {
    QStringList rows;
    for (int i = 0; i < List()->count(); ++i)
      rows << List()->item(i)->text() + " | " + TSearchList::Detail(List()->item(i));
    return rows;
  }
  // What the header's back button does: the list sub-page again.
  void Back() { page->tcOperators()->setCurrentWidget(page->tabOperatorList()); }
  // The editor again, with the cashier it still holds.
  void Editor() { page->tcOperators()->setCurrentWidget(page->tabOperatorDetails()); }
  // Clicks a row of the list, back on the list first as the user would be.
  void Open(int row) {
    Back();
    ClickRow(List(), List()->item(row));
  }
  // Asks the service for its operator list directly rather than going through the page. When no
  // operator has the id, it returns a null Json, which the tests check with is_object() to confirm
  // a delete.
  Json SimOperator(int id) {
    const sim::test::Reply list = sim.Admin("/GetOperatorList");
    for (const Json& op : list.data())
      if (op.value("id", 0) == id) return op;
    return Json();
  }
};

TEST_F(OperatorsPage, ACashierIsAddedSavedEditedAndDeleted) {
  page->PageEntered();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Rows(), QStringList({"Администратор | Код: 1", "Айгерим Садыкова | Код: 2",
                                 "Ерлан Жумабаев | Код: 3"}));
  // Right after loading, no row is selected.
  EXPECT_EQ(page->SelectedOperatorRow(), nullptr);

  Open(2);
  // Clicking a row opens the editor sub-page with that row's cashier and switches the header
  // button to the back look.
  EXPECT_EQ(page->tcOperators()->currentWidget(), page->tabOperatorDetails());
  EXPECT_EQ(host.looks.back(), THeaderButtonLook::Back);
  EXPECT_TRUE(host.header_titles.empty());  // the header keeps "Кассиры"
  EXPECT_TRUE(Find<QWidget>("grdOperatorEditor")->isEnabled());
  EXPECT_EQ(Text("edOperatorCode"), "3");
  EXPECT_EQ(Text("edOperatorName"), "Ерлан Жумабаев");
  EXPECT_EQ(Text("edOperatorPin"), "2222");
  EXPECT_EQ(Find<QComboBox>("cbOperatorRole")->currentText(), "Старший кассир");

  Back();
  Press("btnAddOperator");
  ASSERT_EQ(List()->count(), 4);
  // Adding appends a "Кассир" row with an empty detail and selects it. The editor shows code 0 and
  // role index 3, the "Кассир" item.
  EXPECT_EQ(Rows().back(), "Кассир | ");
  EXPECT_EQ(page->SelectedOperatorRow(), List()->item(3));
  EXPECT_EQ(Text("edOperatorCode"), "0");
  EXPECT_EQ(Text("edOperatorName"), "Кассир");
  EXPECT_EQ(Text("edOperatorPin"), "");
  EXPECT_EQ(Find<QComboBox>("cbOperatorRole")->currentIndex(), 3);
  EXPECT_FALSE(host.wait_shown);  // nothing is sent before a save

  Type("edOperatorName", "Гульнара");
  Type("edOperatorPin", "5555");
  Press("btnSaveOperator");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Операция выполнена успешно."});
  // The editor picks up the new id from the service's answer and stays open.
  EXPECT_EQ(Text("edOperatorCode"), "4");  // the id the service gave
  EXPECT_EQ(Rows().back(), "Гульнара | Код: 4");
  EXPECT_EQ(page->tcOperators()->currentWidget(), page->tabOperatorDetails());
  EXPECT_EQ(SimOperator(4).value("access_pin", ""), "5555");

  // Edited again from the editor, after the list was reloaded without a selection.
  Find<QComboBox>("cbOperatorRole")->setCurrentIndex(1);
  Press("btnSaveOperator");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Операция выполнена успешно."});
  // Role index 1 is stored by the service as role 1.
  EXPECT_EQ(SimOperator(4).value("role", 0), 1);
  EXPECT_EQ(List()->count(), 4);

  Open(3);
  Back();
  // When the confirmation is refused, the question is shown and nothing is sent.
  host.confirm = false;
  Press("btnDeleteOperator");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Удалить выбранного оператора (Гульнара)?"});
  EXPECT_FALSE(host.wait_shown);
  host.confirm = true;
  Press("btnDeleteOperator");
  ASSERT_TRUE(Settle());
  // Each press asks again, so the question shows up a second time before the result.
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Удалить выбранного оператора (Гульнара)?",
                                                      "Оператор удален."}));
  EXPECT_EQ(List()->count(), 3);
  EXPECT_FALSE(SimOperator(4).is_object());
  ExpectIconButtonsNamed();
}

TEST_F(OperatorsPage, ASearchThatHidesTheSelectedCashierLeavesNothingToDelete) {
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(1);  // "Айгерим Садыкова"
  Back();
  QLineEdit* search = page->OperatorSearchList()->SearchBox();
  search->setText("Ерлан");
  // A row hidden by the search counts as not selected, so the delete that follows has nothing to
  // act on.
  EXPECT_EQ(page->SelectedOperatorRow(), nullptr);
  Press("btnDeleteOperator");  // "Да" is the default answer: nothing may be asked
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_FALSE(host.wait_shown);
  EXPECT_TRUE(SimOperator(2).is_object());

  // A cashier added while the search hides it is shown, and it is the one selected.
  search->setText("Садыкова");
  // The search is cleared so the new row is shown, and the new row is the one selected.
  Press("btnAddOperator");
  EXPECT_EQ(search->text(), "");
  ASSERT_NE(page->SelectedOperatorRow(), nullptr);
  EXPECT_EQ(page->SelectedOperatorRow()->text(), "Кассир");
  EXPECT_FALSE(page->SelectedOperatorRow()->isHidden());
}

TEST_F(OperatorsPage, ChangingTheServiceForgetsItsCashiersAndNothingOfThemIsSentToTheNext) {
  Json aigerim = SimOperator(2);
  aigerim["kkm_bindings"] = {1, 2};
  // The bindings are stored in the first service before the page loads, so the test can check that
  // they never reach the second one.
  ASSERT_EQ(sim.Admin("/SaveOperator", aigerim).code(), 0);
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(1);
  ASSERT_EQ(Text("edOperatorCode"), "2");

  UseScripted();  // the settings now name another service
  scripted.Answer("/GetOperatorList", 200,
                  R"({"response_code":0,"response_data":[{"id":7,"name":"Кассир Б","role":3}]})");
  // A save answer is ready, so any save sent from the old editor would be counted by the Hits
  // check below.
  scripted.Answer("/SaveOperator", 200, R"({"response_code":0,"response_data":{"id":2}})");
  // Forgetting the service empties the list, drops the selection, returns to the list sub-page,
  // disables the editor and clears its fields.
  page->ForgetService();
  EXPECT_EQ(List()->count(), 0);
  EXPECT_EQ(page->SelectedOperatorRow(), nullptr);
  EXPECT_EQ(page->tcOperators()->currentWidget(), page->tabOperatorList());
  EXPECT_FALSE(Find<QWidget>("grdOperatorEditor")->isEnabled());
  for (const char* field : {"edOperatorCode", "edOperatorName", "edOperatorPin"})
    EXPECT_EQ(Text(field), "") << field;
  Editor();
  Press("btnSaveOperator");  // the old cashier's editor cannot be saved any more
  EXPECT_FALSE(host.wait_shown);
  EXPECT_EQ(scripted.Hits("/SaveOperator"), 0);

  page->PageEntered();  // the next entry loads the new service's cashiers
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Rows(), QStringList{"Кассир Б | Код: 7"});
  Open(0);
  Press("btnSaveOperator");
  ASSERT_TRUE(Settle());
  // The body sent for the new service's cashier has the defaults for every field it lacks and the
  // pin last, and none of the first service's bindings.
  EXPECT_EQ(json::parse(scripted.LastBody("/SaveOperator")),
            json::parse(R"({"id":7,"name":"Кассир Б","access_pin":"","role":3,"owner_id":0,)"
                        R"("email":"","kkm_bindings":[],"pin":"1234"})"));
}

TEST_F(OperatorsPage, SavingACashierKeepsTheEmailOwnerAndBindingsTheServiceHolds) {
  Json aigerim = SimOperator(2);
  // The bindings and owner are set only in the service; the email is already there. None of the
  // three is shown in the editor.
  aigerim["kkm_bindings"] = {1, 2};
  aigerim["owner_id"] = 17;
  ASSERT_EQ(sim.Admin("/SaveOperator", aigerim).code(), 0);
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(1);
  Type("edOperatorName", "Айгерим С.");
  Press("btnSaveOperator");
  ASSERT_TRUE(Settle());
  // Saved twice: the second time the reloaded list has no row selected.
  Type("edOperatorPin", "1212");
  Press("btnSaveOperator");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Операция выполнена успешно.",
                                                      "Операция выполнена успешно."}));
  const Json stored = SimOperator(2);
  EXPECT_EQ(stored.value("name", ""), "Айгерим С.");
  EXPECT_EQ(stored.value("access_pin", ""), "1212");
  EXPECT_EQ(stored.value("email", ""), "aigerim@aruzhan-market.kz");
  EXPECT_EQ(stored.value("owner_id", 0), 17);
  // Both saves kept the email, owner and bindings, even the second one, made after the reload left
  // no row selected.
  EXPECT_EQ(stored["kkm_bindings"], Json({1, 2}));
}

TEST_F(OperatorsPage, FailedCallsShowTheirTextAndKeepTheList) {
  const std::string list =
      R"({"response_code":0,"response_data":[{"id":1,"name":"Админ","role":1},{"id":2,"name":"Кассир 2","role":3}]})";
  scripted.Answer("/GetOperatorList", 200, list);
  UseScripted();
  page->PageEntered();
  ASSERT_TRUE(Settle());
  Open(1);
  const QStringList rows = Rows();
  ASSERT_EQ(rows.size(), 2);

  const std::string refused = R"({"response_code":5,"response_data":"invalid_access_code"})";
  struct Case {
    TAnswered call;
    std::vector<std::string> messages;
    int list_calls;  // refreshes that follow
  };
  const auto refresh = [&] {
    Back();
    Press("btnRefreshOperatorList");
  };
  const auto save = [&] {
    Editor();
    Press("btnSaveOperator");
  };
  const auto remove = [&] {
    Back();
    Press("btnDeleteOperator");
  };
  const std::string question = "Удалить выбранного оператора (Кассир 2)?";
  // list_calls counts the operator-list requests the scripted service received, so "nobody
  // listening" cases count 0. A failed list or save call that is not a 200 shows the answer's
  // reason, or the status and its reason phrase when the body is empty. A 200 with a refusal code
  // shows the code and the text. Every failed delete uses the code and text form, even a 403 or no
  // connection, and no refresh follows a delete.
  const Case cases[] = {
      {{"list, nobody listening", refresh, "/GetOperatorList", TFrom::Nobody, 0, ""},
       {"Ошибка соединения"},
       0},
      {{"list, 403", refresh, "/GetOperatorList", TFrom::Scripted, 403, refused},
       {"invalid_access_code"},
       1},
      {{"list, 404 without a reason", refresh, "/GetOperatorList", TFrom::Scripted, 404, ""},
       {"Ошибка [404] \r\nNot Found"},
       1},
      // A failed save still reloads the list (which fails the same way here).
      {{"save, nobody listening", save, "/SaveOperator", TFrom::Nobody, 0, ""},
       {"Ошибка соединения.", "Ошибка соединения"},
       0},
      {{"save, 403", save, "/SaveOperator", TFrom::Scripted, 403,
        R"({"response_code":11,"response_data":"access_code_incorrect"})"},
       {"access_code_incorrect"},
       1},
      // A 200 that carries a refusal shows the service's code and reason, and the
      // row keeps the operator it had.
      {{"list, 200 with a refusal code", refresh, "/GetOperatorList", TFrom::Scripted, 200,
        refused},
       {"Код ответа: 5\r\nТекст ответа: invalid_access_code"},
       1},
      {{"save, 200 with a refusal code", save, "/SaveOperator", TFrom::Scripted, 200,
        R"({"response_code":13,"response_data":"operator_save_error"})"},
       {"Код ответа: 13\r\nТекст ответа: operator_save_error"},
       1},
      {{"delete, 200 with code 16", remove, "/DeleteOperator", TFrom::Scripted, 200,
        R"({"response_code":16,"response_data":"operator_delete_error"})"},
       {question, "Код ответа: 16\r\nТекст ответа: operator_delete_error"},
       0},
      {{"delete, 403", remove, "/DeleteOperator", TFrom::Scripted, 403, refused},
       {question, "Код ответа: 5\r\nТекст ответа: invalid_access_code"},
       0},
      {{"delete, nobody listening", remove, "/DeleteOperator", TFrom::Nobody, 0, ""},
       {question, "Код ответа: 0\r\nТекст ответа: "},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.what);
    // A successful list answer is set again before each case, so a case's failure can come only
    // from the call it scripts.
    scripted.Answer("/GetOperatorList", 200, list);
    const int list_calls = scripted.Hits("/GetOperatorList");
    EXPECT_EQ(RunAnswered(c.call), c.messages);
    EXPECT_EQ(scripted.Hits("/GetOperatorList") - list_calls, c.list_calls);
    EXPECT_EQ(Rows(), rows);
    // Selects the second row again, because a refresh may leave the list with no selection.
    List()->setCurrentRow(1);
  }
}

TEST_F(OperatorsPage, ASaveUpdatesTheSelectedRowOnlyWhileOneIsSelected) {
  scripted.Answer("/GetOperatorList", 200,
                  R"({"response_code":0,"response_data":[{"id":2,"name":"Кассир 2","role":3}]})");
  UseScripted();
  page->PageEntered();
  ASSERT_TRUE(Settle());
  // The answer to a save; the refresh after it fails, so the rows stay as the save left them.
  scripted.Answer("/SaveOperator", 200,
                  R"({"response_code":0,"response_data":{"id":2,"name":"Переименован","role":3}})");
  // The save succeeds, but the refresh after it is refused, so the list keeps the rows the save
  // wrote.
  scripted.Answer("/GetOperatorList", 403, R"({"response_code":5,"response_data":"refused"})");

  Open(0);
  Press("btnSaveOperator");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Операция выполнена успешно.", "refused"}));
  EXPECT_EQ(Rows(), QStringList{"Переименован | Код: 2"});
  const TKKMOperator* held = TOperatorsPage::OperatorOf(List()->item(0));
  ASSERT_NE(held, nullptr);
  // The operator the row holds is replaced by the one in the answer, with defaults for the fields
  // the answer leaves out.
  EXPECT_EQ(RecordDifference(
                *held, TKKMOperator{2, "Переименован", "", TKKMOperatorRole::lrCashier, 0, "", {}}),
            "");

  scripted.Answer("/SaveOperator", 200,
                  R"({"response_code":0,"response_data":{"id":5,"name":"Другой","role":3}})");
  Press("btnSaveOperator");
  // With the selection cleared before the answer comes, no row is updated, but the editor still
  // shows the new id.
  List()->clearSelection();  // before the answer arrives
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Операция выполнена успешно.", "refused"}));
  EXPECT_EQ(Rows(), QStringList{"Переименован | Код: 2"});
  EXPECT_EQ(Text("edOperatorCode"), "5");
}

}  // namespace
}  // namespace fiscora::testing
