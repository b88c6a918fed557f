/*
 * Builds the ticket page's widgets inside a vertical scroll area in three blocks: the ticket's
 * header card, the item-entry group and the totals group with its payments, followed by the ticket
 * buttons. The constructor's order matters: BuildControls creates every widget and records each
 * caption's and accessible name's source text in captions_ and names_; RetranslateUi then turns
 * those records into visible text; ConnectHandlers wires the signals last. One event filter serves
 * three jobs: it keeps the scan button at the right edge of the marking-code edit, passes the
 * wheel from an unfocused combo to the page's scroll bar, and recomputes the totals on a left
 * click of certain captions. The editing handlers shape typed numbers, keep the item sum in step
 * with price and quantity, and tie each payment box to its amount.
 */
#include "ticket/ticket_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "ticket/position_list.h"
#include "ticket/ticket_widgets.h"
#include "widgets/digits_edit.h"
#include "widgets/qt_text.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {

// Minimum width of column 0 in every grid made by field_grid; the item-type grid uses 12 less, and
// the additional-data grid sets it to 0.
constexpr int kCaptionWidth = 118;  // the caption column of the field rows

// The page's own look, on top of the app's style sheet.
const char* const kPageStyle = R"(
#TicketHeaderCard {
  background: white; border: 1px solid #e2e7ee; border-radius: 12px;
}
#lblTotalSum, #lblChangeSum { font-weight: bold; }
#lblSumToPay { font-weight: bold; font-size: 20px; color: #1f6fd1; }
#lblSumToPayCaption { font-weight: bold; font-size: 17px; }
#lbItems { background: #f7f9fc; border: 1px solid #e2e7ee; border-radius: 8px; }
#lbItems::item { border-bottom: 1px solid #e2e7ee; }
#lbItems::item:selected { background: #e3eefc; }
#ItemRowDetail { color: #5b6877; }
QPushButton#btnDeleteItem {
  background: transparent; color: #d93b3b; border: none; border-radius: 16px;
  min-height: 0; padding: 0; font-size: 17px; font-weight: bold;
}
QPushButton#btnDeleteItem:hover { background: #fde8e8; }
QPushButton#btnDeleteItem:pressed { background: #f8caca; }
#btnScanBarcode { background: transparent; border: none; border-radius: 14px; }
#btnScanBarcode:hover { background: #e3eefc; }
QPushButton#btnClearTicket { background: #d93b3b; }
QPushButton#btnClearTicket:hover { background: #e55252; }
QPushButton#btnClearTicket:pressed { background: #b52f2f; }
QPushButton#btnPrintCopy { background: #2e9d57; }
QPushButton#btnPrintCopy:hover { background: #37b064; }
QPushButton#btnPrintCopy:pressed { background: #247f46; }
)";

// An edit for amounts: digits, a point or a comma (which becomes a point).
QLineEdit* AmountEdit(const char* name, QWidget* parent) {
  // The validator only limits the characters, so text such as "1.2.3" or ",," passes it; shaping
  // the text into a number is left to CorrectNumber in the change handlers.
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edit));
  // Asks an on-screen keyboard for a number layout; it does not restrict what is typed.
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return edit;
}

// The object name matters beyond styling: RetranslateUi finds captions by it and ScrollForKeyboard
// chooses the block to scroll to by it.
QLineEdit* TextEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QComboBox* Combo(const char* name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  // Shares the row with others on a narrow screen: the choice is elided, not the row.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // With the policy above, the combo asks for room for only 6 characters and elides longer
  // choices.
  combo->setMinimumContentsLength(6);
  return combo;
}

