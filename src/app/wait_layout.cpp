/*
 * TBusyIndicator paints a disc with an arc turned by a 16 ms timer that runs only while it is
 * shown. TWaitLayout holds one indicator and stays hidden until ShowOver sizes it to its parent,
 * takes the focus and installs an application-wide filter that drops input for the window's other
 * widgets. HideAway removes the filter and restores the focus.
 */
#include "app/wait_layout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "app/appearance.h"

namespace fiscora {

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("WaitIndicator"));
  setFixedSize(90, 86);
  setAttribute(Qt::WA_TranslucentBackground);
  timer_->setInterval(16);
  connect(timer_, &QTimer::timeout, this, [this] {
    // Six degrees a tick at 16 ms makes a turn in 60 ticks, just under a second; the modulo keeps
    // the angle between 0 and 354.
    angle_ = (angle_ + 6) % 360;
    update();
  });
}

bool TBusyIndicator::IsSpinning() const {
  return timer_->isActive();
}

void TBusyIndicator::showEvent(QShowEvent*) {
  timer_->start();
}
void TBusyIndicator::hideEvent(QHideEvent*) {
  timer_->stop();
}

void TBusyIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A white disc with a track and a turning arc.
  QRectF disc = QRectF(rect()).adjusted(8, 6, -8, -6);
  qreal side = qMin(disc.width(), disc.height());
  // A centred square keeps the disc round; at the fixed 90 by 86 size both insets leave 74, so
  // side is 74.
  disc = QRectF(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawEllipse(disc);
  QRectF ring = disc.adjusted(14, 14, -14, -14);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xdd, 0xe5, 0xef), 5));
  p.drawEllipse(ring);
  p.setPen(QPen(ui::kAccent, 5, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree; the minus sign moves the 100-degree arc
  // clockwise as angle_ grows.
  p.drawArc(ring, -angle_ * 16, 100 * 16);
}

TWaitLayout::TWaitLayout(QWidget* window) : QWidget(window), indicator_(new TBusyIndicator(this)) {
  setObjectName(QStringLiteral("WaitLayout"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoMousePropagation);
  hide();
}

void TWaitLayout::ShowOver() {
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
  // The focus is recorded only while hidden, so a repeated ShowOver keeps the focus the first one
  // saw.
  if (!isVisible()) {
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && focused != this && focused->window() == window())
      previous_focus_ = focused;
  }
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  if (!filtering_) {
    qApp->installEventFilter(this);
    filtering_ = true;
  }
}

void TWaitLayout::HideAway() {
  if (filtering_) {
    qApp->removeEventFilter(this);
    filtering_ = false;
  }
  hide();
  if (previous_focus_ != nullptr && previous_focus_->isVisible())
    previous_focus_->setFocus(Qt::OtherFocusReason);
  previous_focus_ = nullptr;
}

void TWaitLayout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 26));  // black at 10 %
}

void TWaitLayout::resizeEvent(QResizeEvent*) {
  indicator_->move((width() - indicator_->width()) / 2, (height() - indicator_->height()) / 2);
}

void TWaitLayout::keyPressEvent(QKeyEvent* event) {
  event->accept();
}

bool TWaitLayout::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // The filter sees the whole application, so this test confines the block to this window and
      // leaves the layout, its indicator and other windows their input.
      if (widget != nullptr && isVisible() && widget->window() == window() && widget != this &&
          !isAncestorOf(widget)) {
        event->accept();
        return true;  // input meant for the window under the veil is swallowed
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace fiscora
