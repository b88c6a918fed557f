#pragma once

// The "Кассы" page: the service's cash registers. Its sub-pages: the register
// list `tabKKMList`, a new register `tabSelectOFD` ("Добавление кассы") and the
// register editor `tabKKMDetails` ("Данные о кассе"). While it is shown the
// header follows the sub-page.
//
// Each list row owns the register it shows. The handlers keep their given names;
// what they show and send is decided in kkm_rules.h.

#include "admin/kkm_rules.h"
#include "widgets/page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace fiscora {

class TExpander;
class TSearchList;

class TKKMPage : public TPage {
  Q_OBJECT
 public:
  explicit TKKMPage(IPageHost& host, QWidget* parent = nullptr);

  // Back on the register list; a list without rows is loaded.
  void PageEntered() override;
  void RetranslateUi() override;

  // ---- handlers ----
  // Sub-page change of tcKKM (only while this page is shown).
  void tcKKMChange();
  // Reloads the register list. `sender` is the refresh button when the user
  // pressed it; without a sender (after a save or a delete, and when the page is
  // entered with an empty list) the register whose id is in edKKMId is selected
  // again. Whatever the outcome, a selected register is then shown.
  void btnRefreshKKMListClick(QObject* sender);
  // Shows the register of `item` in the editor.
  void lbKKMListItemClick(QListWidgetItem* item);
  void btnCreateKKMClick();
  // The connection settings changed: the registers, fiscal data operators,
  // printers and the factory number of the service before are forgotten, the
  // editor is emptied and cannot be saved until a register is shown again, and the
  // page is back on its empty list, which the next entry loads from the new service.
  void ForgetService();
  // Loads the fiscal data operators (each time tabSelectOFD is entered).
  void RefreshOFDList();
  void cbOFDListChange();
  void btnGetVendorIdClick();
  void expGetVendorIdExpandedChanged();
  void btnKKMVendorIdCopyClick();
  void btnAddKKMClick();
  void ClearKKMFields();
  // Loads the printer list.
  void SpeedButton2Click();
  void btnSaveKKMClick();
  void btnDeleteKKMClick();

  // What a successful refresh does with the registers it read: the list is
  // rebuilt with one row per register (filtered by the search box); with
  // `reselect` the register whose id is in edKKMId is selected.
  void FillKKMList(std::vector<TKKMObject> registers, bool reselect);

  // The register a row of lbKKMList holds; null for none.
  static const TKKMObject* RegisterOf(const QListWidgetItem* item);
  // The selected row of lbKKMList, or null.
  QListWidgetItem* SelectedKKMRow() const;

  QStackedWidget* tcKKM() const { return tcKKM_; }
  QWidget* tabKKMList() const { return tabKKMList_; }
  QWidget* tabSelectOFD() const { return tabSelectOFD_; }
  QWidget* tabKKMDetails() const { return tabKKMDetails_; }
  QListWidget* lbKKMList() const { return lbKKMList_; }
  TSearchList* KKMSearchList() const { return kkm_search_; }

 private:
  void BuildList();
  void BuildSelectOFD();
  void BuildDetails();
  // The "pin" body of the calls that send nothing else.
  Json PinRequest() const;
  void ShowRegister(const TKKMObject& kkm);
  void SetStateTexts(const TKKMStateTexts& state);
  void FillPrinterRows(const std::vector<TPrinterRow>& rows);
  // Selects the printer row named `printer_name`; none when no row has that name.
  void SelectPrinter(const std::string& printer_name);
  TKKMEditorInput EditorInput() const;
  void ClearVendorId();

  QStackedWidget* tcKKM_;
  QWidget* tabKKMList_;
  QWidget* tabSelectOFD_;
  QWidget* tabKKMDetails_;

  // tabKKMList
  TSearchList* kkm_search_ = nullptr;
  QListWidget* lbKKMList_ = nullptr;
  QPushButton* btnCreateKKM = nullptr;
  QPushButton* btnRefreshKKMList = nullptr;
  QPushButton* btnDeleteKKM = nullptr;

  // tabSelectOFD
  QGroupBox* gbSelectOFD = nullptr;
  QComboBox* cbOFDList = nullptr;
  TExpander* expGetVendorId = nullptr;
  QLabel* lblNewKKMVendorId = nullptr;
  QToolButton* btnGetVendorId = nullptr;
  QToolButton* btnKKMVendorIdCopy = nullptr;
  QLineEdit* edNewKKMVendorId = nullptr;
  QLabel* lblNewKKMManufactureYear = nullptr;
  QLineEdit* edNewKKMManufactureYear = nullptr;
  TExpander* expAddKKM = nullptr;
  QPushButton* btnAddKKM = nullptr;

  // tabKKMDetails
  QScrollArea* vsbKKMEditor = nullptr;
  QGroupBox* gbKKMParams = nullptr;
  QLabel* lblKKMId = nullptr;
  QLineEdit* edKKMId = nullptr;
  QLabel* lblKKMToken = nullptr;
  QLineEdit* edKKMToken = nullptr;
  QLabel* lblKKMName = nullptr;
  QLineEdit* edKKMName = nullptr;
  QGroupBox* gbKKMOther = nullptr;
  QCheckBox* cbUseSoftwareVPN = nullptr;
  QCheckBox* cbAutoWithdraw = nullptr;
  QCheckBox* cbVatCertIsPrintable = nullptr;
  QLabel* lblVATSeries = nullptr;
  QLineEdit* edVATSeries = nullptr;
  QLabel* lblVATNumber = nullptr;
  QLineEdit* edVATNumber = nullptr;
  QGroupBox* gbKKMPrinter = nullptr;
  QComboBox* edPrinterId = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QPushButton* btnSaveKKM = nullptr;

  QGroupBox* gbKKMCurrentInfo = nullptr;
  QLabel* lblKKMVendorId = nullptr;
  QLineEdit* edKKMVendorId = nullptr;
  QLabel* lblKKMManufactureYear = nullptr;
  QLineEdit* edKKMManufactureYear = nullptr;
  QLabel* lblKKMShiftNumber = nullptr;
  QLabel* lblKKMCashSum = nullptr;
  QLabel* lblKKMShiftStartDate = nullptr;
  QLabel* lblKKMRevenue = nullptr;
  QLabel* lblKKMShiftEndDate = nullptr;
  QLabel* lblFnsKkmId = nullptr;
  QLabel* lblNonNullableSums = nullptr;
  QListWidget* lbNonNullableSums = nullptr;
  QLabel* lblNonNullableSumsShiftStart = nullptr;
  QListWidget* lbNonNullableSumsShiftStart = nullptr;

  QGroupBox* gbPosRegInfo = nullptr;
  QLabel* lblPosTitle = nullptr;
  QLineEdit* edPosTitle = nullptr;
  QLabel* lblPosAddress = nullptr;
  QLineEdit* edPosAddress = nullptr;
  QGroupBox* gbOrgRegInfo = nullptr;
  QLabel* lblOrgTitle = nullptr;
  QLineEdit* edOrgTitle = nullptr;
  QLabel* lblOrgAddress = nullptr;
  QLineEdit* edOrgAddress = nullptr;
  QLabel* lblOrgID = nullptr;
  QLineEdit* edOrgID = nullptr;

  // The printer rows came from the service, and the user has picked one of them
  // since (rather than the row the page selected for the shown register).
  bool printers_loaded_ = false;
  bool printer_chosen_ = false;
  // The fiscal data operator the factory number shown was fetched for.
  std::string vendor_ofd_uid_;
};

}  // namespace fiscora