QPushButton* Button(const char* name, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The scan button's picture: a barcode.
QIcon BarcodeIcon() {
  // Drawn at 48×48 and shown at 22×22 (the scan button's icon size), so the bars stay sharp when
  // scaled down.
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x6f, 0xd1));
  // Even entries are bars and odd entries are gaps, in units of 2 px with 1 px after each; the
  // first bar covers x 6–11, the gap moves x from 13 to 16, and the next bar starts there.
  const int bars[] = {3, 1, 2, 1, 1, 3, 1, 2, 2, 1, 3, 1};
  int x = 6;
  for (int i = 0; i < int(sizeof bars / sizeof bars[0]); ++i) {
    if (i % 2 == 0) p.drawRect(QRect(x, 10, bars[i] * 2, 28));
    x += bars[i] * 2 + 1;
  }
  return QIcon(pm);
}

}  // namespace

// Sets up the page and hosts it under the tab name shown.
TTicketPage::TTicketPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabTicket", "Оформление чека", parent) {
  setStyleSheet(QString::fromUtf8(kPageStyle));
  // Confirmations go through the host's message service; answered receives the user's choice.
  confirm_ = [this](const std::string& text, std::function<void(bool)> answered) {
    Host().Messages().ShowConfirmation(text, std::move(answered));
  };
  // RetranslateUi dereferences the widgets and the caption records made here, so BuildControls
  // must run first.
  BuildControls();
  RetranslateUi();
  ConnectHandlers();
}

TTicketPage::~TTicketPage() {
  // Closing the window takes the focus from the item name while the page is
  // already being torn down; the editingFinished that follows must not reach it.
  edItemName_->disconnect(this);
}

// The label stays empty until RetranslateUi sets its text from the recorded source; the pair keeps
// the untranslated text so the page can be translated again.
QLabel* TTicketPage::AddCaption(const char* name, const char* text) {
  auto* label = new QLabel(this);
  label->setObjectName(QString::fromLatin1(name));
  captions_.emplace_back(label, text);
  return label;
}

// Only records the pair; RetranslateUi applies it as the accessible name.
void TTicketPage::Name(QWidget* control, const char* caption) {
  names_.emplace_back(control, caption);
}

