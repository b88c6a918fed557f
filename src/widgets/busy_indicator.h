#pragma once

// The spinning busy indicator of the wait overlays: a white disc with a turning
// arc. It turns only while it is shown.

#include <QWidget>

class QTimer;

namespace fiscora {

class TBusyIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit TBusyIndicator(QWidget* parent = nullptr);
  bool IsSpinning() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QTimer* timer_;
  int angle_ = 0;
};

}  // namespace fiscora
