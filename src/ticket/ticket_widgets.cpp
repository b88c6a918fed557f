/*
 * Provides the ticket page's own Qt widgets: a label that elides its text on the right, an amount
 * label that shrinks its font to fit and wraps at the smallest size, and a popup filter that
 * passes a press outside the popup on to the widget beneath. TAmountLabel's heightForWidth and
 * paintEvent share FittedFont, so the layout reserves the height that painting will use.
 */
#include "ticket/ticket_widgets.h"

#include <QApplication>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

namespace fiscora {

// ---- TElidedLabel ----

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // The ignored horizontal policy lets layouts make the label narrower than its text; paintEvent
  // then elides what does not fit.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setMinimumWidth(0);
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
  painter.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// ---- TAmountLabel ----

TAmountLabel::TAmountLabel(QWidget* parent) : TValueLabel(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QSizePolicy policy = sizePolicy();
  // Makes layouts ask heightForWidth, so a wrapped amount gets its extra lines.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QSize TAmountLabel::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  // The minimum width still fits "0.00" in the current font.
  return {fontMetrics().horizontalAdvance(QStringLiteral("0.00")) + m.left() + m.right(),
          QLabel::minimumSizeHint().height()};
}

int TAmountLabel::heightForWidth(int width) const {
  const int line = QLabel::minimumSizeHint().height();
  const QMargins m = contentsMargins();
  const int inner = std::max(1, width - m.left() - m.right());
  // If some font size fits on one line, one line is enough; otherwise the height is that of the
  // text wrapped at the smallest size.
  if (FittedFont(inner).second) return line;
  const QRect area(0, 0, inner, 1 << 20);
  const int needed =
      QFontMetrics(SmallestFont()).boundingRect(area, Qt::TextWrapAnywhere, text()).height();
  return std::max(line, needed + m.top() + m.bottom());
}

std::pair<QFont, bool> TAmountLabel::FittedFont(int width) const {
  const int natural = fontMetrics().horizontalAdvance(text());
  if (natural <= width) return {font(), true};
  QFont fitted = font();
  // A first guess in proportion, then down a pixel at a time.
  int pixels = QFontInfo(fitted).pixelSize();
  // At 20 px, a text 200 wide in a width of 150 starts at 15 px; the start is never above the
  // current size.
  if (natural > 0) pixels = std::min(pixels, pixels * width / natural);
  for (; pixels >= kSmallestPixels; --pixels) {
    fitted.setPixelSize(pixels);
    if (QFontMetrics(fitted).horizontalAdvance(text()) <= width) return {fitted, true};
  }
  // No size down to kSmallestPixels fits, so paintEvent wraps the text at the smallest size.
  return {SmallestFont(), false};
}

void TAmountLabel::paintEvent(QPaintEvent* event) {
  const QRect area = contentsRect();
  // When the text fits at its own font, the label paints as any QLabel would.
  if (fontMetrics().horizontalAdvance(text()) <= area.width()) {
    QLabel::paintEvent(event);  // as any label, its selection included
    return;
  }
  const auto [fitted, fits] = FittedFont(area.width());
  QPainter painter(this);
  painter.setFont(fitted);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, int(alignment()) | (fits ? 0 : int(Qt::TextWrapAnywhere)), text());
}

QFont TAmountLabel::SmallestFont() const {
  QFont small = font();
  small.setPixelSize(kSmallestPixels);
  return small;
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
  // A press inside the popup is left to the popup's normal handling.
  if (popup_->rect().contains(popup_->mapFromGlobal(global.toPoint()))) return false;
  popup_->hide();
  QWidget* target = QApplication::widgetAt(global.toPoint());
  if (target == nullptr) return true;
  const QWidget* modal = QApplication::activeModalWidget();
  // While a modal window other than the target's own is active, the press closes the popup and
  // goes nowhere else.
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
  // The original press is consumed, so the popup does not handle it as well.
  return true;
}

}  // namespace fiscora