void TTicketPage::BuildControls() {
  vsbTicket_ = new QScrollArea(this);
  vsbTicket_->setObjectName(QStringLiteral("vsbTicket"));
  // The content follows the viewport's width, and with the horizontal bar off, every row has to
  // fit that width.
  vsbTicket_->setWidgetResizable(true);
  vsbTicket_->setFrameShape(QFrame::NoFrame);
  vsbTicket_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A page taller than the window shows that more lies below; the scroll box
  // itself is no stop of the keyboard (its fields are).
  vsbTicket_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  vsbTicket_->setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget(vsbTicket_);
  content->setObjectName(QStringLiteral("TicketContent"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(20, 4, 20, 12);
  layout->setSpacing(12);

  // A caption on the left, its field on the right.
  const auto field_row = [this](QGridLayout* grid, const char* caption_name, const char* caption,
                                QWidget* field) {
    QLabel* label = AddCaption(caption_name, caption);
    label->setWordWrap(true);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    Name(field, caption);
  };
  // Column 1 takes all the spare width, so the fields stretch while the captions keep at least the
  // minimum width.
  const auto field_grid = [](QWidget* parent) {
    auto* grid = new QGridLayout(parent);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, kCaptionWidth);
    grid->setColumnStretch(1, 1);
    return grid;
  };

  // The ticket's own data.
  auto* card = new QFrame(content);
  card->setObjectName(QStringLiteral("TicketHeaderCard"));
  auto* head = field_grid(card);
  head->setContentsMargins(12, 12, 12, 12);
  // Password echo together with the sensitive-data and no-prediction hints keeps the PIN hidden
  // and out of keyboard suggestions.
  edTicketPin_ = new TDigitsEdit("edTicketPin", card);
  edTicketPin_->setEchoMode(QLineEdit::Password);
  edTicketPin_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                    Qt::ImhNoPredictiveText);
  field_row(head, "lblTicketPin", "PIN-код кассира:", edTicketPin_);
  edTicketKkmOfdId_ = new TRegisterIdEdit("edTicketKkmOfdId", card);
  field_row(head, "lblTicketKkmOfdId", "ID кассы:", edTicketKkmOfdId_);
  cbOperationType_ = Combo("cbOperationType", card);
  // The items follow the source array's order, and RetranslateUi relies on the same order to
  // translate them by index.
  for (const char* item : kOperationTypeItems) cbOperationType_->addItem(QString::fromUtf8(item));
  cbOperationType_->setCurrentIndex(kDefaultOperationType);
  // The longest choice ("Сатып алуды қайтару" in Kazakh) needs the card's width:
  // the choice stands under its caption.
  {
    QLabel* label = AddCaption("lblOperationType", "Тип операции:");
    const int row = head->rowCount();
    head->addWidget(label, row, 0, 1, 2);
    head->addWidget(cbOperationType_, row + 1, 0, 1, 2);
    Name(cbOperationType_, "Тип операции:");
  }
  edSectionCode_ = TextEdit("edSectionCode", card);
  field_row(head, "lblSectionCode", "Номер отдела:", edSectionCode_);

  cbMarkup_ = Combo("cbMarkup", card);
  for (const char* item : kMarkupItems) cbMarkup_->addItem(QString::fromUtf8(item));
  cbMarkup_->setCurrentIndex(kDefaultMarkup);
  edMarkup_ = AmountEdit("edMarkup", card);
  cbDiscount_ = Combo("cbDiscount", card);
  for (const char* item : kDiscountItems) cbDiscount_->addItem(QString::fromUtf8(item));
  cbDiscount_->setCurrentIndex(kDefaultDiscount);
  edDiscount_ = AmountEdit("edDiscount", card);
  // Each combo and its amount share one line (3:2 of the width) with no caption label, so both get
  // the same accessible name.
  for (auto [combo, edit, name] : {std::tuple{cbMarkup_, edMarkup_, "Наценка на весь чек"},
                                   std::tuple{cbDiscount_, edDiscount_, "Скидка на весь чек"}}) {
    // The combo's choice is the caption of its amount, and the longer of the two.
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(combo, 3);
    line->addWidget(edit, 2);
    head->addLayout(line, head->rowCount(), 0, 1, 2);
    Name(combo, name);
    Name(edit, name);
  }
  cbTaxationType_ = Combo("cbTaxationType", card);
  for (const char* item : kTaxationItems) cbTaxationType_->addItem(QString::fromUtf8(item));
  cbTaxationType_->setCurrentIndex(0);
  // Spans both columns with no caption; its accessible name is its only label.
  head->addWidget(cbTaxationType_, head->rowCount(), 0, 1, 2);
  Name(cbTaxationType_, "Налог на весь чек");
  layout->addWidget(card);

  // Adding positions.
  gbAddItem_ = new QGroupBox(content);
  // ScrollForKeyboard compares scroll targets with this same name to pick this group.
  gbAddItem_->setObjectName(QString::fromLatin1(kItemEntryGroupName.data()));
  auto* entry = new QVBoxLayout(gbAddItem_);
  entry->setContentsMargins(0, 0, 0, 0);  // the group's own padding is enough
  entry->setSpacing(8);
  auto* type_grid = new QGridLayout;
  type_grid->setHorizontalSpacing(8);
  type_grid->setColumnMinimumWidth(0, kCaptionWidth - 12);
  type_grid->setColumnStretch(1, 1);
  cbItemType_ = Combo("cbItemType", gbAddItem_);
  for (const char* item : kItemTypeItems) cbItemType_->addItem(QString::fromUtf8(item));
  field_row(type_grid, "lblItemType", "Тип позиции:", cbItemType_);
  entry->addLayout(type_grid);

  entry->addWidget(AddCaption("lblItemName", "Наименование позиции:"));
  edItemName_ = TextEdit("edItemName", gbAddItem_);
  Name(edItemName_, "Наименование позиции:");
  QStringList suggestions;
  for (std::string_view name : kItemNameSuggestions)
    suggestions << QString::fromUtf8(name.data(), qsizetype(name.size()));
  itemNameCompleter_ = new QCompleter(suggestions, edItemName_);
  itemNameCompleter_->setCaseSensitivity(Qt::CaseInsensitive);
  // Matching anywhere in a suggestion, ignoring case: typing "мол" offers every suggestion that
  // contains it.
  itemNameCompleter_->setFilterMode(Qt::MatchContains);
  itemNameCompleter_->setCompletionMode(QCompleter::PopupCompletion);
  edItemName_->setCompleter(itemNameCompleter_);
  new TClickThroughPopup(itemNameCompleter_->popup());
  entry->addWidget(edItemName_);

  auto* figures = new QGridLayout;
  figures->setHorizontalSpacing(8);
  figures->setVerticalSpacing(4);
  edPrice_ = AmountEdit("edPrice", gbAddItem_);
  edQuantity_ = AmountEdit("edQuantity", gbAddItem_);
  edSum_ = AmountEdit("edSum", gbAddItem_);
  // Filled only by edPriceChangeTracking; click focus keeps it out of the Tab order while still
  // letting the text be selected.
  edSum_->setReadOnly(true);
  edSum_->setFocusPolicy(Qt::ClickFocus);
  int column = 0;
  for (auto [edit, name, caption] : {std::tuple{edPrice_, "lblPrice", "Цена:"},
                                     std::tuple{edQuantity_, "lblQuantity", "Кол-во:"},
                                     std::tuple{edSum_, "lblSum", "Сумма:"}}) {
    figures->addWidget(AddCaption(name, caption), 0, column);
    figures->addWidget(edit, 1, column);
    figures->setColumnStretch(column, 1);
    Name(edit, caption);
    ++column;
  }
  entry->addLayout(figures);

  entry->addWidget(AddCaption("lblExciseStamp", "Код маркировки товара:"));
  edExciseStamp_ = TextEdit("edExciseStamp", gbAddItem_);
  Name(edExciseStamp_, "Код маркировки товара:");
  // A child of the edit, so it is drawn over the edit's right end; the 32 px text margin keeps the
  // typed text from running under the 30 px button.
  btnScanBarcode_ = new QToolButton(edExciseStamp_);
  btnScanBarcode_->setObjectName(QStringLiteral("btnScanBarcode"));
  btnScanBarcode_->setIcon(BarcodeIcon());
  btnScanBarcode_->setIconSize(QSize(22, 22));
  btnScanBarcode_->setFixedSize(30, 30);
  btnScanBarcode_->setCursor(Qt::PointingHandCursor);
  edExciseStamp_->setTextMargins(0, 0, 32, 0);
  edExciseStamp_->installEventFilter(this);  // keeps the button at the right edge
  entry->addWidget(edExciseStamp_);

  gbCustomItemData_ = new QGroupBox(gbAddItem_);
  gbCustomItemData_->setObjectName(QStringLiteral("gbCustomItemData"));
  auto* custom = field_grid(gbCustomItemData_);
  custom->setContentsMargins(0, 0, 0, 0);
  custom->setColumnMinimumWidth(0, 0);
  for (auto [edit, name] :
       {std::pair{&ed_physical_label_, "physical_label"}, std::pair{&ed_product_id_, "product_id"},
        std::pair{&ed_barcode_, "barcode"},
        std::pair{&ed_measure_unit_code_, "measure_unit_code"}}) {
    // Object names become "ed_" or "lbl_" plus the key; RetranslateUi strips "ed_" to find the
    // matching label, e.g. "ed_barcode" leads to "lbl_barcode".
    const std::string edit_name = std::string("ed_") + name;
    *edit = TextEdit(edit_name.c_str(), gbCustomItemData_);
    (*edit)->setInputMethodHints(Qt::ImhPreferNumbers);
    const std::string label_name = std::string("lbl_") + name;
    field_row(custom, label_name.c_str(), name, *edit);
    // field_row has just appended this row's caption, so back() is that label; a left click on it
    // recomputes the totals.
    total_triggers_.push_back(captions_.back().first);
  }
  entry->addWidget(gbCustomItemData_);

  btnAddItem_ = Button("btnAddItem", gbAddItem_);
  entry->addWidget(btnAddItem_);
  layout->addWidget(gbAddItem_);

  // The positions, the totals and the payments.
  gbTotals_ = new QGroupBox(content);
  gbTotals_->setObjectName(QStringLiteral("gbTotals"));
  auto* totals = new QVBoxLayout(gbTotals_);
  totals->setContentsMargins(0, 0, 0, 0);
  totals->setSpacing(8);
  lbItems_ = new QListWidget(gbTotals_);
  lbItems_->setObjectName(QStringLiteral("lbItems"));
  // The list calls back with the button that was pressed, which DeleteItemButtonClick uses to find
  // the position to remove.
  positions_ = new TPositionList(
      lbItems_, [this](QAbstractButton* button) { DeleteItemButtonClick(button); });
  Name(lbItems_, "Итого по чеку");
  totals->addWidget(lbItems_);

  // Created without a parent; addLayout below makes it part of the totals group.
  auto* sums = field_grid(nullptr);
  totals->addLayout(sums);
  // Creates the value label through the reference and returns the caption, so the caller can make
  // the caption a total trigger.
  const auto sum_row = [&](const char* caption_name, const char* caption, TAmountLabel*& value,
                           const char* value_name) {
    QLabel* label = AddCaption(caption_name, caption);
    value = new TAmountLabel(gbTotals_);
    value->setObjectName(QString::fromLatin1(value_name));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->SetCaption(caption);  // heard as "Итого: 400.99"
    const int row = sums->rowCount();
    sums->addWidget(label, row, 0);
    sums->addWidget(value, row, 1);
    return label;
  };
  total_triggers_.push_back(sum_row("lblTotalSumCaption", "Итого:", lblTotalSum_, "lblTotalSum"));
  // The "Итого:" caption marks where the totals block starts when ScrollForKeyboard scrolls to it.
  totalsBlock_ = total_triggers_.back();
  total_triggers_.push_back(
      sum_row("lblSumToPayCaption", "К оплате:", lblSumToPay_, "lblSumToPay"));
  const auto payment_row = [&](QCheckBox*& box, const char* box_name, QLineEdit*& edit,
                               QLineEdit* made, const char* caption) {
    box = new QCheckBox(gbTotals_);
    box->setObjectName(QString::fromLatin1(box_name));
    // The caller passes in the edit it already made; for the client ID, edClientID_ already holds
    // it, so the local pointer is only there to fill the reference.
    edit = made;
    const int row = sums->rowCount();
    sums->addWidget(box, row, 0);
    sums->addWidget(edit, row, 1);
    QWidget::setTabOrder(box, edit);  // as they are seen: the box, then its amount
    Name(box, caption);
    Name(edit, caption);
  };
  payment_row(cbCash_, "cbCash", edCash_, AmountEdit("edCash", gbTotals_), "Наличными:");
  payment_row(cbCard_, "cbCard", edCard_, AmountEdit("edCard", gbTotals_), "Картой:");
  payment_row(cbMobile_, "cbMobile", edMobile_, AmountEdit("edMobile", gbTotals_), "Моб. платёж:");
  sum_row("lblChangeSumCaption", "Сдача:", lblChangeSum_, "lblChangeSum");
  edClientID_ = new TDigitsEdit("edClientID", gbTotals_);
  // kClientIdLength caps the typed digits.
  edClientID_->setMaxLength(kClientIdLength);
  QLineEdit* client_edit = nullptr;
  payment_row(cbClientID_, "cbClientID", client_edit, edClientID_, "ИИН/БИН:");
  layout->addWidget(gbTotals_);
  positions_->SetNextInTabOrder(cbCash_);  // after the list and its current row's "X"

  btnCompleteTIcket_ = Button("btnCompleteTIcket", content);
  btnClearTicket_ = Button("btnClearTicket", content);
  btnPrintCopy_ = Button("btnPrintCopy", content);
  btnPrintCopy_->setVisible(false);  // until a ticket has been closed
  for (QPushButton* button : {btnCompleteTIcket_, btnClearTicket_, btnPrintCopy_})
    layout->addWidget(button);
  layout->addStretch(1);
  vsbTicket_->setWidget(content);

  auto* page_layout = new QVBoxLayout(this);
  page_layout->setContentsMargins(0, 0, 0, 0);
  page_layout->addWidget(vsbTicket_);

  // Left clicks on these captions recompute the totals in eventFilter.
  for (QLabel* trigger : total_triggers_) trigger->installEventFilter(this);
  // Scrolling the page over a combo must not change the ticket: a combo takes the
  // wheel only once it has the focus.
  for (QComboBox* combo : content->findChildren<QComboBox*>()) {
    // StrongFocus stops the wheel from giving a combo focus; without it the first scroll over a
    // combo would focus it and then change its choice.
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->installEventFilter(this);
  }
}

