/*
 * Implements the document view. The bitmap is drawn at the widget's width, a flat text is built
 * from the renderer's lines with a start offset per line, and a caret offset is moved by keys,
 * clicks and a screen reader. TAccessibleDocument answers the accessibility text queries from the
 * view's text, line starts and line rectangles. It is made by a factory that
 * InstallDocumentAccessibility registers once. Each caret move notifies the accessibility bus and
 * emits CaretLineChanged with the line's rectangle, so the owner can scroll. The text and the
 * caret mean nothing until SetLines has run.
 */
#include "viewer/document_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace fiscora {

namespace {

// The document on the accessibility bus: a read-only, multi-line document
// whose text is the document's lines and whose caret is the view's.
class TAccessibleDocument : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TAccessibleDocument(TDocumentImageView* view)
      : QAccessibleWidget(view, QAccessible::Document) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  using QAccessibleWidget::text;

  // QAccessibleTextInterface
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  // No selection is ever kept: the selection calls report none and ignore changes.
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return View()->Caret(); }
  void setCursorPosition(int position) override { View()->SetCaret(position); }
  // Clamps to the text, and a negative end means up to the end: for the text ab, line break, cd,
  // text(1, -1) gives b, line break, cd.
  QString text(int start, int end) const override {
    const QString& all = View()->Text();
    start = std::clamp(start, 0, int(all.size()));
    end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return int(View()->Text().size()); }
  // Splits the line's rectangle evenly among its characters. In a 300-pixel line of 10 characters,
  // column 3 starts at 90 and is 30 wide. The box is given in screen coordinates.
  QRect characterRect(int offset) const override {
    const int line = LineOf(offset);
    const QRect rect = View()->LineRect(line);
    if (rect.isEmpty()) return {};
    // Each character a share of the line's width: near enough for a magnifier.
    const int length = std::max(1, int(View()->LineText(line).size()));
    const int column = offset - View()->LineStart(line);
    const int left = rect.left() + rect.width() * column / length;
    const QRect character(left, rect.top(), std::max(1, rect.width() / length), rect.height());
    return QRect(View()->mapToGlobal(character.topLeft()), character.size());
  }
  // Answers with the start of the line under the point, not with a character, or -1 when there are
  // no lines.
  int offsetAtPoint(const QPoint& point) const override {
    const int line = View()->LineAt(View()->mapFromGlobal(point).y());
    return line < 0 ? -1 : View()->LineStart(line);
  }
  void scrollToSubstring(int start, int) override { View()->SetCaret(start); }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  TDocumentImageView* View() const { return static_cast<TDocumentImageView*>(widget()); }
  // A linear scan for the last line that starts at or before `offset`; the offset of a line break
  // belongs to the line that the break ends.
  int LineOf(int offset) const {
    int line = 0;
    while (line + 1 < View()->LineCount() && View()->LineStart(line + 1) <= offset) ++line;
    return line;
  }
};

QAccessibleInterface* MakeDocumentInterface(const QString&, QObject* object) {
  // Any other object gets null and is left to the other factories.
  if (auto* view = qobject_cast<TDocumentImageView*>(object)) return new TAccessibleDocument(view);
  return nullptr;
}

}  // namespace

void InstallDocumentAccessibility() {
  // The static is initialised once per process, so the factory is installed only once.
  static const bool installed = [] {
    QAccessible::installFactory(MakeDocumentInterface);
    return true;
  }();
  (void)installed;
}

TDocumentImageView::TDocumentImageView(const QImage& image, QWidget* parent)
    : QWidget(parent), image_(image) {
  InstallDocumentAccessibility();
  setFocusPolicy(Qt::StrongFocus);
}

void TDocumentImageView::SetLines(const std::vector<TDocumentLine>& lines) {
  // The old text is kept to tell the accessibility bus what was replaced.
  const QString old_text = text_;
  lines_ = lines;
  line_texts_.clear();
  line_starts_.clear();
  text_.clear();
  for (const TDocumentLine& line : lines_) {
    // A break goes before every line but the first, even after empty lines. The lines A, empty and
    // B give A, break, break, B with starts 0, 2 and 3. A leading empty line still gets its break,
    // because by then the starts list is no longer empty.
    if (!text_.isEmpty() || !line_starts_.empty()) text_ += u'\n';
    line_starts_.push_back(int(text_.size()));
    line_texts_ << QString::fromStdString(line.Text);
    text_ += line_texts_.back();
  }
  // A new text always starts with the caret at 0, and the bus hears the text change before the
  // caret event.
  caret_ = 0;
  QAccessibleTextUpdateEvent changed(this, 0, old_text, text_);
  QAccessible::updateAccessibility(&changed);
  QAccessibleTextCursorEvent moved(this, caret_);
  QAccessible::updateAccessibility(&moved);
  update();
}

void TDocumentImageView::SetName(const QString& name) {
  setAccessibleName(name);
}

