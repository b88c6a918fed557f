/*
 * Builds the cashiers admin page as two sub-pages in a stack: a searchable operator list with add,
 * refresh and delete buttons, and an editor grid with a save button. Each list row is a
 * TOperatorListItem carrying its TKKMOperator, and clicking a row copies that record into the
 * editor and opens the editor sub-page. Refresh, save and delete each send a service call carrying
 * the host's access PIN and act only on success; a save and a confirmed delete both end in a
 * reload of the list. The editor grid's enabled state marks whether a cashier is shown, and save
 * checks it before reading any field. Widget texts are set only in RetranslateUi, which the
 * constructor calls after both builders have created the widgets.
 */
#include "admin/operators_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "admin/admin_controls.h"
#include "lang/translate.h"
#include "widgets/appearance.h"
#include "widgets/digits_edit.h"
#include "widgets/qt_text.h"
#include "widgets/search_list.h"
#include "widgets/ui_text.h"

namespace fiscora {

using namespace admin_controls;

namespace {

// A row of lbOperatorList: it holds the operator it shows for as long as it exists.
class TOperatorListItem : public QListWidgetItem {
 public:
  // A distinct item type lets OperatorOf tell operator rows from any other QListWidgetItem before
  // it downcasts; values from UserType up are the ones Qt leaves for custom items.
  static constexpr int kType = QListWidgetItem::UserType + 2;
  // The item is made without a list (null parent) so that AddRow can insert it with addItem, after
  // which the list owns it and the record inside it.
  explicit TOperatorListItem(TKKMOperator op)
      : QListWidgetItem(nullptr, kType), Operator(std::move(op)) {}
  TKKMOperator Operator;
};

// A cell of the editor grid: a caption over its field.
QLabel* AddCell(QGridLayout* grid, int row, int column, const char* caption_name, QWidget* field) {
  // Each cell gets its own vertical layout so the caption stays stacked over its field while the
  // grid aligns the columns; the grid takes ownership of the layout in addLayout.
  auto* cell = new QVBoxLayout;
  cell->setSpacing(4);
  QLabel* caption = AddCaptioned(cell, caption_name, field);
  grid->addLayout(cell, row, column);
  return caption;
}

}  // namespace

TOperatorsPage::TOperatorsPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabOperators", "Кассиры", parent) {
  tcOperators_ = AddSubPages("tcOperators");
  tabOperatorList_ = AddSubPage("tabOperatorList", "Список операторов");
  tabOperatorDetails_ = AddSubPage("tabOperatorDetails", "Данные оператора");
  // The page starts on the list; the editor sub-page is reached only through a row click or the
  // add button.
  tcOperators_->setCurrentWidget(tabOperatorList_);

  // Both builders must run before RetranslateUi, which sets texts on every widget they create and
  // would otherwise dereference null members.
  BuildList();
  BuildDetails();
  RetranslateUi();
}