void TTicketPage::RetranslateUi() {
  // Every caption and accessible name recorded by BuildControls is set again from its source text.
  for (auto& [label, text] : captions_) label->setText(UiText(text));
  for (auto& [control, caption] : names_) control->setAccessibleName(UiText(caption));
  const auto items = [](QComboBox* combo, const auto& sources) {
    // Only item texts change, so each combo keeps its current index; the bound on both counts
    // skips any item that has no source.
    for (int i = 0; i < combo->count() && i < int(sources.size()); ++i)
      combo->setItemText(i, UiText(sources[size_t(i)]));
  };
  items(cbOperationType_, kOperationTypeItems);
  items(cbMarkup_, kMarkupItems);
  items(cbDiscount_, kDiscountItems);
  items(cbTaxationType_, kTaxationItems);
  items(cbItemType_, kItemTypeItems);
  gbAddItem_->setTitle(UiText("Добавление позиций в чек"));
  gbCustomItemData_->setTitle(UiText("Дополнительные данные позиции"));
  // The additional data keep the keys they are sent under as captions; a screen
  // reader (and the tooltip) says what each one is.
  for (auto [edit, text] : {std::pair{ed_physical_label_, "Физическая метка товара"},
                            std::pair{ed_product_id_, "Идентификатор товара"},
                            std::pair{ed_barcode_, "Штрих-код товара"},
                            std::pair{ed_measure_unit_code_, "Код единицы измерения"}}) {
    edit->setAccessibleDescription(UiText(text));
    edit->setToolTip(edit->accessibleDescription());
    // mid(3) strips "ed_" from the edit's object name to get the label made by the same loop in
    // BuildControls.
    if (QWidget* caption = gbCustomItemData_->findChild<QLabel*>(QStringLiteral("lbl_") +
                                                                 edit->objectName().mid(3)))
      caption->setToolTip(edit->accessibleDescription());
  }
  gbTotals_->setTitle(UiText("Итого по чеку"));
  cbCash_->setText(UiText("Наличными:"));
  cbCard_->setText(UiText("Картой:"));
  cbMobile_->setText(UiText("Моб. платёж:"));
  cbClientID_->setText(UiText("ИИН/БИН:"));
  btnScanBarcode_->setToolTip(UiText("Сканировать код маркировки"));
  // The tool button shows only an icon, so the tooltip text doubles as its accessible name.
  btnScanBarcode_->setAccessibleName(btnScanBarcode_->toolTip());
  btnAddItem_->setText(UiText("Добавить позицию в чек"));
  btnCompleteTIcket_->setText(UiText("Закрыть чек"));
  btnClearTicket_->setText(UiText("Очистить чек"));
  btnPrintCopy_->setText(UiText("Копия чека"));
  for (QPushButton* button : {btnAddItem_, btnCompleteTIcket_, btnClearTicket_, btnPrintCopy_})
    button->setAccessibleName(button->text());
  // The position rows are translated by the list itself.
  positions_->RetranslateUi();
}

