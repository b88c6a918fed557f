/*
 * A fixed-size spinner: a timer advances a rotation angle and repaints. The timer runs only
 * between showEvent and hideEvent, so IsSpinning is true exactly while the indicator is shown.
 */
#include "widgets/busy_indicator.h"

#include <QPainter>
#include <QTimer>

#include "widgets/appearance.h"
#include "widgets/ui_text.h"

namespace fiscora {

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("WaitIndicator"));
  setAccessibleName(UiText("Ожидание ответа"));
  setFixedSize(90, 86);
  setAttribute(Qt::WA_TranslucentBackground);
  // A 16 ms tick gives about 60 frames a second. At 6 degrees a tick, one turn takes 60 ticks,
  // about 0.96 seconds.
  timer_->setInterval(16);
  connect(timer_, &QTimer::timeout, this, [this] {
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
  disc = QRectF(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawEllipse(disc);
  QRectF ring = disc.adjusted(14, 14, -14, -14);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xdd, 0xe5, 0xef), 5));
  p.drawEllipse(ring);
  p.setPen(QPen(ui::kAccent, 5, Qt::SolidLine, Qt::RoundCap));
  // drawArc counts counter-clockwise, so negating angle_ makes the 100-degree arc travel
  // clockwise.
  p.drawArc(ring, -angle_ * 16, 100 * 16);
}

}  // namespace fiscora
