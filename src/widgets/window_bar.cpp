/*
 * Builds the white rounded frames used as window bars and the flat round icon buttons placed on
 * them, each styled through its own stylesheet.
 */
#include "widgets/window_bar.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QToolButton>
#include <cmath>

namespace fiscora::ui {

QFrame* MakeWindowBar(QWidget* parent, const char* name) {
  auto* bar = new QFrame(parent);
  bar->setObjectName(name);
  // The selector is keyed by object name, so the background and radius reach only this frame and
  // not frames nested inside it.
  bar->setStyleSheet(QStringLiteral("QFrame#%1 { background: #ffffff; border-radius: 5px; }")
                         .arg(QString::fromLatin1(name)));
  auto* shadow = new QGraphicsDropShadowEffect(bar);
  shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.6 * 255)));
  // The offset has length 3 at 45 degrees: about 2.12 pixels right and 2.12 pixels down.
  shadow->setOffset(3 * std::cos(M_PI / 4), 3 * std::sin(M_PI / 4));
  shadow->setBlurRadius(12);
  bar->setGraphicsEffect(shadow);
  return bar;
}

QToolButton* MakeBarButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setFixedSize(kBarButtonSize, kBarButtonSize);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setIconSize(QSize(26, 26));
  b->setAutoRaise(true);
  // A 24-pixel radius on the 48-pixel kBarButtonSize makes the button a circle.
  b->setStyleSheet(QStringLiteral(
      "QToolButton { border: none; border-radius: 24px; background: transparent; }"
      "QToolButton:hover { background: #eef2f5; } QToolButton:pressed { background: #dde3e8; }"));
  return b;
}

}  // namespace fiscora::ui