QString TDocumentImageView::LineText(int line) const {
  return line >= 0 && line < line_texts_.size() ? line_texts_[line] : QString();
}

int TDocumentImageView::LineStart(int line) const {
  if (line_starts_.empty()) return 0;
  return line_starts_[size_t(std::clamp(line, 0, int(line_starts_.size()) - 1))];
}

int TDocumentImageView::CaretLine() const {
  if (line_starts_.empty()) return -1;
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), caret_);
  return int(after - line_starts_.begin()) - 1;
}

void TDocumentImageView::SetCaret(int offset) {
  const int line_before = CaretLine();
  caret_ = std::clamp(offset, 0, int(text_.size()));
  QAccessibleTextCursorEvent moved(this, caret_);
  QAccessible::updateAccessibility(&moved);
  const int line = CaretLine();
  // The signal goes out whenever the caret is on a line, and also when it leaves one. So the owner
  // scrolls even for a move within the same line.
  if (line != line_before || line >= 0) emit CaretLineChanged(LineRect(line));
  update();
}

double TDocumentImageView::Scale() const {
  // The image is stretched to the widget, so widget width over bitmap width scales the line
  // positions; a null or zero-width bitmap counts as 1.
  return image_.isNull() || image_.width() == 0 ? 1.0 : double(width()) / image_.width();
}

QRect TDocumentImageView::LineRect(int line) const {
  if (line < 0 || line >= int(lines_.size())) return {};
  const double scale = Scale();
  const TDocumentLine& l = lines_[size_t(line)];
  // The top and the bottom are scaled and truncated separately, with a height of at least 1. At
  // scale 0.5, Top 100 and Height 20 give top 50 and height 10.
  const int top = int(l.Top * scale);
  return QRect(0, top, width(), std::max(1, int((l.Top + l.Height) * scale) - top));
}

int TDocumentImageView::LineAt(int y) const {
  for (int line = 0; line < int(lines_.size()); ++line) {
    const QRect rect = LineRect(line);
    if (y < rect.top()) return std::max(0, line - 1);
    if (y <= rect.bottom()) return line;
  }
  return lines_.empty() ? -1 : int(lines_.size()) - 1;
}

int TDocumentImageView::LinesPerPage() const {
  const int shown = visibleRegion().boundingRect().height();
  const int line = CaretLine();
  if (line < 0 || shown <= 0) return 1;
  const int bottom = LineRect(line).top() + shown;
  int lines = 0;
  // Counts the lines after the caret's line whose bottoms lie within one shown height of its top.
  // It is at least 1, so paging always moves.
  for (int next = line + 1; next < LineCount() && LineRect(next).bottom() < bottom; ++next) ++lines;
  return std::max(1, lines);
}

void TDocumentImageView::keyPressEvent(QKeyEvent* event) {
  const int line = CaretLine();
  if (line < 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  const int last = LineCount() - 1;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const int line_end = LineStart(line) + int(LineText(line).size());
  switch (event->key()) {
    case Qt::Key_Up:
      SetCaret(LineStart(std::max(0, line - 1)));
      break;
    case Qt::Key_Down:
      SetCaret(LineStart(std::min(last, line + 1)));
      break;
    case Qt::Key_PageUp:
      SetCaret(LineStart(std::max(0, line - LinesPerPage())));
      break;
    case Qt::Key_PageDown:
      SetCaret(LineStart(std::min(last, line + LinesPerPage())));
      break;
    case Qt::Key_Home:
      SetCaret(ctrl ? 0 : LineStart(line));
      break;
    case Qt::Key_End:
      // Ctrl+End goes to the start of the last line, while End alone goes to the end of the
      // current line.
      SetCaret(ctrl ? LineStart(last) : line_end);
      break;
    case Qt::Key_Left:
      // Left and Right step one character and cross line breaks; SetCaret stops them at both ends
      // of the text.
      SetCaret(caret_ - 1);
      break;
    case Qt::Key_Right:
      SetCaret(caret_ + 1);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TDocumentImageView::mousePressEvent(QMouseEvent* event) {
  const int line = LineAt(int(event->position().y()));
  // A click moves the caret to the start of the clicked line and is still handled as usual.
  if (line >= 0) SetCaret(LineStart(line));
  QWidget::mousePressEvent(event);
}

void TDocumentImageView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (CaretLine() >= 0) emit CaretLineChanged(LineRect(CaretLine()));
  update();
}

void TDocumentImageView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void TDocumentImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (image_.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(rect(), image_);
  if (hasFocus() && CaretLine() >= 0) {
    // The caret's line, for whoever follows the screen reader by eye.
    const QRect line = LineRect(CaretLine()).adjusted(1, 0, -1, 0);
    p.fillRect(line, QColor(0x1f, 0x6f, 0xd1, 40));
    p.setPen(QPen(QColor(0x1f, 0x6f, 0xd1), 2));
    p.drawRect(line);
  }
}

}  // namespace fiscora