void TTicketPage::ConnectHandlers() {
  // textChanged fires for text set by code as well, so the sum also follows, e.g., the quantity
  // "1" set by edItemNameChange.
  connect(edPrice_, &QLineEdit::textChanged, this, [this] { edPriceChangeTracking(edPrice_); });
  connect(edQuantity_, &QLineEdit::textChanged, this,
          [this] { edPriceChangeTracking(edQuantity_); });
  // textEdited fires only for the user's edits, so an amount cleared by PaymentBoxChange does not
  // come back here and loop.
  connect(edCash_, &QLineEdit::textEdited, this, [this] { edCashChangeTracking(); });
  connect(edCard_, &QLineEdit::textEdited, this, [this] { edCardChangeTracking(); });
  connect(edMobile_, &QLineEdit::textEdited, this, [this] { edMobileChangeTracking(); });
  connect(edClientID_, &QLineEdit::textEdited, this, [this] { edClientIDChangeTracking(); });
  connect(cbCash_, &QCheckBox::toggled, this, [this] { cbCashChange(); });
  connect(cbCard_, &QCheckBox::toggled, this, [this] { cbCardChange(); });
  connect(cbMobile_, &QCheckBox::toggled, this, [this] { cbMobileChange(); });
  connect(cbClientID_, &QCheckBox::toggled, this, [this] { cbClientIDChange(); });
  // The whole-ticket markup and discount count as they are typed; a change of
  // their combos counts from the next recomputation.
  for (QLineEdit* edit : {edMarkup_, edDiscount_}) {
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
      CorrectNumber(edit);
      CalcTotal();
    });
  }
  // Both a finished edit and a picked suggestion lead to the default quantity.
  connect(edItemName_, &QLineEdit::editingFinished, this, [this] { edItemNameChange(); });
  connect(itemNameCompleter_, qOverload<const QString&>(&QCompleter::activated), this,
          [this] { edItemNameChange(); });
  connect(btnScanBarcode_, &QToolButton::clicked, this, [this] { btnScanBarcodeClick(); });
  connect(btnAddItem_, &QPushButton::clicked, this, [this] { btnAddItemClick(); });
  connect(btnCompleteTIcket_, &QPushButton::clicked, this, [this] { btnCompleteTicketClick(); });
  connect(btnClearTicket_, &QPushButton::clicked, this, [this] { btnClearTicketClick(); });
  connect(btnPrintCopy_, &QPushButton::clicked, this, [this] { btnPrintCopyClick(); });
}

