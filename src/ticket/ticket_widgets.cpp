#include "ticket/ticket_widgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace fiscora {

// ---- TElidedLabel ----

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setMinimumWidth(0);
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
  painter.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// ---- TClickThroughPopup ----

TClickThroughPopup::TClickThroughPopup(QWidget* popup) : QObject(popup), popup_(popup) {
  // Where a platform replays such a press itself, it would arrive twice.
  popup->setAttribute(Qt::WA_NoMouseReplay);
  popup->installEventFilter(this);  // after the completer's own filter, so ahead of it
}

bool TClickThroughPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched != popup_ || event->type() != QEvent::MouseButtonPress) return false;
  const auto* press = static_cast<QMouseEvent*>(event);
  const QPointF global = press->globalPosition();
  if (popup_->rect().contains(popup_->mapFromGlobal(global.toPoint()))) return false;
  popup_->hide();
  QWidget* target = QApplication::widgetAt(global.toPoint());
  if (target == nullptr) return true;
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != target->window()) return true;
  QWindow* window = target->window()->windowHandle();
  if (window == nullptr) return true;
  // Through the window, as the window system hands a press on: the widget under
  // it takes the press and the focus, and the release that follows goes to it.
  const QPointF local = window->mapFromGlobal(global);
  QMouseEvent replay(QEvent::MouseButtonPress, local, local, global, press->button(),
                     press->buttons(), press->modifiers(), press->pointingDevice());
  replay.setTimestamp(press->timestamp());
  QCoreApplication::sendEvent(window, &replay);
  return true;
}

}  // namespace fiscora
