/*
 * Shows the program's messages in a dialog sized to its text. MakeBox logs the text, shortens it
 * with ShownMessageText and turns "\r\n" into line breaks before building a TMessageBox.
 * ShowMessage runs the box modally and deletes it, while ShowInformation and ShowConfirmation open
 * it window-modal and pass the result to a callback. TMessageBox measures its TWrappedText, which
 * caches wrapped lines for one width, against its owner window's room, and scrolls a text that is
 * too tall.
 */
#include "widgets/message_boxes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>
#include <exception>

#include "api/readings.h"
#include "lang/translate.h"
#include "log/log_writer.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {

constexpr int kMargin = 16;       // inside the box
constexpr int kWindowInset = 10;  // between the box and its window's edges
constexpr int kIconSize = 32;
// Without a window: the size of a phone's screen.
constexpr QSize kRoomWithoutWindow{330, 600};

// "\r\n" in the texts is one line break on screen.
QString ScreenText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

// UTF-8 continuation bytes have the top bits 10. Any other byte begins a character, so counting
// only these counts characters, not bytes.
bool StartsCharacter(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

// cut ends up at the byte offset of the first character beyond max_chars. A text with at most
// max_chars characters comes back unchanged. Example: "abcdé" with max_chars 3 counts 5 characters
// and cuts at byte 3, so left_out is 2 and the result is "abc", a line break and the note.
std::string ShownMessageText(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!StartsCharacter(text[i])) continue;
    if (chars == max_chars) cut = i;
    ++chars;
  }
  if (cut == text.size()) return std::string(text);
  std::string shown(text.substr(0, cut));
  std::size_t left_out = chars - max_chars;
  // A cut between '\r' and '\n' would leave a lone '\r'. The '\r' is dropped and counted with the
  // '\n' already left out.
  if (!shown.empty() && shown.back() == '\r') {  // never half a line break
    shown.pop_back();
    ++left_out;
  }
  shown += "\r\n";
  shown += FillPlaceholders(TranslateText("… (не показано символов: %s)"),
                            {std::to_string(left_out)}, TMissingValue::Keep);
  return shown;
}

TWrappedText::TWrappedText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setObjectName(QStringLiteral("MessageText"));
  setAccessibleName(text);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

TWrappedText::~TWrappedText() = default;

// The cache is keyed on width alone. Each '\n'-separated paragraph gets its own QTextLayout, and
// its lines are placed at a running y shared by all paragraphs. The positions are therefore
// absolute, which is why paintEvent draws every paragraph at (0, 0).
int TWrappedText::Layout(int width) const {
  // Clamped to at least 1, so -1 can stand for "not laid out" in laid_out_width_.
  width = qMax(1, width);
  if (width == laid_out_width_) return laid_out_height_;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  paragraphs_.clear();
  qreal y = 0;
  for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
    auto layout = std::make_unique<QTextLayout>(paragraph, font());
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout->endLayout();
    paragraphs_.push_back(std::move(layout));
  }
  laid_out_width_ = width;
  // At least one font line high, so an empty text still keeps a row.
  laid_out_height_ = qCeil(qMax(y, QFontMetricsF(font()).height()));
  return laid_out_height_;
}

int TWrappedText::heightForWidth(int width) const {
  return Layout(width);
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

void TWrappedText::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  Layout(width());
  // Only the lines in view: a long text scrolls past most of them.
  const QRectF shown = event->rect();
  for (const auto& paragraph : paragraphs_) {
    const QRectF bounds = paragraph->boundingRect();
    // Paragraphs lie in order from top to bottom, so those above the exposed rectangle are skipped
    // and drawing stops at the first one below it.
    if (bounds.bottom() < shown.top()) continue;
    if (bounds.top() > shown.bottom()) break;
    paragraph->draw(&painter, QPointF(0, 0));
  }
}

void TWrappedText::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The lines were wrapped in the old font. Resetting the cached width forces a new layout, and
    // updateGeometry asks the layout for new size hints.
    laid_out_width_ = -1;
    updateGeometry();
  }
}