bool TTicketPage::eventFilter(QObject* watched, QEvent* event) {
  // Runs on each resize, so the button stays 3 px from the right edge and centred vertically.
  if (watched == edExciseStamp_ && event->type() == QEvent::Resize) {
    btnScanBarcode_->move(edExciseStamp_->width() - btnScanBarcode_->width() - 3,
                          (edExciseStamp_->height() - btnScanBarcode_->height()) / 2);
  } else if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched) != nullptr &&
             !static_cast<QWidget*>(watched)->hasFocus()) {
    // The event goes to the scroll bar, and returning true keeps the combo from seeing it and
    // changing its choice.
    QCoreApplication::sendEvent(vsbTicket_->verticalScrollBar(), event);
    return true;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    for (QLabel* trigger : total_triggers_) {
      if (watched == trigger && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        CalcTotal();
        break;
      }
    }
  }
  // All events except a redirected wheel event still reach the base filter.
  return TPage::eventFilter(watched, event);
}

void TTicketPage::RegisterShown(const std::string& ofd_id) {
  // The edit shows the register ID it is given.
  edTicketKkmOfdId_->setText(QString::fromStdString(ofd_id));
}

void TTicketPage::ScrollForKeyboard(const QWidget* focused) {
  // Focus outside this page, or no focus, leaves the scroll position as it is.
  if (focused == nullptr || !isAncestorOf(focused)) return;
  const std::string_view target = KeyboardScrollTargetFor(focused->objectName().toStdString());
  QWidget* block = target == kItemEntryGroupName ? static_cast<QWidget*>(gbAddItem_)
                   : target == kTotalsBlockName  ? totalsBlock_
                                                 : nullptr;
  if (block == nullptr) return;
  // The block's top, mapped into content coordinates, is the scroll value that brings it to the
  // top of the viewport.
  vsbTicket_->verticalScrollBar()->setValue(block->mapTo(vsbTicket_->widget(), QPoint(0, 0)).y());
}

