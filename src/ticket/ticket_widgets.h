#pragma once

// Small widgets of the ticket page: the labels of the item rows and the totals,
// and the behaviour of the item-name suggestions under the mouse.

#include <QLabel>
#include <QObject>
#include <utility>

#include "widgets/value_label.h"

namespace fiscora {

// A label that shows as much of its text as fits, ending in "…".
class TElidedLabel : public QLabel {
 public:
  TElidedLabel(const QString& text, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label for an amount: all of it, right-aligned on one line in its own type
// while it fits; in smaller type when it does not, down to kSmallestPixels; only
// then broken between characters over more lines. It asks for no more width than
// a short amount takes, so no amount widens the page, and no digit is cut off.
// Given a caption, a screen reader hears the caption with the amount.
class TAmountLabel : public TValueLabel {
 public:
  static constexpr int kSmallestPixels = 9;

  explicit TAmountLabel(QWidget* parent);

  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  // The type the text is drawn in at `width` (its own when it fits), and
  // whether the text fits on one line in it.
  std::pair<QFont, bool> FittedFont(int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont SmallestFont() const;
};

// Installed on a completer's suggestion list: a press outside the list closes it
// and then goes where it was aimed, so the field or button clicked takes it as if
// the list had not been open and the click that closes the list is not lost. A
// press on a suggestion chooses it as before. (The platform's own rule for popup
// windows drops such a press.)
class TClickThroughPopup : public QObject {
 public:
  explicit TClickThroughPopup(QWidget* popup);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* popup_;
};

}  // namespace fiscora
