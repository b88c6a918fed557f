/*
 * Builds the reports page in a scroll box: an operator PIN field, a register id field, a money
 * placement group with sum, operation type and button, and a report group with report type and
 * button. Each button passes the field texts and combo index to a compose function; a non-empty
 * refusal is shown and focuses the field it names, otherwise the composed request is sent to the
 * service. A report answer is either a message, shown as it is, or report data drawn into an image
 * and handed whole to the host's document viewer. Captions and combo items are set in
 * RetranslateUi, and the default combo indexes are set only after its first call, since the combos
 * have no items before it.
 */
#include "admin/reports_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValidator>

#include "admin/reports_rules.h"
#include "model/json_mapping.h"
#include "render/report_image.h"
#include "viewer/frm_document_image.h"
#include "widgets/digits_edit.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {

// Digits and a point; a comma typed is turned into a point at once.
class TPlacementSumValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // The comma is replaced in the caller's string itself, and only characters are then checked:
  // "1,5" becomes "1.5" and is Acceptable, a letter makes the input Invalid, and an empty text is
  // Acceptable.
  State validate(QString& input, int&) const override {
    input.replace(QLatin1Char(','), QLatin1Char('.'));
    for (const QChar c : input)
      if (!c.isDigit() && c != QLatin1Char('.')) return Invalid;
    return Acceptable;
  }
};

// The caption is added before its buddy so it sits above it, and the buddy link lets RetranslateUi
// give the field the caption's text as its accessible name.
QLabel* AddCaption(QVBoxLayout* layout, QWidget* parent, const char* name, QWidget* buddy) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(buddy);
  layout->addWidget(label);
  layout->addWidget(buddy);
  return label;
}

QComboBox* MakeCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  return combo;
}

QPushButton* MakeButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Refills `combo` with `items` in the applied language, keeping the chosen index.
template <std::size_t N>
void FillItems(QComboBox* combo, const std::array<const char*, N>& items) {
  // Signals are blocked so that clearing and refilling does not report index changes to any
  // listener.
  const QSignalBlocker quiet(combo);
  const int chosen = combo->currentIndex();
  combo->clear();
  for (const char* item : items) combo->addItem(UiText(item));
  // The chosen index is restored with the new texts: index 2 before is index 2 after, and a combo
  // that had no items yet keeps -1.
  combo->setCurrentIndex(chosen);
}

}  // namespace