// ---- Editing ----

void TTicketPage::CorrectNumber(QLineEdit* edit) {
  const std::string text = S(edit->text());
  // The edits take ASCII only, where the cursor counts bytes; any other text is
  // corrected as if typed at its end.
  const bool ascii = text.size() == size_t(edit->text().size());
  const TCorrectedNumber corrected =
      CorrectFloatValue(text, ascii ? size_t(edit->cursorPosition()) : text.size());
  // Returning early keeps setText from moving the cursor when nothing changed.
  if (corrected.text == text) return;
  edit->setText(Q(corrected.text));
  // The cursor stays where the user was typing.
  if (ascii) edit->setCursorPosition(int(corrected.cursor));
}

// A null edit skips the correction and only recomputes the sum.
void TTicketPage::edPriceChangeTracking(QLineEdit* edit) {
  if (edit != nullptr) CorrectNumber(edit);
  edSum_->setText(Q(ItemSumText(S(edPrice_->text()), S(edQuantity_->text()))));
}

void TTicketPage::PaymentChangeTracking(QLineEdit* edit, QCheckBox* box) {
  CorrectNumber(edit);
  // A checked box emits toggled, and PaymentBoxChange clears only on uncheck, so typing never
  // empties the amount; deleting all the text unchecks the box.
  box->setChecked(!edit->text().isEmpty());
}