void TOperatorsPage::BuildList() {
  auto* layout = new QVBoxLayout(tabOperatorList_);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(10);
  gbOperatorList = Group("gbOperatorList", tabOperatorList_);
  auto* group = Column(gbOperatorList);
  operator_search_ = new TSearchList("lbOperatorList", false, gbOperatorList);
  // Rows are added to the search list's own list widget, so its search box filters them.
  lbOperatorList_ = operator_search_->List();
  group->addWidget(operator_search_);
  layout->addWidget(gbOperatorList, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  const QColor on_accent(Qt::white);
  btnAddOperator = ListButton("btnAddOperator", ui::AddIcon(on_accent), tabOperatorList_);
  btnRefreshOperatorList =
      ListButton("btnRefreshOperatorList", ui::RefreshIcon(on_accent), tabOperatorList_);
  btnDeleteOperator = ListButton("btnDeleteOperator", ui::DeleteIcon(on_accent), tabOperatorList_);
  for (QPushButton* b : {btnAddOperator, btnRefreshOperatorList, btnDeleteOperator})
    buttons->addWidget(b, 1);
  layout->addLayout(buttons);

  // Connected after the search list's own filter: a row the search hides is no
  // longer selected, so Delete never names a cashier the user cannot see.
  connect(operator_search_->SearchBox(), &QLineEdit::textChanged, this,
          [this] { DropHiddenSelection(lbOperatorList_); });
  // Both a click and an activation (Enter, or a double-click where the platform uses it) open the
  // row in the editor.
  connect(lbOperatorList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { lbOperatorListItemClick(item); });
  connect(lbOperatorList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { lbOperatorListItemClick(item); });
  connect(btnAddOperator, &QPushButton::clicked, this, [this] { btnAddOperatorClick(); });
  connect(btnRefreshOperatorList, &QPushButton::clicked, this,
          [this] { btnRefreshOperatorListClick(); });
  connect(btnDeleteOperator, &QPushButton::clicked, this, [this] { btnDeleteOperatorClick(); });
}

void TOperatorsPage::BuildDetails() {
  auto* layout = new QVBoxLayout(tabOperatorDetails_);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(14);
  gbOperatorDetails = Group("gbOperatorDetails", tabOperatorDetails_);
  auto* group = Column(gbOperatorDetails);
  grdOperatorEditor = new QWidget(gbOperatorDetails);
  grdOperatorEditor->setObjectName(QStringLiteral("grdOperatorEditor"));
  auto* grid = new QGridLayout(grdOperatorEditor);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);

  edOperatorName = new QLineEdit(grdOperatorEditor);
  edOperatorName->setObjectName(QStringLiteral("edOperatorName"));
  edOperatorPin = new TDigitsEdit("edOperatorPin", grdOperatorEditor);
  // The PIN is masked, and the input hints ask for digits only and for no prediction or storing of
  // the text.
  edOperatorPin->setEchoMode(QLineEdit::Password);
  edOperatorPin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                     Qt::ImhNoPredictiveText);
  cbOperatorRole = new QComboBox(grdOperatorEditor);
  cbOperatorRole->setObjectName(QStringLiteral("cbOperatorRole"));
  // The items are added with empty text only so that their count matches kOperatorRoleItems;
  // RetranslateUi fills them by index, so an item's index stays the role's ordinal.
  for (std::size_t i = 0; i < kOperatorRoleItems.size(); ++i) cbOperatorRole->addItem(QString());
  edOperatorCode = new QLineEdit(grdOperatorEditor);
  edOperatorCode->setObjectName(QStringLiteral("edOperatorCode"));
  // The code is the service's id: it is filled from the row's record and parsed back on save,
  // never typed.
  edOperatorCode->setReadOnly(true);
  lblOperatorName = AddCell(grid, 0, 0, "lblOperatorName", edOperatorName);
  lblOperatorPin = AddCell(grid, 0, 1, "lblOperatorPin", edOperatorPin);
  lblOperatorRole = AddCell(grid, 1, 0, "lblOperatorRole", cbOperatorRole);
  lblOperatorCode = AddCell(grid, 1, 1, "lblOperatorCode", edOperatorCode);
  // Names are longer than PINs and codes.
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  group->addWidget(grdOperatorEditor);
  layout->addWidget(gbOperatorDetails);

  btnSaveOperator = new QPushButton(tabOperatorDetails_);
  btnSaveOperator->setObjectName(QStringLiteral("btnSaveOperator"));
  btnSaveOperator->setCursor(Qt::PointingHandCursor);
  layout->addWidget(btnSaveOperator);
  layout->addStretch(1);

  // The editor stays disabled until a row is shown; btnSaveOperatorClick returns at once while it
  // is disabled.
  grdOperatorEditor->setEnabled(false);
  connect(btnSaveOperator, &QPushButton::clicked, this, [this] { btnSaveOperatorClick(); });
}

