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
#include "widgets/search_list.h"
#include "widgets/ui_text.h"

namespace fiscora {

using namespace admin_controls;

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string S(const QString& text) {
  return text.toStdString();
}

// A cell of the editor grid: a caption over its field.
QLabel* AddCell(QGridLayout* grid, int row, int column, const char* caption_name, QWidget* field) {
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
  tcOperators_->setCurrentWidget(tabOperatorList_);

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
  edOperatorPin->setEchoMode(QLineEdit::Password);
  edOperatorPin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                     Qt::ImhNoPredictiveText);
  cbOperatorRole = new QComboBox(grdOperatorEditor);
  cbOperatorRole->setObjectName(QStringLiteral("cbOperatorRole"));
  for (std::size_t i = 0; i < kOperatorRoleItems.size(); ++i) cbOperatorRole->addItem(QString());
  edOperatorCode = new QLineEdit(grdOperatorEditor);
  edOperatorCode->setObjectName(QStringLiteral("edOperatorCode"));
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

  grdOperatorEditor->setEnabled(false);
  connect(btnSaveOperator, &QPushButton::clicked, this, [this] { btnSaveOperatorClick(); });
}

void TOperatorsPage::RetranslateUi() {
  gbOperatorList->setTitle(UiText("Список операторов"));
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
  for (std::size_t i = 0; i < kOperatorRoleItems.size(); ++i)
    cbOperatorRole->setItemText(int(i), UiText(kOperatorRoleItems[i]));
  btnSaveOperator->setText(UiText("Сохранить"));
  btnSaveOperator->setAccessibleName(btnSaveOperator->text());
}

void TOperatorsPage::PageEntered() {
  ReturnToList(lbOperatorList_, [this] { btnRefreshOperatorListClick(); });
}

// ---- rows ------------------------------------------------------------------------

std::string TOperatorsPage::TagOf(const QListWidgetItem* item) {
  return item == nullptr ? std::string() : S(item->data(Qt::UserRole).toString());
}

QListWidgetItem* TOperatorsPage::SelectedOperatorRow() const {
  return SelectedRow(lbOperatorList_);
}

void TOperatorsPage::SetRow(QListWidgetItem* item, const TOperatorRow& row) {
  TSearchList::SetRow(item, Q(row.text), Q(row.detail));
  item->setData(Qt::UserRole, Q(row.tag));
}

QListWidgetItem* TOperatorsPage::AddRow(const TOperatorRow& row) {
  auto* item = new QListWidgetItem;
  SetRow(item, row);
  lbOperatorList_->addItem(item);
  return item;
}

// ---- handlers ----------------------------------------------------------------------

void TOperatorsPage::btnRefreshOperatorListClick() {
  Json request = Json::object();
  request["pin"] = Host().AccessPin();
  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome& outcome) {
    const std::vector<TKKMOperator> operators =
        ReadOperatorList(outcome.envelope.envelope.data_json);
    lbOperatorList_->clear();
    for (const TKKMOperator& op : operators) AddRow(OperatorRowOf(op));
    operator_search_->ApplyFilter();
  };
  StartServiceCall(Host(), endpoints::GetOperatorList, std::move(request), std::move(reactions));
}

void TOperatorsPage::lbOperatorListItemClick(QListWidgetItem* item) {
  const std::optional<TOperatorEditorView> view = OperatorEditorViewOf(TagOf(item));
  if (!view) return;
  SetField(edOperatorCode, view->code);
  SetField(edOperatorName, view->name);
  SetField(edOperatorPin, view->pin);
  cbOperatorRole->setCurrentIndex(view->role_index);
  grdOperatorEditor->setEnabled(true);
  OpenSubPage(tabOperatorDetails_);
}

void TOperatorsPage::btnAddOperatorClick() {
  QListWidgetItem* item = AddRow(NewOperatorRow());
  operator_search_->ApplyFilter();
  lbOperatorList_->setCurrentItem(item);
  lbOperatorListItemClick(item);
}

void TOperatorsPage::btnSaveOperatorClick() {
  TOperatorEditorInput input{S(edOperatorCode->text()), S(edOperatorName->text()),
                             S(edOperatorPin->text()), cbOperatorRole->currentIndex()};
  std::vector<std::string> tags;
  for (int i = 0; i < lbOperatorList_->count(); ++i)
    tags.push_back(TagOf(lbOperatorList_->item(i)));
  QListWidgetItem* selected = SelectedOperatorRow();
  const TKKMOperator op =
      OperatorToSave(input, tags, selected != nullptr ? lbOperatorList_->row(selected) : -1);

  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome& outcome) {
    const TKKMOperator saved = ReadSavedOperator(outcome.envelope.envelope.data_json);
    // The list may have been reloaded meanwhile: then there is no row to update.
    if (QListWidgetItem* row = SelectedOperatorRow()) SetRow(row, OperatorRowOf(saved));
    edOperatorCode->setText(QString::number(saved.id));
    Host().Messages().ShowMessage(TranslateText(kOperatorSavedText));
  };
  reactions.after = [this] { btnRefreshOperatorListClick(); };
  StartServiceCall(Host(), endpoints::SaveOperator, OperatorSaveRequest(op, Host().AccessPin()),
                   std::move(reactions));
}

void TOperatorsPage::btnDeleteOperatorClick() {
  const std::string tag = TagOf(SelectedOperatorRow());
  if (tag.empty()) return;
  const TKKMOperator op = json::FromText<TKKMOperator>(tag);
  Json request = OperatorDeleteRequest(tag, Host().AccessPin());
  Host().Messages().ShowConfirmation(
      DeleteOperatorQuestion(op), [this, request = std::move(request)](bool yes) {
        if (!yes) return;
        TCallReactions reactions;
        reactions.on_success = [this](const TCallOutcome&) {
          Host().Messages().ShowInformation(TranslateText(kOperatorDeletedText),
                                            [this] { btnRefreshOperatorListClick(); });
        };
        StartServiceCall(Host(), endpoints::DeleteOperator, request, std::move(reactions));
      });
}

}  // namespace fiscora