void TTicketPage::edCashChangeTracking() {
  PaymentChangeTracking(edCash_, cbCash_);
}

void TTicketPage::edCardChangeTracking() {
  PaymentChangeTracking(edCard_, cbCard_);
}

void TTicketPage::edMobileChangeTracking() {
  PaymentChangeTracking(edMobile_, cbMobile_);
}

void TTicketPage::edClientIDChangeTracking() {
  // TDigitsEdit handles the input, so no number correction is made here; only the box follows.
  cbClientID_->setChecked(!edClientID_->text().isEmpty());
}

void TTicketPage::PaymentBoxChange(QCheckBox* box, QLineEdit* edit) {
  // Checking a box leaves its amount as it is; clear() emits no textEdited, so the handler of the
  // amount does not run again.
  if (!box->isChecked()) edit->clear();
}

void TTicketPage::cbCashChange() {
  PaymentBoxChange(cbCash_, edCash_);
}

void TTicketPage::cbCardChange() {
  PaymentBoxChange(cbCard_, edCard_);
}

void TTicketPage::cbMobileChange() {
  PaymentBoxChange(cbMobile_, edMobile_);
}

void TTicketPage::cbClientIDChange() {
  PaymentBoxChange(cbClientID_, edClientID_);
}

void TTicketPage::edItemNameChange() {
  // A quantity already entered, even "0", is kept; the "1" set here also refreshes the sum through
  // the quantity's textChanged handler.
  if (edQuantity_->text().isEmpty()) edQuantity_->setText(QStringLiteral("1"));
}

}  // namespace fiscora