TReportsPage::TReportsPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabReports", "Отчёты", parent) {
  vsbReports_ = AddScrollBox("vsbReports", "ReportsContent");
  QWidget* content = vsbReports_->widget();
  // The sheet greys every label in the content; the button caption sets its own white color below.
  content->setStyleSheet(QStringLiteral("QLabel { color: #5b6877; }"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(20, 4, 20, 4);
  layout->setSpacing(4);

  edReportPin_ = new TDigitsEdit("edReportPin", content);
  edReportPin_->setEchoMode(QLineEdit::Password);
  edReportPin_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                    Qt::ImhNoPredictiveText);
  lblReportPin_ = AddCaption(layout, content, "lblReportPin", edReportPin_);
  layout->addSpacing(6);
  edReportKkmOfdId_ = new TRegisterIdEdit("edReportKkmOfdId", content);
  lblReportKkmOfdId_ = AddCaption(layout, content, "lblReportKkmOfdId", edReportKkmOfdId_);
  layout->addSpacing(8);

  gbMoneyPlacement_ = new QGroupBox(content);
  gbMoneyPlacement_->setObjectName(QStringLiteral("gbMoneyPlacement"));
  auto* placement = new QVBoxLayout(gbMoneyPlacement_);
  placement->setContentsMargins(6, 4, 6, 4);
  placement->setSpacing(4);
  edMoneyPlacementSum_ = new QLineEdit(gbMoneyPlacement_);
  edMoneyPlacementSum_->setObjectName(QStringLiteral("edMoneyPlacementSum"));
  edMoneyPlacementSum_->setValidator(new TPlacementSumValidator(edMoneyPlacementSum_));
  edMoneyPlacementSum_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  lblMoneyPlacementSum_ =
      AddCaption(placement, gbMoneyPlacement_, "lblMoneyPlacementSum", edMoneyPlacementSum_);
  cbMoneyPlacementType_ = MakeCombo(gbMoneyPlacement_, "cbMoneyPlacementType");
  lblMoneyPlacementType_ =
      AddCaption(placement, gbMoneyPlacement_, "lblMoneyPlacementType", cbMoneyPlacementType_);
  // The caption wraps when the button is too narrow for it on one line.
  btnMoneyPlacement_ = MakeButton(gbMoneyPlacement_, "btnMoneyPlacement");
  // The caption is a label laid inside the button rather than button text, so that it can wrap;
  // mouse events pass through it to the button.
  lblMoneyPlacementCaption_ = new QLabel(btnMoneyPlacement_);
  lblMoneyPlacementCaption_->setObjectName(QStringLiteral("lblMoneyPlacementCaption"));
  lblMoneyPlacementCaption_->setWordWrap(true);
  lblMoneyPlacementCaption_->setAlignment(Qt::AlignCenter);
  lblMoneyPlacementCaption_->setAttribute(Qt::WA_TransparentForMouseEvents);
  lblMoneyPlacementCaption_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  QSizePolicy grows(QSizePolicy::Preferred, QSizePolicy::Minimum);
  // Height-for-width lets the button grow taller as its caption wraps onto more lines.
  grows.setHeightForWidth(true);
  btnMoneyPlacement_->setSizePolicy(grows);
  auto* caption_layout = new QHBoxLayout(btnMoneyPlacement_);
  caption_layout->setContentsMargins(12, 6, 12, 6);
  caption_layout->addWidget(lblMoneyPlacementCaption_);
  placement->addSpacing(6);
  placement->addWidget(btnMoneyPlacement_);
  layout->addWidget(gbMoneyPlacement_);

  gbReport_ = new QGroupBox(content);
  gbReport_->setObjectName(QStringLiteral("gbReport"));
  auto* report = new QVBoxLayout(gbReport_);
  report->setContentsMargins(6, 4, 6, 4);
  report->setSpacing(4);
  cbReportType_ = MakeCombo(gbReport_, "cbReportType");
  lblReportType_ = AddCaption(report, gbReport_, "lblReportType", cbReportType_);
  btnReport_ = MakeButton(gbReport_, "btnReport");
  report->addSpacing(6);
  report->addWidget(btnReport_);
  layout->addWidget(gbReport_);
  layout->addStretch(1);

  RetranslateUi();
  // The defaults can be set only here, after RetranslateUi has filled the combos; before that they
  // are empty.
  cbMoneyPlacementType_->setCurrentIndex(kDefaultMoneyPlacementIndex);
  cbReportType_->setCurrentIndex(kDefaultReportTypeIndex);

  connect(btnMoneyPlacement_, &QPushButton::clicked, this, [this] { btnMoneyPlacementClick(); });
  connect(btnReport_, &QPushButton::clicked, this, [this] { btnReportClick(); });
}

void TReportsPage::RetranslateUi() {
  // Every control is named by its caption.
  const std::pair<QLabel*, const char*> captions[] = {
      {lblReportPin_, "PIN-код оператора:"},
      {lblReportKkmOfdId_, kReportKkmOfdIdCaption},
      {lblMoneyPlacementSum_, kMoneyPlacementSumCaption},
      {lblMoneyPlacementType_, "Тип операции:"},
      {lblReportType_, "Тип отчёта:"}};
  for (const auto& [label, text] : captions) {
    label->setText(UiText(text));
    // Each caption's buddy gets the translated caption as its accessible name.
    label->buddy()->setAccessibleName(label->text());
  }
  gbMoneyPlacement_->setTitle(UiText("Внесение / Изъятие"));
  gbReport_->setTitle(UiText("Печать отчёта"));
  lblMoneyPlacementCaption_->setText(UiText("Служебный приход/расход"));
  btnMoneyPlacement_->setAccessibleName(lblMoneyPlacementCaption_->text());
  btnReport_->setText(UiText("Печать отчёта"));
  btnReport_->setAccessibleName(btnReport_->text());
  // The combos are refilled in the applied language with their chosen indexes kept.
  RebuildComboItems();
}

