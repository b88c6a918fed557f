#pragma once

// Cells and rows of a document: a row is one or more text cells side by side.
// DrawFieldRow measures a row, draws it at the given position and returns its
// rectangle; MeasureFieldRow measures it alone. The document face and the base
// cell style live here too.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <memory>
#include <string>
#include <vector>

namespace fiscora {

enum class TTextAlign { Center, Leading, Trailing };

// Left, top, right, bottom in pixels (inner padding of a cell).
struct TBounds {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};

// Integer rectangle given by its edges; Right and Bottom are exclusive.
struct TRowRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// Style of one cell's text.
struct TTextSettings {
  QFont Font;
  QRgb FontColor = 0xFF000000u;
  TTextAlign HorzAlign = TTextAlign::Leading;
  TTextAlign VertAlign = TTextAlign::Leading;
  bool WordWrap = true;
};

// One text cell of a row.
struct TDrawableField {
  QRectF TextRect;                         // written by DrawFieldRow: where the text is placed
  std::shared_ptr<const TBounds> Margins;  // shared by all cells of a document
  std::string text;
  TTextSettings TextSettings;  // each cell has its own copy
  int Width = 0;
  // An amount or a count: every digit must show. Instead of breaking, the text
  // is drawn smaller until it fits on one line; should it still not fit, it
  // breaks between characters and its row grows past the line limit.
  bool ShrinkToFit = false;
  // Written by DrawFieldRow: the lines drawn, top to bottom (the last ending in
  // "…" when lines were left out), and the em height they were drawn at.
  std::vector<std::string> ShownLines;
  int ShownPixelSize = 0;
};

using TFieldRow = std::vector<TDrawableField>;

// The text of a row of cells as drawn (after DrawFieldRow): each cell's shown
// lines joined by a space, the cells side by side; empty cells are left out.
std::string RowText(const TFieldRow& row);

// The face used for every document, bold, at the given em height in pixels. The
// faces travel inside the program (Roboto, with DejaVu Sans for characters it
// lacks) and are registered on first use, so a document looks the same on every
// machine whatever fonts it has; needs a QGuiApplication.
QFont DocumentFont(int pixelSize);
// Family name of the document face (empty until a QGuiApplication exists).
QString DocumentFontFamily();

// Base style of a document's cells: bold black text of the given size, top-left
// aligned, word wrap on.
TTextSettings BaseTextSettings(int pixelSize);

// Trunc(W * percent / 100).
int PercentWidth(int width, int percent);

// Round half to even, as the layouts round measured heights.
int RoundHalfEven(double value);

// The tallest a row of these cells may be with the given line limit: n lines of
// the tallest cell font plus the vertical margins. 0 for an empty row.
int RowHeightCap(const TFieldRow& row, int lineLimit);

// Measures one row as DrawFieldRow does, writing each cell's TextRect, without
// drawing it; returns the row rectangle.
TRowRect MeasureFieldRow(TFieldRow& row, const QRectF& bounds, int lineLimit);

// Measures and draws one row at (left, top) up to right; writes each cell's
// TextRect and returns the row rectangle (Bottom = Top + row height). Frames are
// stroked with borderColor (a fully transparent colour draws none).
//
// Wrapping breaks at word boundaries, and inside a word only when the word alone
// is wider than its cell, so no character is ever cut off at the cell's edge.
// A text that needs more lines than the row allows shows its first lines whole,
// the last one shown ending in an ellipsis.
TRowRect DrawFieldRow(TFieldRow& row, QPainter& canvas, const QRectF& bounds, QRgb borderColor,
                      int lineLimit);

// Dashed separator across the whole width at y: stroke 2, 6 pixels on, 2 off.
void DrawSeparator(QPainter& canvas, int width, int y);

}  // namespace fiscora
