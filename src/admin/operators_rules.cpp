/*
 * Decides for the cashiers page, without widgets, what a list row and the editor show for an
 * operator, reads the service's list and save answers, and builds the save and delete bodies.
 * OperatorToSave turns the editor's input into an operator and copies onto it the owner, e-mail
 * and register bindings of the matching list record, which the editor does not show.
 */
#include "admin/operators_rules.h"

#include <charconv>

#include "api/readings.h"
#include "lang/translate.h"
#include "model/json_mapping.h"

namespace fiscora {

namespace {

// Parses the whole text as a base-10 int32 and gives 0 for anything else: "12" gives 12, "-5"
// gives -5, "12a" gives 0 because the parse stops before the end, and a value past the int32 range
// gives 0 through the error code.
int32_t SignedOrZero(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value, 10);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return 0;
  return value;
}

}  // namespace

TOperatorRow OperatorRowOf(const TKKMOperator& op) {
  // For an operator with id 7 the detail reads "Код: 7".
  return {op.name, "Код: " + std::to_string(op.id)};
}

std::vector<TKKMOperator> ReadOperatorList(const Json& response_data) {
  if (!response_data.is_array())
    throw json::ConversionError(
        std::string("\"response_data\" of /GetOperatorList is not a list but ") +
        response_data.type_name());
  std::vector<TKKMOperator> operators;
  operators.reserve(response_data.size());
  // Each element goes through FromJson, which throws for an element that is not an operator
  // object.
  for (const Json& item : response_data) operators.push_back(json::FromJson<TKKMOperator>(item));
  return operators;
}

TKKMOperator NewOperator() {
  TKKMOperator op;
  op.name = "Кассир";
  op.role = TKKMOperatorRole::lrCashier;
  return op;
}

TOperatorRow NewOperatorRow() {
  // The detail is left empty because there is no id yet.
  return {NewOperator().name, {}};
}

TOperatorEditorView OperatorEditorViewOf(const TKKMOperator& op) {
  // The role's ordinal is its index in kOperatorRoleItems: ordinal 3 gives the item "Кассир", and
  // ordinal 4 or more gives -1.
  const int role = static_cast<int>(op.role);
  return TOperatorEditorView{std::to_string(op.id), op.name, op.access_pin,
                             role < static_cast<int>(kOperatorRoleItems.size()) ? role : -1};
}

TKKMOperator OperatorToSave(const TOperatorEditorInput& input,
                            const std::vector<const TKKMOperator*>& rows, int selected_row) {
  TKKMOperator op;
  // A code that does not parse becomes 0, the same code an operator never saved has.
  op.id = SignedOrZero(input.code);
  op.name = input.name;
  op.access_pin = input.pin;
  // Both -1 (no choice) and 0 (the empty item) give lrUnknown; 1 to 3 are cast to the role with
  // that ordinal.
  op.role = input.role_index > 0 ? static_cast<TKKMOperatorRole>(input.role_index)
                                 : TKKMOperatorRole::lrUnknown;

  const TKKMOperator* stored = nullptr;
  const auto holds_op = [&](std::size_t row) {
    if (row >= rows.size() || rows[row] == nullptr || rows[row]->id != op.id) return false;
    stored = rows[row];
    return true;
  };
  // The selected row is checked first; if its record has another id, the loop below goes on to the
  // other rows.
  bool found = selected_row >= 0 && holds_op(static_cast<std::size_t>(selected_row));
  // Operators the service has not stored yet all have code 0: only the selected
  // row can stand for one of them.
  for (std::size_t row = 0; !found && op.id != 0 && row < rows.size(); ++row) found = holds_op(row);
  // When no row matches, the owner, e-mail and bindings keep their default values.
  if (stored) {
    op.owner_id = stored->owner_id;
    op.email = stored->email;
    op.kkm_bindings = stored->kkm_bindings;
  }
  return op;
}

Json OperatorSaveRequest(const TKKMOperator& op, const std::string& pin) {
  Json body = json::ToJson(op);
  // The body is the operator's JSON with the "pin" key set on it.
  json::SetKey(body, "pin", pin);
  return body;
}

Json OperatorDeleteRequest(const TKKMOperator& op, const std::string& pin) {
  // The delete body has the same shape as the save body.
  return OperatorSaveRequest(op, pin);
}

TKKMOperator ReadSavedOperator(const Json& response_data) {
  if (!response_data.is_object())
    throw json::ConversionError(
        std::string("\"response_data\" of /SaveOperator is not an operator but ") +
        response_data.type_name());
  return json::FromJson<TKKMOperator>(response_data);
}

std::string DeleteOperatorQuestion(const TKKMOperator& op) {
  return FormatText(TranslateText(kDeleteOperatorQuestion), {op.name});
}

}  // namespace fiscora
