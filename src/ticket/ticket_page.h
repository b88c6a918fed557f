#pragma once

// The "Оформление чека" page: composing a ticket (cashier PIN, register, operation,
// whole-ticket markup, discount and tax, the positions, the payments and the
// customer's ИИН/БИН) and closing it on the service, whose receipt is drawn into
// the document viewer. The page's decisions are in ticket_rules.h; this class
// wires them to its controls.
//
// The positions belong to the page's ticket draft (ticket_draft.h), as the
// records that are sent. Each row of the item list is built from one of them and
// keeps only its id (Qt::UserRole); the totals and the request are computed from
// the draft, never from what the rows show.

#include <QPointer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/service_call.h"
#include "model/fiscora_types.h"
#include "ticket/ticket_draft.h"
#include "ticket/ticket_rules.h"
#include "widgets/digits_edit.h"
#include "widgets/page.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QCompleter;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace fiscora {

class TAmountLabel;
class TPositionList;
class TfrmBarcodeScanner;
struct TScannerServices;

class TTicketPage : public TPage {
  Q_OBJECT
 public:
  explicit TTicketPage(IPageHost& host, QWidget* parent = nullptr);
  ~TTicketPage() override;

  void RegisterShown(const std::string& ofd_id) override;
  void RetranslateUi() override;

  // Empties the ticket: run at window creation.
  void ClearTicket() { btnClearTicketClick(); }

  // The on-screen keyboard came up while `focused` had the focus: an item-entry
  // field scrolls the page to the item-entry group, a payment field to the totals
  // (see KeyboardScrollTargetFor); the horizontal position stays.
  void ScrollForKeyboard(const QWidget* focused);

  // Where the dump files go: the working directory (".") unless set.
  void SetDumpFolder(std::string folder) { dump_folder_ = std::move(folder); }
  // How "Удалить позицию?" is asked: a Yes/No box of the window unless set.
  using TConfirm = std::function<void(const std::string& text, std::function<void(bool)> answered)>;
  void SetConfirmation(TConfirm confirm) { confirm_ = std::move(confirm); }
  // What the scanner window is made with (its camera, its decode thread...):
  // the system's own unless set before the first scan.
  void SetScannerServices(std::function<TScannerServices()> make) {
    scanner_services_ = std::move(make);
  }
  // The scanner window, made by the first press of the scan button; null before.
  TfrmBarcodeScanner* frmBarcodeScanner() const;

  // Event handlers, public so that tests can run them.
  void edPriceChangeTracking(QLineEdit* edit);  // price or quantity edited
  void edCashChangeTracking();
  void edCardChangeTracking();
  void edMobileChangeTracking();
  void edClientIDChangeTracking();
  void cbCashChange();
  void cbCardChange();
  void cbMobileChange();
  void cbClientIDChange();
  void edItemNameChange();
  void btnAddItemClick();
  void DeleteItemButtonClick(QAbstractButton* button);
  void CalcTotal();
  void btnClearTicketClick();
  void btnScanBarcodeClick();
  void btnCompleteTicketClick();
  void btnPrintCopyClick();
  // The connection settings changed: the last ticket belongs to the service
  // before, so its copy is no longer offered (its numbers are never sent to
  // another service).
  void ForgetService();

  // What the page holds.
  const TTicketTotals& Totals() const { return totals_; }
  const TTicketDraft& Draft() const { return draft_; }
  TTicketForm Form() const;
  const TSimpleReprintRequest& CopyRequest() const { return copy_request_; }
  QScrollArea* vsbTicket() const { return vsbTicket_; }
  TRegisterIdEdit* edTicketKkmOfdId() const { return edTicketKkmOfdId_; }
  QLineEdit* edExciseStamp() const { return edExciseStamp_; }
  QListWidget* lbItems() const { return lbItems_; }
  // The delete button "X" of a row of lbItems; null for no such row.
  QAbstractButton* DeleteButtonOf(int row) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QLabel* AddCaption(const char* name, const char* text);
  void Name(QWidget* control, const char* caption);
  void ConnectHandlers();
  void CorrectNumber(QLineEdit* edit);
  void PaymentChangeTracking(QLineEdit* edit, QCheckBox* box);
  void PaymentBoxChange(QCheckBox* box, QLineEdit* edit);
  void AddRow(const TDraftPosition& position);
  void WriteResponseDump(const TCallOutcome& outcome);
  void ShowClosedTicket(const TSimpleTicketRequest& sent, const TCallOutcome& outcome);
  void ShowCopy(const TCallOutcome& outcome);
  void ShowReceipt(const TReturnedTicket& ticket, bool isCopy);

