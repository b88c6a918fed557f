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
#include "ticket/position_list.h"
#include "ticket/ticket_page.h"
#include "ticket/ticket_widgets.h"
#include "widgets/message_boxes.h"
#include "widgets/qt_text.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {

const char* const kCRLF = "\r\n";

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
  positions_->AddRow(position.id, Q(row.text), Q(row.detail));
}

QAbstractButton* TTicketPage::DeleteButtonOf(int row) const {
  return positions_->DeleteButton(row);
}

void TTicketPage::DeleteItemButtonClick(QAbstractButton* button) {
  const int row = positions_->RowOf(button);
  if (row < 0) return;
  const uint64_t id = positions_->IdAt(row);
  const TDraftPosition* position = draft_.Find(id);
  if (position == nullptr) return;
  const std::string question =
      TranslateText("Удалить позицию?") + kCRLF + kCRLF + RowOfItem(position->item).text;
  // Asked from the keyboard (Delete on a row, or its focused button), the list
  // keeps the focus once the position is gone.
  const bool keep_focus = positions_->Holds(window()->focusWidget());
  // The position found now is the one removed, if it is still there when the answer comes.
  QPointer<TTicketPage> self(this);
  confirm_(question, [self, id, keep_focus](bool yes) {
    if (!yes || self == nullptr || !self->draft_.Remove(id)) return;
    self->positions_->RemoveRow(id, keep_focus);
    self->CalcTotal();
  });
}

void TTicketPage::CalcTotal() {
  totals_ = draft_.Totals({cbMarkup_->currentIndex(), S(edMarkup_->text())},
                          {cbDiscount_->currentIndex(), S(edDiscount_->text())});
  lblTotalSum_->SetValue(Q(FormatTotal(totals_.goods_total)));
  lblSumToPay_->SetValue(Q(FormatTotal(totals_.sum_to_pay)));
  lblChangeSum_->ClearValue();
}

void TTicketPage::btnClearTicketClick() {
  for (QLineEdit* edit :
       {edItemName_, edPrice_, edQuantity_, edSum_, edExciseStamp_, edCash_, edCard_, edMobile_,
        static_cast<QLineEdit*>(edClientID_), edMarkup_, edDiscount_, ed_physical_label_,
        ed_product_id_, ed_barcode_, ed_measure_unit_code_})
    edit->clear();
  draft_.Clear();
  positions_->Clear();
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

}  // namespace fiscora