void TReportsPage::RebuildComboItems() {
  FillItems(cbMoneyPlacementType_, kMoneyPlacementItems);
  FillItems(cbReportType_, kReportTypeItems);
}

void TReportsPage::RegisterShown(const std::string& ofd_id) {
  edReportKkmOfdId_->setText(QString::fromStdString(ofd_id));
}

bool TReportsPage::Refused(const std::string& refusal, TReportsField field) {
  // An empty refusal means the request may be sent.
  if (refusal.empty()) return false;
  Host().Messages().ShowMessage(refusal);
  // A Sum refusal focuses the sum field; any other field value focuses the register id field.
  QLineEdit* edit = field == TReportsField::Sum ? edMoneyPlacementSum_ : edReportKkmOfdId_;
  edit->setFocus(Qt::OtherFocusReason);
  return true;
}

void TReportsPage::btnReportClick() {
  const TComposed<TSimpleReportRequest> composed =
      ComposeReportRequest(edReportKkmOfdId_->text().toStdString(),
                           edReportPin_->text().toStdString(), cbReportType_->currentIndex());
  if (Refused(composed.refusal, composed.field)) return;
  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome& outcome) { ShowReport(outcome); };
  // Only a Z report sets a text for an unknown outcome of the call.
  if (composed.request->report_type == proto::report::TReportTypeEnum::REPORT_Z)
    reactions.unknown_outcome_text = kZReportUnknownText;
  StartServiceCall(Host(), endpoints::ZXReport, json::ToJson(*composed.request),
                   std::move(reactions));
}

void TReportsPage::btnMoneyPlacementClick() {
  const TComposed<TSimpleMoneyPlacementRequest> composed = ComposeMoneyPlacementRequest(
      edReportKkmOfdId_->text().toStdString(), edReportPin_->text().toStdString(),
      cbMoneyPlacementType_->currentIndex(), edMoneyPlacementSum_->text().toStdString());
  if (Refused(composed.refusal, composed.field)) return;
  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome&) {
    Host().Messages().ShowMessage(MoneyPlacementDoneMessage());
  };
  StartServiceCall(Host(), endpoints::MoneyPlacement, json::ToJson(*composed.request),
                   std::move(reactions));
}

void TReportsPage::ShowReport(const TCallOutcome& outcome) {
  const TReportAnswer answer = ReadReportAnswer(outcome.envelope.envelope.data_json);
  // An answer with a message shows only that message and draws nothing.
  if (!answer.Message.empty()) {
    Host().Messages().ShowMessage(answer.Message);
    return;
  }
  TfrmDocumentImage* viewer = Host().DocumentViewer();
  // Without a document viewer the report is not drawn.
  if (viewer == nullptr) return;
  // Drawn apart and handed over whole: the viewer never shows half a report,
  // and keeps the document it had when the report is refused.
  QImage image;
  const TExtendedReportResponse& r = answer.Response;
  // The answer's renderer chooses between the Z/X report layout and the custom report layout, both
  // drawing into the local image.
  const TRenderResult drawn = answer.Renderer == TReportRenderer::ZXReport
                                  ? BuildZXReportImage(image, answer.Report, r.report_type, false,
                                                       0, r.reg_info, r.vat_certificate)
                                  : BuildCustomReportImage(image, answer.Report, r.report_type, 0,
                                                           r.reg_info, r.vat_certificate);
  // When drawing fails, its message is shown and the viewer keeps its current document.
  if (!drawn) {
    Host().Messages().ShowMessage(drawn.Message);
    return;
  }
  // The image is moved into the viewer together with the drawn lines.
  viewer->ShowDocument(std::move(image), drawn.Lines);
}

}  // namespace fiscora