TMessageBox::TMessageBox(TKind kind, const QString& text, QWidget* parent)
    : QDialog(parent), text_(new TWrappedText(text)), scroll_(new QScrollArea(this)) {
  setObjectName(QStringLiteral("MessageBox"));
  setWindowTitle(QApplication::applicationDisplayName());
  setAccessibleName(text);

  scroll_->setObjectName(QStringLiteral("MessageScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The text follows the viewport's width. With no horizontal bar, long lines wrap instead of
  // scrolling sideways.
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(text_);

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
  row->addWidget(scroll_, 1);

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
  } else {
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok = buttons->button(QDialogButtonBox::Ok);
  }
  // The default button answers Enter.
  ok->setDefault(true);
  for (QAbstractButton* button : buttons->buttons()) button->setAccessibleName(button->text());
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);
  layout->addLayout(row);
  layout->addWidget(buttons);

  // Measured in the look the style sheet gives them.
  ensurePolished();
  // Sizes depend on the fonts and paddings the style sheet sets. Measuring before polishing would
  // give the default look's sizes.
  text_->ensurePolished();
  buttons->ensurePolished();
  // Within the window it belongs to (or a phone-sized room), less an inset.
  const QWidget* window = parent != nullptr ? parent->window() : nullptr;
  QSize room = window != nullptr ? window->size() : kRoomWithoutWindow;
  if (QScreen* screen = this->screen()) room = room.boundedTo(screen->availableGeometry().size());
  const int icon_room = has_icon ? kIconSize + row->spacing() : 0;
  // The room less both insets, both margins and the icon column, but never narrower than the
  // button row. Example: a 400-wide window with an icon gives 400-20-32-44 = 304.
  const int most_width =
      qMax(room.width() - 2 * kWindowInset - 2 * kMargin - icon_room, buttons->sizeHint().width());
  // Three margins: above the row, between the row and the buttons, and at the bottom. At least
  // three text lines always fit.
  const int most_height =
      qMax(room.height() - 2 * kWindowInset - 3 * kMargin - buttons->sizeHint().height(),
           3 * QFontMetrics(text_->font()).height());
  int text_width = qMax(qMin(text_->sizeHint().width(), most_width), buttons->sizeHint().width());
  int text_height = text_->heightForWidth(text_width);
  int scroll_width = text_width;
  // The scroll bar's width is taken out of the text, not added to it. With most_width 304 and a
  // 10-pixel bar, a capped text shrinks to 294 and the scroll area stays 304 wide.
  if (text_height > most_height) {
    // Taller than the room: it scrolls, by keyboard too, beside its scroll bar.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    text_width = qMin(text_width, most_width - bar);
    scroll_width = text_width + bar;
    text_height = most_height;
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Strong focus lets the arrow and page keys scroll. The accessible name lets a screen reader
    // read the text when focus lands there.
    scroll_->setFocusPolicy(Qt::StrongFocus);
    scroll_->setAccessibleName(text);
  } else {
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
  }
  scroll_->setFixedSize(scroll_width, text_height);
  setFixedSize(
      scroll_width + icon_room + 2 * kMargin,
      qMax(text_height, has_icon ? kIconSize : 0) + 3 * kMargin + buttons->sizeHint().height());
}

void TMessageBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred over the window it belongs to, whether or not a window manager places it.
  if (const QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr)
    move(window->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TMessageBox::done(int result) {
  // Read before done hides the box, since afterwards it cannot be active. The QPointer turns null
  // if the owner is destroyed while the box closes.
  const bool had_keyboard = isActiveWindow();
  QPointer<QWidget> owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  QDialog::done(result);  // hides the box and tells who waits for it
  // The keyboard goes back only while no other modal widget is up, so a box opened by a finished
  // handler keeps the focus.
  if (had_keyboard && owner != nullptr && owner->isVisible() &&
      QApplication::activeModalWidget() == nullptr)
    owner->activateWindow();
}

TMessageBox* TQtMessageService::MakeBox(TMessageBox::TKind kind, const std::string& text) {
  // What the user was told stays in the day's log.
  WriteLog("Message box: " + text, ltInfo);
  return new TMessageBox(kind, ScreenText(ShownMessageText(text)), parent_);
}

void TQtMessageService::ShowMessage(const std::string& text) {
  std::unique_ptr<TMessageBox> box(MakeBox(TMessageBox::TKind::Message, text));
  // exec runs a nested event loop until the box closes. The unique_ptr then deletes the box;
  // WA_DeleteOnClose is not set on this path.
  box->exec();
}

void TQtMessageService::ShowInformation(const std::string& text, std::function<void()> on_close) {
  OpenAsync(MakeBox(TMessageBox::TKind::Information, text), [on_close = std::move(on_close)](int) {
    if (on_close) on_close();
  });
}

void TQtMessageService::ShowConfirmation(const std::string& text,
                                         std::function<void(bool yes)> on_close) {
  OpenAsync(MakeBox(TMessageBox::TKind::Question, text),
            [on_close = std::move(on_close)](int result) {
              if (on_close) on_close(result == QDialog::Accepted);
            });
}

void TQtMessageService::OpenAsync(TMessageBox* box, std::function<void(int result)> on_close) {
  // The box deletes itself once closed. The handler has the box as its context, so it goes with
  // the box. It captures this, so the service has to outlive every box it opens.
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
  // open shows the box window-modal and returns at once. The result arrives only through finished.
  box->open();
}

}  // namespace fiscora
