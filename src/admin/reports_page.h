#pragma once

// The "Отчёты" page: Z and X reports, reports by sections and by cashiers, cash
// deposits and withdrawals. Still to come, but for its register-id field, which a
// register shown on the registers page fills.

#include "widgets/page.h"

class QLineEdit;

namespace fiscora {

class TReportsPage : public TPage {
  Q_OBJECT
 public:
  explicit TReportsPage(IPageHost& host, QWidget* parent = nullptr);

  void RetranslateUi() override;
  void RegisterShown(const std::string& ofd_id) override;

  QLineEdit* edReportKkmOfdId() const { return edReportKkmOfdId_; }

 private:
  QLineEdit* edReportKkmOfdId_;
};

}  // namespace fiscora
