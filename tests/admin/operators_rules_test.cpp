/*
 * Checks the cashier (operator) rules without widgets: the list row texts, a new operator's
 * defaults, reading the list, the role as an item index, the request bodies, reading the saved
 * operator, and the delete question. The main case is OperatorToSave, which merges the editor's
 * four fields with what the editor does not show, taken from the operator the list holds. Stored
 * fills every one of those hidden fields, so the merge cases can tell which operator they came
 * from.
 */
#include "admin/operators_rules.h"

#include <gtest/gtest.h>

#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora {
namespace {

// An operator of the service, with what the editor does not show.
TKKMOperator Stored(int32_t id, const char* name) {
  TKKMOperator op;
  op.id = id;
  op.name = name;
  op.access_pin = "1111";
  op.role = TKKMOperatorRole::lrCashier;
  op.owner_id = 9;
  op.email = "aigerim@example.kz";
  op.kkm_bindings = {1, 2};
  return op;
}

TEST(OperatorRow, ShowsTheNameAndCode) {
  const TOperatorRow row = OperatorRowOf(Stored(2, "Айгерим"));
  EXPECT_EQ(row.text, "Айгерим");
  EXPECT_EQ(row.detail, "Код: 2");

  const TOperatorRow added = NewOperatorRow();
  EXPECT_EQ(added.text, "Кассир");
  EXPECT_EQ(added.detail, "");
  const TKKMOperator op = NewOperator();
  EXPECT_EQ(op.id, 0);
  EXPECT_EQ(op.name, "Кассир");
  EXPECT_EQ(op.access_pin, "");
  EXPECT_EQ(op.role, TKKMOperatorRole::lrCashier);
  EXPECT_EQ(op.owner_id, 0);
  EXPECT_TRUE(op.kkm_bindings.empty());
}

TEST(OperatorList, ReadsEveryOperatorOrRefusesAnAnswerThatIsNoList) {
  const auto list = ReadOperatorList(
      json::parse(R"([{"id": 1, "name": "Администратор", "role": 1}, {"id": 2}])"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].role, TKKMOperatorRole::lrAdministrator);
  EXPECT_EQ(list[1].id, 2);
  for (const char* wrong : {R"("invalid_access_code")", "{}", R"([{"id": "1"}])"})
    EXPECT_THROW(ReadOperatorList(json::parse(wrong)), json::ConversionError) << wrong;
}

TEST(OperatorEditor, ShowsTheRowsOperatorAndItsRoleByOrdinal) {
  TKKMOperator op = Stored(2, "Айгерим");
  const TOperatorEditorView view = OperatorEditorViewOf(op);
  EXPECT_EQ(view.code, "2");
  EXPECT_EQ(view.name, "Айгерим");
  EXPECT_EQ(view.pin, "1111");
  EXPECT_EQ(view.role_index, 3);
  EXPECT_EQ(kOperatorRoleItems[3], std::string("Кассир"));

  op.role = TKKMOperatorRole::lrUnknown;
  // An unknown role selects the empty item at index 0; a role number that has no item at all gives
  // -1.
  EXPECT_EQ(OperatorEditorViewOf(op).role_index, 0);  // the empty item
  EXPECT_EQ(OperatorEditorViewOf(json::FromText<TKKMOperator>(R"({"id":4,"role":9})")).role_index,
            -1);  // no item
}

TEST(OperatorSave, KeepsWhatTheEditorDoesNotShowFromTheOperatorTheListHolds) {
  const TKKMOperator aigerim = Stored(2, "Айгерим");
  TKKMOperator erlan = Stored(3, "Ерлан");
  erlan.owner_id = 7;
  erlan.email = "erlan@example.kz";
  erlan.kkm_bindings = {3};
  TKKMOperator added = NewOperator();
  added.kkm_bindings = {5};  // cannot come from the page, but must not leak to another
  const std::vector<const TKKMOperator*> rows = {&erlan, &aigerim, &added, nullptr};

  struct Case {
    const char* what;
    const char* code;
    int selected;
    int32_t id;
    int32_t owner_id;
    const char* email;
    std::vector<uint32_t> bindings;
  };
  // The hidden fields come from the listed operator whose id equals the typed code, whatever row
  // is selected: with code "3" and Aigerim's row selected, Erlan's fields are used. An added
  // operator is matched only through its selected row, so after a reload code "0" finds nothing. A
  // code that no listed operator has, or a row holding no operator, gets empty defaults.
  const Case cases[] = {
      {"the selected row holds the operator", "2", 1, 2, 9, "aigerim@example.kz", {1, 2}},
      {"nothing selected after the list was reloaded", "2", -1, 2, 9, "aigerim@example.kz", {1, 2}},
      {"the selected row holds another operator", "3", 1, 3, 7, "erlan@example.kz", {3}},
      {"an operator the list no longer holds", "8", -1, 8, 0, "", {}},
      {"an added operator", "0", 2, 0, 0, "", {5}},
      {"an added operator after a reload", "0", -1, 0, 0, "", {}},
      {"a row without an operator", "", 3, 0, 0, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case uses role item 2, which is expected to map to the senior cashier role.
    const TKKMOperator sent = OperatorToSave({c.code, "Новое имя", "5555", 2}, rows, c.selected);
    EXPECT_EQ(sent.id, c.id);
    EXPECT_EQ(sent.name, "Новое имя");
    EXPECT_EQ(sent.access_pin, "5555");
    EXPECT_EQ(sent.role, TKKMOperatorRole::lrSeniorCashier);
    EXPECT_EQ(sent.owner_id, c.owner_id);
    EXPECT_EQ(sent.email, c.email);
    EXPECT_EQ(sent.kkm_bindings, c.bindings);
  }
}

TEST(OperatorSave, TheRoleIsTheItemIndexAndNoItemIsTheUnknownRole) {
  const std::pair<int, TKKMOperatorRole> cases[] = {{0, TKKMOperatorRole::lrUnknown},
                                                    {1, TKKMOperatorRole::lrAdministrator},
                                                    {3, TKKMOperatorRole::lrCashier},
                                                    {-1, TKKMOperatorRole::lrUnknown}};
  for (const auto& [index, role] : cases)
    EXPECT_EQ(OperatorToSave({"0", "x", "", index}, {}, -1).role, role) << index;
  // A code that does not convert is sent as id 0.
  EXPECT_EQ(OperatorToSave({"x1", "x", "", 1}, {}, -1).id, 0);  // a code that does not convert
}

TEST(OperatorCalls, BodiesAnswersAndTheQuestion) {
  const TKKMOperator op = Stored(2, "Айгерим");
  const Json save = OperatorSaveRequest(op, "1234");
  EXPECT_EQ(
      json::write(save),
      R"({"id":2,"name":"\u0410\u0439\u0433\u0435\u0440\u0438\u043c","access_pin":"1111",)"
      R"("role":3,"owner_id":9,"email":"aigerim@example.kz","kkm_bindings":[1,2],"pin":"1234"})");
  // A delete sends the row's operator as it stands, whatever the editor shows.
  const Json del = OperatorDeleteRequest(op, "1234");
  EXPECT_EQ(json::write(del), json::write(save));

  EXPECT_EQ(ReadSavedOperator(json::parse(R"({"id": 4, "name": "Новый"})")).id, 4);
  // Only an operator object is accepted; a refusal string, null or an array throws.
  for (const char* wrong : {R"("operator_save_error")", "null", "[]"})
    EXPECT_THROW(ReadSavedOperator(json::parse(wrong)), json::ConversionError) << wrong;

  EXPECT_EQ(DeleteOperatorQuestion(op), "Удалить выбранного оператора (Айгерим)?");
}

}  // namespace
}  // namespace fiscora
