// The positions of the ticket page: adding them, their rows in the item list,
// deleting them, the totals, clearing the ticket and the scanner that reads a
// position's marking code.

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "lang/translate.h"
#include "scanner/frm_barcode_scanner.h"
#include "ticket/ticket_page.h"
#include "ticket/ticket_widgets.h"
#include "widgets/message_boxes.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string S(const QString& text) {
  return text.toStdString();
}

constexpr int kRowHeight = 32;  // a row of the item list, and its delete button
const char* const kCRLF = "\r\n";
const char* const kDeleteItemName = "Удалить позицию";

}  // namespace

void TTicketPage::btnAddItemClick() {
  TItemEntry entry;
  entry.item_type = cbItemType_->currentIndex();
  entry.name = S(edItemName_->text());
  entry.price = S(edPrice_->text());
  entry.quantity = S(edQuantity_->text());
  entry.sum = S(edSum_->text());
  entry.section_code = S(edSectionCode_->text());
  entry.excise_stamp = S(edExciseStamp_->text());
  entry.physical_label = S(ed_physical_label_->text());
  entry.product_id = S(ed_product_id_->text());
  entry.barcode = S(ed_barcode_->text());
  entry.measure_unit_code = S(ed_measure_unit_code_->text());
  const TTicketDraft::TAdded added = draft_.Add(entry);
  if (!added.position) {
    Host().Messages().ShowMessage(added.message);  // nothing is added
    return;
  }
  AddRow(*added.position);
  CalcTotal();
}

void TTicketPage::AddRow(const TDraftPosition& position) {
  const TPositionRow row = RowOfItem(position.item);
  auto* item = new QListWidgetItem(lbItems_);
  item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(position.id));
  item->setData(Qt::AccessibleTextRole, Q(row.text));
  item->setData(Qt::AccessibleDescriptionRole, Q(row.detail));
  item->setSizeHint(QSize(0, kRowHeight));

  auto* widget = new QWidget;
  widget->setObjectName(QStringLiteral("ItemRow"));
  auto* line = new QHBoxLayout(widget);
  line->setContentsMargins(8, 0, 0, 0);
  line->setSpacing(6);
  auto* text = new TElidedLabel(Q(row.text), widget);
  text->setObjectName(QStringLiteral("ItemRowText"));
  text->setToolTip(Q(row.text));
  auto* detail = new TAmountLabel(widget);
  detail->setText(Q(row.detail));
  detail->setObjectName(QStringLiteral("ItemRowDetail"));
  auto* remove = new QPushButton(QStringLiteral("X"), widget);
  remove->setObjectName(QStringLiteral("btnDeleteItem"));
  remove->setFixedSize(kRowHeight, kRowHeight);
  remove->setCursor(Qt::PointingHandCursor);
  remove->setToolTip(UiText(kDeleteItemName));
  remove->setAccessibleName(remove->toolTip());
  line->addWidget(text, 1);
  line->addWidget(detail);
  line->addWidget(remove);
  connect(remove, &QPushButton::clicked, this, [this, remove] { DeleteItemButtonClick(remove); });
  lbItems_->setItemWidget(item, widget);
  FitItemList();
}

void TTicketPage::FitItemList() {
  // The list shows every row; the page scrolls, not the list.
  const int frame = 2 * lbItems_->frameWidth();
  lbItems_->setFixedHeight(std::max(1, lbItems_->count()) * kRowHeight + frame);
}

QListWidgetItem* TTicketPage::RowOf(const QAbstractButton* button) const {
  for (int i = 0; i < lbItems_->count(); ++i) {
    QListWidgetItem* item = lbItems_->item(i);
    const QWidget* row = lbItems_->itemWidget(item);
    if (row != nullptr && button != nullptr && row->isAncestorOf(button)) return item;
  }
  return nullptr;
}

void TTicketPage::DeleteItemButtonClick(QAbstractButton* button) {
  QListWidgetItem* item = RowOf(button);
  if (item == nullptr) return;
  const uint64_t id = item->data(Qt::UserRole).toULongLong();
  const TDraftPosition* position = draft_.Find(id);
  if (position == nullptr) return;
  const std::string question =
      TranslateText("Удалить позицию?") + kCRLF + kCRLF + RowOfItem(position->item).text;
  // The position found now is the one removed, if it is still there when the answer comes.
  QPointer<TTicketPage> self(this);
  confirm_(question, [self, id](bool yes) {
    if (!yes || self == nullptr || !self->draft_.Remove(id)) return;
    for (int i = 0; i < self->lbItems_->count(); ++i) {
      if (self->lbItems_->item(i)->data(Qt::UserRole).toULongLong() == id) {
        delete self->lbItems_->takeItem(i);
        break;
      }
    }
    self->FitItemList();
    self->CalcTotal();
  });
}

void TTicketPage::CalcTotal() {
  totals_ = draft_.Totals({cbMarkup_->currentIndex(), S(edMarkup_->text())},
                          {cbDiscount_->currentIndex(), S(edDiscount_->text())});
  lblTotalSum_->setText(Q(FormatTotal(totals_.goods_total)));
  lblSumToPay_->setText(Q(FormatTotal(totals_.sum_to_pay)));
  lblChangeSum_->clear();
}

void TTicketPage::btnClearTicketClick() {
  for (QLineEdit* edit :
       {edItemName_, edPrice_, edQuantity_, edSum_, edExciseStamp_, edCash_, edCard_, edMobile_,
        static_cast<QLineEdit*>(edClientID_), edMarkup_, edDiscount_, ed_physical_label_,
        ed_product_id_, ed_barcode_, ed_measure_unit_code_})
    edit->clear();
  draft_.Clear();
  lbItems_->clear();
  FitItemList();
  CalcTotal();
}

TfrmBarcodeScanner* TTicketPage::frmBarcodeScanner() const {
  return frmBarcodeScanner_.data();
}

void TTicketPage::btnScanBarcodeClick() {
  // Made on the first press; an accepted code goes into "Код маркировки товара:".
  if (frmBarcodeScanner_ == nullptr) {
    frmBarcodeScanner_ =
        new TfrmBarcodeScanner(TfrmBarcodeScanner::FillEdit(edExciseStamp_), this,
                               scanner_services_ ? scanner_services_() : TScannerServices{});
  }
  frmBarcodeScanner_->show();
  frmBarcodeScanner_->raise();
  frmBarcodeScanner_->activateWindow();
}

void TTicketPage::RetranslateRows() {
  for (int i = 0; i < lbItems_->count(); ++i) {
    if (QWidget* row = lbItems_->itemWidget(lbItems_->item(i))) {
      if (auto* button = row->findChild<QPushButton*>(QStringLiteral("btnDeleteItem"))) {
        button->setToolTip(UiText(kDeleteItemName));
        button->setAccessibleName(button->toolTip());
      }
    }
  }
}

}  // namespace fiscora
