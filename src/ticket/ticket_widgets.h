#pragma once

// Small widgets of the ticket page: the name label of the item rows, and the
// behaviour of the item-name suggestions under the mouse.

#include <QLabel>
#include <QObject>

namespace fiscora {

// A label that shows as much of its text as fits, ending in "…".
class TElidedLabel : public QLabel {
 public:
  TElidedLabel(const QString& text, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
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
