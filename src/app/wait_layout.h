#pragma once

// The wait overlay: a veil over the whole window with a spinning indicator in the
// centre. While it is shown nothing under it can be clicked or typed into.

#include <QPointer>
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

class TWaitLayout : public QWidget {
  Q_OBJECT
 public:
  explicit TWaitLayout(QWidget* window);
  // Covers the window, takes the focus and swallows input meant for the window.
  void ShowOver();
  // Hides and gives the focus back to where it was.
  void HideAway();
  TBusyIndicator* Indicator() const { return indicator_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  TBusyIndicator* indicator_;
  QPointer<QWidget> previous_focus_;
  bool filtering_ = false;
};

}  // namespace fiscora
