#pragma once

// Decisions of the cashiers page "Кассиры", without widgets: what a list row and
// the operator editor show, what a save and a delete send, what the answers of
// the service's operator calls give.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_types.h"

namespace fiscora {

// Texts of the page's dialogs (source forms; shown through the text lookup).
inline constexpr const char* kOperatorSavedText = "Операция выполнена успешно.";
inline constexpr const char* kOperatorDeletedText = "Оператор удален.";
inline constexpr const char* kDeleteOperatorQuestion = "Удалить выбранного оператора (%s)?";

// The role choice: the item index is the role's ordinal.
inline constexpr std::array<const char*, 4> kOperatorRoleItems = {"", "Администратор",
                                                                  "Старший кассир", "Кассир"};

// What a row of the operator list shows. The row holds its operator as a record,
// the page's only copy of it.
struct TOperatorRow {
  std::string text;    // the name
  std::string detail;  // "Код: " and the id; empty for an operator added on the page
};
TOperatorRow OperatorRowOf(const TKKMOperator& op);

// The operators of a "/GetOperatorList" answer, in order. Throws
// json::ConversionError when "response_data" is not an array of operator objects.
std::vector<TKKMOperator> ReadOperatorList(const Json& response_data);

// An operator added on the page: "Кассир" with no PIN, nothing sent yet.
TKKMOperator NewOperator();
// Its row: "Кассир" without a code.
TOperatorRow NewOperatorRow();

// What the editor shows for a row's operator.
struct TOperatorEditorView {
  std::string code;
  std::string name;
  std::string pin;
  int role_index = 0;  // -1 for a role the choice does not list
};
TOperatorEditorView OperatorEditorViewOf(const TKKMOperator& op);

// What the user typed and chose in the editor.
struct TOperatorEditorInput {
  std::string code;
  std::string name;
  std::string pin;
  int role_index = -1;  // -1: no role chosen
};

// The operator a save sends. The owner, e-mail and register bindings are not
// shown in the editor: they are taken from the operator the list holds under the
// editor's code (the selected row's first, then any other row's, as after a save
// the list is reloaded without a selection), so saving never drops them. An
// operator added on the page (code 0) has none of them. `rows` holds each row's
// operator, null for a row without one.
TKKMOperator OperatorToSave(const TOperatorEditorInput& input,
                            const std::vector<const TKKMOperator*>& rows, int selected_row);

// Body of "/SaveOperator": the operator with "pin" added.
Json OperatorSaveRequest(const TKKMOperator& op, const std::string& pin);
// Body of "/DeleteOperator": the row's operator as the row holds it, with "pin".
Json OperatorDeleteRequest(const TKKMOperator& op, const std::string& pin);

// The stored operator of a "/SaveOperator" answer. Throws json::ConversionError
// when "response_data" is not an operator object.
TKKMOperator ReadSavedOperator(const Json& response_data);

// The question before a delete, with the operator's name.
std::string DeleteOperatorQuestion(const TKKMOperator& op);

}  // namespace fiscora
