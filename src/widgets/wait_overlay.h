#pragma once

// The wait overlay of a window: a black veil over the whole window with a
// spinning indicator in the centre. While it is shown nothing of the window
// under it can be reached by mouse, keyboard or touch; other windows (message
// boxes among them) stay usable. It follows the size of its window.

#include <QPointer>
#include <QWidget>

namespace fiscora {

class TBusyIndicator;

class TWaitLayout : public QWidget {
  Q_OBJECT
 public:
  // `veil_opacity` is the darkness of the black veil, from 0 to 1.
  TWaitLayout(QWidget* window, double veil_opacity);
  ~TWaitLayout() override;

  // Covers the window, takes the focus and swallows input meant for the window.
  void ShowOver();
  // Hides and gives the focus back to where it was.
  void HideAway();

  QWidget* Veil() const { return veil_; }
  TBusyIndicator* Indicator() const { return indicator_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void FollowWindow();
  void StopFiltering();

  QWidget* veil_;
  TBusyIndicator* indicator_;
  QPointer<QWidget> previous_focus_;
  bool filtering_ = false;
};

}  // namespace fiscora
