#pragma once

// The viewer's image of a document (Image1), and its text for whoever cannot
// see it.
//
// The document's bitmap is drawn scaled to the widget. Its text, the lines the
// renderer drew in their order, is what a screen reader is given: the widget is
// a read-only document on the accessibility bus whose text is those lines, one
// per line, and whose caret is a line of the document. It takes the keyboard
// focus: Up and Down move the caret a line (the screen reader reads it), Page Up
// and Page Down a screenful, Ctrl+Home and Ctrl+End to the first and the last
// line, Home, End, Left and Right within the line; the view scrolls to the
// caret's line and marks it while it has the focus.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "render/document_canvas.h"

namespace fiscora {

class TDocumentImageView : public QWidget {
  Q_OBJECT
 public:
  // `image` is the viewer's bitmap, which the view draws as it stands.
  TDocumentImageView(const QImage& image, QWidget* parent);

  // The text of the document now in the image; the caret goes to its start.
  void SetLines(const std::vector<TDocumentLine>& lines);
  // The name a screen reader gives the document ("Документ"), already looked up.
  void SetName(const QString& name);

  // The document's text: its lines joined by line breaks.
  const QString& Text() const { return text_; }
  int LineCount() const { return int(lines_.size()); }
  QString LineText(int line) const;
  // The caret, as an offset into Text(), and the line it is on (-1: no text).
  int Caret() const { return caret_; }
  int CaretLine() const;
  // Moves the caret (clamped to the text), scrolls its line into view and tells
  // a screen reader.
  void SetCaret(int offset);
  // The offset where `line` starts.
  int LineStart(int line) const;
  // Where `line` stands in the widget, scaled as the image is shown; empty for
  // no such line.
  QRect LineRect(int line) const;
  // The line at the widget position `y`, or -1.
  int LineAt(int y) const;

 signals:
  // The caret moved to another line: the scroll box brings it into view.
  void CaretLineChanged(const QRect& line_rect);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  double Scale() const;
  // Lines that fit in the part of the view that shows.
  int LinesPerPage() const;

  const QImage& image_;
  std::vector<TDocumentLine> lines_;
  QStringList line_texts_;
  std::vector<int> line_starts_;  // offset of each line in text_
  QString text_;
  int caret_ = 0;
};

// Installs the accessible interface of the document view; later calls do nothing.
void InstallDocumentAccessibility();

}  // namespace fiscora