void TOperatorsPage::RetranslateUi() {
  gbOperatorList->setTitle(UiText("Список операторов"));
  // The list is named for accessibility by its group title, so it follows the language too.
  lbOperatorList_->setAccessibleName(gbOperatorList->title());
  operator_search_->RetranslateUi();
  NameIconButton(btnAddOperator, UiText("Добавить кассира"));
  NameIconButton(btnRefreshOperatorList, UiText("Обновить список"));
  NameIconButton(btnDeleteOperator, UiText("Удалить кассира"));

  gbOperatorDetails->setTitle(UiText("Данные оператора"));
  SetCaption(lblOperatorName, edOperatorName, UiText("Наименование:"));
  SetCaption(lblOperatorPin, edOperatorPin, UiText("ПИН-код:"));
  SetCaption(lblOperatorRole, cbOperatorRole, UiText("Роль оператора:"));
  SetCaption(lblOperatorCode, edOperatorCode, UiText("Код оператора:"));
  // Item i takes the translation of kOperatorRoleItems[i]; index 0 has an empty source text.
  for (std::size_t i = 0; i < kOperatorRoleItems.size(); ++i)
    cbOperatorRole->setItemText(int(i), UiText(kOperatorRoleItems[i]));
  btnSaveOperator->setText(UiText("Сохранить"));
  btnSaveOperator->setAccessibleName(btnSaveOperator->text());
}

void TOperatorsPage::PageEntered() {
  // The refresh handler is passed as the callback that loads the list.
  ReturnToList(lbOperatorList_, [this] { btnRefreshOperatorListClick(); });
}

void TOperatorsPage::ForgetService() {
  // Clearing deletes the row items and with them the only copies of the previous service's
  // operators.
  lbOperatorList_->clear();
  ClearRowSelection(lbOperatorList_);
  for (QLineEdit* edit : {edOperatorCode, edOperatorName, edOperatorPin}) edit->clear();
  // Index -1 leaves the role choice with no item chosen.
  cbOperatorRole->setCurrentIndex(-1);
  grdOperatorEditor->setEnabled(false);  // no cashier is shown
  tcOperators_->setCurrentWidget(tabOperatorList_);
  // The header button look is changed only while this page is the one shown.
  if (Host().IsCurrentPage(this)) Host().SetHeaderButtonLook(THeaderButtonLook::Menu);
}

// ---- rows ------------------------------------------------------------------------

const TKKMOperator* TOperatorsPage::OperatorOf(const QListWidgetItem* item) {
  // The type check guards the static_cast below: a null item or a plain QListWidgetItem yields
  // null.
  if (item == nullptr || item->type() != TOperatorListItem::kType) return nullptr;
  // The pointer goes into the row item; it stays valid only as long as that row exists, and a list
  // clear or refresh ends it.
  return &static_cast<const TOperatorListItem*>(item)->Operator;
}

QListWidgetItem* TOperatorsPage::SelectedOperatorRow() const {
  return SelectedRow(lbOperatorList_);
}

void TOperatorsPage::SetRow(QListWidgetItem* item, const TKKMOperator& op,
                            const TOperatorRow& row) {
  // The texts are updated for any item, but the held record is replaced only when the item is an
  // operator row.
  TSearchList::SetRow(item, Q(row.text), Q(row.detail));
  if (item->type() == TOperatorListItem::kType)
    static_cast<TOperatorListItem*>(item)->Operator = op;
}

QListWidgetItem* TOperatorsPage::AddRow(const TKKMOperator& op, const TOperatorRow& row) {
  // Rows added here are always operator rows, so OperatorOf can read each of them back.
  auto* item = new TOperatorListItem(op);
  TSearchList::SetRow(item, Q(row.text), Q(row.detail));
  lbOperatorList_->addItem(item);
  return item;
}

// ---- handlers ----------------------------------------------------------------------

void TOperatorsPage::btnRefreshOperatorListClick() {
  // The list request carries only the access PIN.
  Json request = Json::object();
  request["pin"] = Host().AccessPin();
  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome& outcome) {
    const std::vector<TKKMOperator> operators =
        ReadOperatorList(outcome.envelope.envelope.data_json);
    // The list is cleared only on success, so a failed call leaves the old rows in place; clearing
    // also drops the selection.
    lbOperatorList_->clear();
    for (const TKKMOperator& op : operators) AddRow(op, OperatorRowOf(op));
    // The filter is applied again so that the current search text also covers the rows just added.
    operator_search_->ApplyFilter();
  };
  StartServiceCall(Host(), endpoints::GetOperatorList, std::move(request), std::move(reactions));
}

