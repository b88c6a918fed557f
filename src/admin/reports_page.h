#pragma once

// The "Отчёты" page: Z and X reports, reports by sections and by cashiers, and
// cash deposits and withdrawals of one register. Both actions send the operator
// PIN typed here, never the administrator PIN of the settings page. A report
// that comes back is drawn by the renderer its report type calls for and shown
// in the document viewer.

#include "admin/reports_rules.h"
#include "api/service_call.h"
#include "widgets/page.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace fiscora {

class TRegisterIdEdit;

class TReportsPage : public TPage {
  Q_OBJECT
 public:
  explicit TReportsPage(IPageHost& host, QWidget* parent = nullptr);

  // A register shown on the registers page fills the register id.
  void RegisterShown(const std::string& ofd_id) override;
  void RetranslateUi() override;
  // Refills both combo boxes with their items in the applied language, keeping
  // the chosen item.
  void RebuildComboItems();

  // Event handlers.
  void btnReportClick();
  void btnMoneyPlacementClick();

  QScrollArea* vsbReports() const { return vsbReports_; }
  QLineEdit* edReportPin() const { return edReportPin_; }
  TRegisterIdEdit* edReportKkmOfdId() const { return edReportKkmOfdId_; }
  QLineEdit* edMoneyPlacementSum() const { return edMoneyPlacementSum_; }
  QComboBox* cbMoneyPlacementType() const { return cbMoneyPlacementType_; }
  QPushButton* btnMoneyPlacement() const { return btnMoneyPlacement_; }
  QComboBox* cbReportType() const { return cbReportType_; }
  QPushButton* btnReport() const { return btnReport_; }

 private:
  // Shows a refusal of what was typed and puts the cursor into its field; false
  // when there is none.
  bool Refused(const std::string& refusal, TReportsField field);
  // The success reaction of "/ZXReport": draws the report and shows the viewer.
  void ShowReport(const TCallOutcome& outcome);

  QScrollArea* vsbReports_;
  QLabel* lblReportPin_;
  QLineEdit* edReportPin_;
  QLabel* lblReportKkmOfdId_;
  TRegisterIdEdit* edReportKkmOfdId_;
  QGroupBox* gbMoneyPlacement_;
  QLabel* lblMoneyPlacementSum_;
  QLineEdit* edMoneyPlacementSum_;
  QLabel* lblMoneyPlacementType_;
  QComboBox* cbMoneyPlacementType_;
  QPushButton* btnMoneyPlacement_;
  QLabel* lblMoneyPlacementCaption_;  // the button's caption, wrapped
  QGroupBox* gbReport_;
  QLabel* lblReportType_;
  QComboBox* cbReportType_;
  QPushButton* btnReport_;
};

}  // namespace fiscora