  std::string dump_folder_ = ".";
  TConfirm confirm_;
  std::function<TScannerServices()> scanner_services_;
  QPointer<TfrmBarcodeScanner> frmBarcodeScanner_;  // a window of its own, owned by the page
  TTicketDraft draft_;  // the positions; the rows of lbItems show them in order
  TTicketTotals totals_;
  // The copy request ("Копия чека"): the last ticket closed in this run.
  TSimpleReprintRequest copy_request_;

  // Texts set from the language pack: captions, accessible names, combo items.
  std::vector<std::pair<QLabel*, const char*>> captions_;
  std::vector<std::pair<QWidget*, const char*>> names_;
  std::vector<QLabel*> total_triggers_;  // captions whose click recomputes the totals

  QScrollArea* vsbTicket_ = nullptr;
  TDigitsEdit* edTicketPin_ = nullptr;
  TRegisterIdEdit* edTicketKkmOfdId_ = nullptr;
  QComboBox* cbOperationType_ = nullptr;
  QLineEdit* edSectionCode_ = nullptr;
  QComboBox* cbMarkup_ = nullptr;
  QLineEdit* edMarkup_ = nullptr;
  QComboBox* cbDiscount_ = nullptr;
  QLineEdit* edDiscount_ = nullptr;
  QComboBox* cbTaxationType_ = nullptr;
  QGroupBox* gbAddItem_ = nullptr;
  QComboBox* cbItemType_ = nullptr;
  QLineEdit* edItemName_ = nullptr;
  QCompleter* itemNameCompleter_ = nullptr;
  QLineEdit* edPrice_ = nullptr;
  QLineEdit* edQuantity_ = nullptr;
  QLineEdit* edSum_ = nullptr;
  QLineEdit* edExciseStamp_ = nullptr;
  QToolButton* btnScanBarcode_ = nullptr;
  QGroupBox* gbCustomItemData_ = nullptr;
  QLineEdit* ed_physical_label_ = nullptr;
  QLineEdit* ed_product_id_ = nullptr;
  QLineEdit* ed_barcode_ = nullptr;
  QLineEdit* ed_measure_unit_code_ = nullptr;
  QPushButton* btnAddItem_ = nullptr;
  QGroupBox* gbTotals_ = nullptr;
  QListWidget* lbItems_ = nullptr;
  TPositionList* positions_ = nullptr;  // the rows of lbItems and their delete buttons
  QWidget* totalsBlock_ = nullptr;      // the row of "Итого:", top of the totals
  TAmountLabel* lblTotalSum_ = nullptr;
  TAmountLabel* lblSumToPay_ = nullptr;
  QCheckBox* cbCash_ = nullptr;
  QLineEdit* edCash_ = nullptr;
  QCheckBox* cbCard_ = nullptr;
  QLineEdit* edCard_ = nullptr;
  QCheckBox* cbMobile_ = nullptr;
  QLineEdit* edMobile_ = nullptr;
  TAmountLabel* lblChangeSum_ = nullptr;
  QCheckBox* cbClientID_ = nullptr;
  TDigitsEdit* edClientID_ = nullptr;
  QPushButton* btnCompleteTIcket_ = nullptr;
  QPushButton* btnClearTicket_ = nullptr;
  QPushButton* btnPrintCopy_ = nullptr;
};

}  // namespace fiscora