void TOperatorsPage::lbOperatorListItemClick(QListWidgetItem* item) {
  const TKKMOperator* op = OperatorOf(item);
  // A null or non-operator row leaves the editor unchanged.
  if (op == nullptr) return;
  const TOperatorEditorView view = OperatorEditorViewOf(*op);
  SetField(edOperatorCode, view.code);
  SetField(edOperatorName, view.name);
  SetField(edOperatorPin, view.pin);
  // A role_index of -1, given for a role the choice does not list, shows no role.
  cbOperatorRole->setCurrentIndex(view.role_index);
  grdOperatorEditor->setEnabled(true);
  // The editor opens only after its fields are filled and it is enabled.
  OpenSubPage(tabOperatorDetails_);
}

void TOperatorsPage::btnAddOperatorClick() {
  // The new row exists only on this page, with code 0, until it is saved; a refresh before then
  // drops it.
  QListWidgetItem* item = AddRow(NewOperator(), NewOperatorRow());
  operator_search_->ApplyFilter();
  RevealRow(operator_search_, item);  // the search must not hide the cashier added
  // Selecting the new row makes it the one OperatorToSave checks first, which is the only way a
  // code-0 operator is matched.
  lbOperatorList_->setCurrentItem(item);
  lbOperatorListItemClick(item);
}

void TOperatorsPage::btnSaveOperatorClick() {
  // No cashier shown (the service was changed since): nothing to save.
  if (!grdOperatorEditor->isEnabled()) return;
  // The role is the combo's current index, -1 when none is chosen.
  TOperatorEditorInput input{S(edOperatorCode->text()), S(edOperatorName->text()),
                             S(edOperatorPin->text()), cbOperatorRole->currentIndex()};
  std::vector<const TKKMOperator*> rows;
  rows.reserve(static_cast<size_t>(lbOperatorList_->count()));
  // Each index of rows matches the list's row index, with null for a non-operator row, so
  // selected_row points into it.
  for (int i = 0; i < lbOperatorList_->count(); ++i)
    rows.push_back(OperatorOf(lbOperatorList_->item(i)));
  QListWidgetItem* selected = SelectedOperatorRow();
  // With no selection, -1 is passed and only a non-zero code can match any row; for a new cashier
  // selected at row 3 with code 0, row 3 is the match and no other row is searched.
  const TKKMOperator op =
      OperatorToSave(input, rows, selected != nullptr ? lbOperatorList_->row(selected) : -1);

  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome& outcome) {
    // ReadSavedOperator throws if the answer is not an operator object, so the row and code are
    // then left unchanged.
    const TKKMOperator saved = ReadSavedOperator(outcome.envelope.envelope.data_json);
    // The list may have been reloaded meanwhile: then there is no row to update.
    if (QListWidgetItem* row = SelectedOperatorRow()) SetRow(row, saved, OperatorRowOf(saved));
    // The code field shows the id from the service's answer.
    edOperatorCode->setText(QString::number(saved.id));
    Host().Messages().ShowMessage(TranslateText(kOperatorSavedText));
  };
  // The list is reloaded through the after reaction.
  reactions.after = [this] { btnRefreshOperatorListClick(); };
  StartServiceCall(Host(), endpoints::SaveOperator, OperatorSaveRequest(op, Host().AccessPin()),
                   std::move(reactions));
}

void TOperatorsPage::btnDeleteOperatorClick() {
  // Delete acts only on the selected row's operator; with no selection or a non-operator row it
  // does nothing.
  const TKKMOperator* op = OperatorOf(SelectedOperatorRow());
  if (op == nullptr) return;
  // The request is built from the row's record before asking and is captured by value, so list
  // changes while the question is open do not change what is sent.
  Json request = OperatorDeleteRequest(*op, Host().AccessPin());
  Host().Messages().ShowConfirmation(
      DeleteOperatorQuestion(*op), [this, request = std::move(request)](bool yes) {
        // Declining sends nothing.
        if (!yes) return;
        TCallReactions reactions;
        reactions.on_success = [this](const TCallOutcome&) {
          // The list is reloaded from the callback of the information dialog, after the deletion
          // is reported.
          Host().Messages().ShowInformation(TranslateText(kOperatorDeletedText),
                                            [this] { btnRefreshOperatorListClick(); });
        };
        StartServiceCall(Host(), endpoints::DeleteOperator, request, std::move(reactions));
      });
}

}  // namespace fiscora
