#include "widgets/message_boxes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>
#include <exception>

#include "api/readings.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {

constexpr int kMargin = 16;       // inside the box
constexpr int kWindowInset = 10;  // between the box and its window's edges
constexpr int kIconSize = 32;

// "\r\n" in the texts is one line break on screen.
QString ScreenText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace

TWrappedText::TWrappedText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setObjectName(QStringLiteral("MessageText"));
  setAccessibleName(text);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int TWrappedText::Layout(int width, QPainter* painter) const {
  const QFontMetricsF metrics(font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  qreal y = 0;
  for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(qMax(1, width));
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    if (painter != nullptr) layout.draw(painter, QPointF(0, 0));
  }
  return qCeil(qMax(y, metrics.height()));
}

int TWrappedText::heightForWidth(int width) const {
  return Layout(width, nullptr);
}

QSize TWrappedText::sizeHint() const {
  // As wide as the longest paragraph on one line; the box caps it.
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const QString& paragraph : text_.split(QLatin1Char('\n')))
    widest = qMax(widest, metrics.horizontalAdvance(paragraph));
  return {widest + 1, heightForWidth(widest + 1)};
}

QSize TWrappedText::minimumSizeHint() const {
  return {QFontMetrics(font()).averageCharWidth() * 4, QFontMetrics(font()).height()};
}

void TWrappedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  Layout(width(), &painter);
}

TMessageBox::TMessageBox(TKind kind, const QString& text, QWidget* parent)
    : QDialog(parent), text_(new TWrappedText(text, this)) {
  setObjectName(QStringLiteral("MessageBox"));
  setWindowTitle(QApplication::applicationDisplayName());
  setAccessibleName(text);

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  const bool has_icon = kind != TKind::Message;
  if (has_icon) {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("MessageIcon"));
    const QStyle::StandardPixmap picture =
        kind == TKind::Question ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(style()->standardIcon(picture).pixmap(kIconSize));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
  }
  row->addWidget(text_, 1);

  QDialogButtonBox* buttons = nullptr;
  QPushButton* ok = nullptr;  // the default button
  if (kind == TKind::Question) {
    buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    ok = buttons->button(QDialogButtonBox::Yes);
    ok->setObjectName(QStringLiteral("Yes"));
    ok->setText(UiText("Да"));
    QPushButton* no = buttons->button(QDialogButtonBox::No);
    no->setObjectName(QStringLiteral("No"));
    no->setText(UiText("Нет"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  } else {
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok = buttons->button(QDialogButtonBox::Ok);
  }
  ok->setDefault(true);
  for (QAbstractButton* button : buttons->buttons()) button->setAccessibleName(button->text());
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);
  layout->addLayout(row);
  layout->addWidget(buttons);

  // No wider than the window it belongs to (or than a phone-sized window).
  const QWidget* window = parent != nullptr ? parent->window() : nullptr;
  int room = window != nullptr ? window->width() : 330;
  if (QScreen* screen = this->screen()) room = qMin(room, screen->availableGeometry().width());
  const int icon_room = has_icon ? kIconSize + row->spacing() : 0;
  const int most = room - 2 * kWindowInset - 2 * kMargin - icon_room;
  const int text_width = qMax(qMin(text_->sizeHint().width(), most), buttons->sizeHint().width());
  const int width = text_width + icon_room + 2 * kMargin;
  setFixedWidth(width);
  setFixedHeight(layout->heightForWidth(width) > 0 ? layout->heightForWidth(width)
                                                   : layout->sizeHint().height());
}

void TMessageBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred over the window it belongs to, whether or not a window manager places it.
  if (const QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr)
    move(window->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TQtMessageService::ShowMessage(const std::string& text) {
  TMessageBox box(TMessageBox::TKind::Message, ScreenText(text), parent_);
  box.exec();
}

void TQtMessageService::ShowInformation(const std::string& text, std::function<void()> on_close) {
  OpenAsync(new TMessageBox(TMessageBox::TKind::Information, ScreenText(text), parent_),
            [on_close = std::move(on_close)](int) {
              if (on_close) on_close();
            });
}

void TQtMessageService::ShowConfirmation(const std::string& text,
                                         std::function<void(bool yes)> on_close) {
  OpenAsync(new TMessageBox(TMessageBox::TKind::Question, ScreenText(text), parent_),
            [on_close = std::move(on_close)](int result) {
              if (on_close) on_close(result == QDialog::Accepted);
            });
}

void TQtMessageService::OpenAsync(TMessageBox* box, std::function<void(int result)> on_close) {
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QDialog::finished, box,
                   [this, on_close = std::move(on_close)](int result) {
                     // A follow-up that fails must not unwind through the event loop.
                     try {
                       on_close(result);
                     } catch (const std::exception& e) {
                       ShowMessage(UnhandledFailureMessage(e.what()));
                     } catch (...) {
                       ShowMessage(UnhandledFailureMessage("unknown error"));
                     }
                   });
  box->open();
}

}  // namespace fiscora
