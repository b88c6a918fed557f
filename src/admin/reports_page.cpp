#include "admin/reports_page.h"

#include <QVBoxLayout>

#include "widgets/digits_edit.h"

namespace fiscora {

TReportsPage::TReportsPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabReports", "Отчёты", parent) {
  edReportKkmOfdId_ = new TRegisterIdEdit("edReportKkmOfdId", this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 4, 20, 4);
  layout->addWidget(edReportKkmOfdId_);
  layout->addStretch(1);
}

void TReportsPage::RegisterShown(const std::string& ofd_id) {
  edReportKkmOfdId_->setText(QString::fromStdString(ofd_id));
}

}  // namespace fiscora
