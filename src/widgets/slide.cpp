/*
 * SlideToPage switches a stack at once. When the stack is visible, it lays a TSlideCover over the
 * stack that paints grabbed pictures of the old and the new page sliding. The cover ignores the
 * mouse, so clicks reach the real page beneath it, and it deletes itself when its animation
 * finishes. A newer slide deletes any cover still running before making its own.
 */
#include "widgets/slide.h"

#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace fiscora {

namespace {

class TSlideCover : public QWidget {
 public:
  TSlideCover(QWidget* parent, QPixmap from, QPixmap to, bool reversed, int duration_ms)
      : QWidget(parent), from_(std::move(from)), to_(std::move(to)), reversed_(reversed) {
    setObjectName(QStringLiteral("SlideCover"));
    setProperty("reversed", reversed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration_ms);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      progress_ = v.toReal();
      update();
    });
    connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width();
    // Eased progress from 0 to 1 times the width gives the shift. Width 400 at progress 0.5 shifts
    // 200 pixels.
    const int shift = int(progress_ * w);
    const int sign = reversed_ ? 1 : -1;  // where the old page goes
    p.drawPixmap(sign * shift, 0, from_);
    // The new picture sits one width beyond the old one. Going forward (sign -1) at width 400 and
    // shift 100, the old page is drawn at -100 and the new one at 300.
    p.drawPixmap(sign * shift - sign * w, 0, to_);
  }

 private:
  QPixmap from_;
  QPixmap to_;
  bool reversed_;
  qreal progress_ = 0;
};

}  // namespace

void SlideToPage(QStackedWidget* stack, int index, bool reversed, int duration_ms) {
  if (stack == nullptr || index < 0 || index >= stack->count()) return;
  stack->setProperty("lastSlideReversed", reversed);
  if (index == stack->currentIndex()) return;
  // A hidden or zero-width stack, or a non-positive duration, switches with no picture.
  const bool animate = stack->isVisible() && duration_ms > 0 && stack->width() > 0;
  QPixmap from;
  if (animate) from = stack->currentWidget()->grab();
  stack->setCurrentIndex(index);
  if (!animate) return;
  // Drop a cover that is still sliding: the newest transition wins.
  qDeleteAll(
      stack->findChildren<QWidget*>(QStringLiteral("SlideCover"), Qt::FindDirectChildrenOnly));
  QPixmap to = stack->currentWidget()->grab();
  new TSlideCover(stack, std::move(from), std::move(to), reversed, duration_ms);
}

}  // namespace fiscora
