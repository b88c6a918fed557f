#pragma once

// The "Оформление чека" page: composing a ticket and closing it on the service.
// Still to come, but for the parts other pages reach already: its register-id
// field (filled when a register is shown), clearing the ticket, and scrolling to
// the block of the focused field when the on-screen keyboard comes up.

#include <functional>

#include "widgets/digits_edit.h"
#include "widgets/page.h"

class QScrollArea;

namespace fiscora {

class TTicketPage : public TPage {
  Q_OBJECT
 public:
  explicit TTicketPage(IPageHost& host, QWidget* parent = nullptr);

  void RegisterShown(const std::string& ofd_id) override;

  // Empties the ticket: run at window creation.
  std::function<void()> onClearTicket;
  void ClearTicket();

  // The on-screen keyboard came up while `focused` had the focus: an item-entry
  // field scrolls the page to the item-entry group, a payment field to the totals
  // (see KeyboardScrollTargetFor); the horizontal position stays.
  void ScrollForKeyboard(const QWidget* focused);

  QScrollArea* vsbTicket() const { return vsbTicket_; }
  TRegisterIdEdit* edTicketKkmOfdId() const { return edTicketKkmOfdId_; }

 protected:
  // The blocks the keyboard scrolls to; set by the page once it builds them.
  QWidget* gbAddItem_ = nullptr;
  QWidget* lblTotalSum_ = nullptr;

 private:
  QScrollArea* vsbTicket_;
  TRegisterIdEdit* edTicketKkmOfdId_;
};

}  // namespace fiscora
