#include "ticket/ticket_page.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ticket/ticket_rules.h"

namespace fiscora {

TTicketPage::TTicketPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabTicket", "Оформление чека", parent) {
  vsbTicket_ = new QScrollArea(this);
  vsbTicket_->setObjectName(QStringLiteral("vsbTicket"));
  vsbTicket_->setWidgetResizable(true);
  vsbTicket_->setFrameShape(QFrame::NoFrame);
  vsbTicket_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(vsbTicket_);
  content->setObjectName(QStringLiteral("TicketContent"));
  auto* content_layout = new QVBoxLayout(content);
  content_layout->setContentsMargins(20, 4, 20, 4);
  edTicketKkmOfdId_ = new TRegisterIdEdit("edTicketKkmOfdId", content);
  content_layout->addWidget(edTicketKkmOfdId_);
  content_layout->addStretch(1);
  vsbTicket_->setWidget(content);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(vsbTicket_);
}

void TTicketPage::RegisterShown(const std::string& ofd_id) {
  edTicketKkmOfdId_->setText(QString::fromStdString(ofd_id));
}

void TTicketPage::ClearTicket() {
  if (onClearTicket) onClearTicket();
}

void TTicketPage::ScrollForKeyboard(const QWidget* focused) {
  if (focused == nullptr || !isAncestorOf(focused)) return;
  const std::string_view target = KeyboardScrollTargetFor(focused->objectName().toStdString());
  QWidget* block = target == kItemEntryGroupName ? gbAddItem_
                   : target == kTotalsBlockName  ? lblTotalSum_
                                                 : nullptr;
  if (block == nullptr || vsbTicket_->widget() == nullptr) return;
  vsbTicket_->verticalScrollBar()->setValue(block->mapTo(vsbTicket_->widget(), QPoint(0, 0)).y());
}

}  // namespace fiscora
