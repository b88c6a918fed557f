/*
 * Covers a window with a child widget that holds a translucent black veil and a centred busy
 * indicator, and blocks input to that window while shown. The constructor installs a filter on the
 * window, so each resize re-runs FollowWindow, which stretches the layout and veil over the window
 * and centres the indicator. ShowOver records the focused widget of the same window, shows and
 * raises the layout, takes focus and installs an application-wide filter. While that filter is
 * installed, eventFilter swallows input aimed at any other widget of this window. HideAway removes
 * the filter before hiding and hands focus back, and the destructor also removes it.
 */
#include "widgets/wait_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "widgets/busy_indicator.h"

namespace fiscora {

namespace {

// The black veil: a plain rectangle at the overlay's opacity.
class TWaitVeil : public QWidget {
 public:
  TWaitVeil(QWidget* parent, double opacity)
      : QWidget(parent), colour_(0, 0, 0, qBound(0, qRound(opacity * 255), 255)) {
    setObjectName(QStringLiteral("WaitVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colour_);
  }

 private:
  QColor colour_;
};

bool IsInputEvent(QEvent::Type type) {
  switch (type) {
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
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

TWaitLayout::TWaitLayout(QWidget* window, double veil_opacity)
    : QWidget(window),
      veil_(new TWaitVeil(this, veil_opacity)),
      indicator_(new TBusyIndicator(this)) {
  setObjectName(QStringLiteral("WaitLayout"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoMousePropagation);
  hide();
  if (window != nullptr) window->installEventFilter(this);
  FollowWindow();
}

TWaitLayout::~TWaitLayout() {
  StopFiltering();
}

void TWaitLayout::FollowWindow() {
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
  veil_->setGeometry(rect());
  indicator_->move((width() - indicator_->width()) / 2, (height() - indicator_->height()) / 2);
}

void TWaitLayout::ShowOver() {
  FollowWindow();
  if (!isVisible()) {
    QWidget* focused = QApplication::focusWidget();
    // The focus is recorded only on the first show, so a second ShowOver while visible keeps the
    // original target rather than recording the layout itself.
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
  StopFiltering();
  hide();
  if (previous_focus_ != nullptr && previous_focus_->isVisible())
    previous_focus_->setFocus(Qt::OtherFocusReason);
  previous_focus_ = nullptr;
}

void TWaitLayout::StopFiltering() {
  if (filtering_ && qApp != nullptr) qApp->removeEventFilter(this);
  filtering_ = false;
}

void TWaitLayout::keyPressEvent(QKeyEvent* event) {
  // Accepting every key press keeps it from propagating to the covered window behind the layout.
  event->accept();
}

bool TWaitLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) FollowWindow();
  if (filtering_ && isVisible() && IsInputEvent(event->type())) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == window() && widget != this &&
        !isAncestorOf(widget)) {
      event->accept();
      return true;  // input meant for the window under the veil is swallowed
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace fiscora
