#pragma once

// The "Отчёты" page: Z and X reports, reports by sections and by cashiers, cash
// deposits and withdrawals. Still to come, but for its register-id field, which a
// register shown on the registers page fills.

#include "widgets/digits_edit.h"
#include "widgets/page.h"

namespace fiscora {

class TReportsPage : public TPage {
  Q_OBJECT
 public:
  explicit TReportsPage(IPageHost& host, QWidget* parent = nullptr);

  void RegisterShown(const std::string& ofd_id) override;

  TRegisterIdEdit* edReportKkmOfdId() const { return edReportKkmOfdId_; }

 private:
  TRegisterIdEdit* edReportKkmOfdId_;
};

}  // namespace fiscora
