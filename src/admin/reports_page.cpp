#include "admin/reports_page.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "widgets/ui_text.h"

namespace fiscora {

TReportsPage::TReportsPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabReports", "Отчёты", parent) {
  edReportKkmOfdId_ = new QLineEdit(this);
  edReportKkmOfdId_->setObjectName(QStringLiteral("edReportKkmOfdId"));
  edReportKkmOfdId_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  edReportKkmOfdId_->setInputMethodHints(Qt::ImhDigitsOnly);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 4, 20, 4);
  layout->addWidget(edReportKkmOfdId_);
  layout->addStretch(1);
  RetranslateUi();
}

void TReportsPage::RetranslateUi() {
  edReportKkmOfdId_->setAccessibleName(UiText("ID кассы:"));
  edReportKkmOfdId_->setPlaceholderText(edReportKkmOfdId_->accessibleName());
}

void TReportsPage::RegisterShown(const std::string& ofd_id) {
  edReportKkmOfdId_->setText(QString::fromStdString(ofd_id));
}

}  // namespace fiscora
