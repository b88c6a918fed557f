#pragma once

// Drawing primitives shared by the receipt and report renderers.
//
// A document is a vertical sequence of rows; a row is one or more text cells side
// by side. DrawFieldRow measures a row, draws it at the current vertical position
// and returns its rectangle; the renderer advances its cursor by the row height.
// All drawing happens on a work bitmap which is cropped into the caller's bitmap
// at the end.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/translate.h"
#include "model/proto/common.h"
#include "model/proto/service.h"

namespace fiscora {

// Documents are one receipt roll wide unless the caller asks otherwise.
inline constexpr int kDefaultDocumentWidth = 380;

// The largest image a document may have: 64 million pixels, 256 MB at four
// bytes a pixel. A 1,000-line receipt at 576 dots is about 57,000 pixels tall,
// under half of it; a document that would pass it is refused rather than allowed
// to exhaust the machine's memory.
inline constexpr std::int64_t kMaxDocumentPixels = 64LL * 1024 * 1024;

// One line of a document's text, as it stands on the image: a row of cells,
// their texts as drawn (wrapped lines joined, a cut text ending in "…") side by
// side, or the verification QR code with its content.
struct TDocumentLine {
  std::string Text;
  int Top = 0;     // pixels from the top of the image
  int Height = 0;  // pixels
};

// What a renderer made of a document. When the document would pass
// kMaxDocumentPixels nothing is drawn, the caller's image is left empty and
// Message says so in the user's language, ready to be shown as it stands.
// Otherwise Lines is the document's text in drawing order, top to bottom, for
// whoever cannot see the image (a screen reader reads a receipt from it).
struct TRenderResult {
  bool Drawn = true;
  std::string Message;
  std::vector<TDocumentLine> Lines;
  explicit operator bool() const { return Drawn; }
};

// "Документ слишком велик для показа: ..." for a document of this width.
std::string DocumentTooLargeMessage(int width);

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

// The language-pack form of a caption on a document.
inline std::string tr(std::string_view text) {
  return TranslateText(text);
}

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

// The bitmap a document is drawn on. RenderDocument makes it exactly as tall as
// the measured document; asked for more room (a crop below its end) it grows
// downwards, keeping what is drawn, up to kMaxDocumentPixels and no further.
class TWorkBitmap {
 public:
  // Starts at the given height, or lower when that would pass the limit.
  TWorkBitmap(int width, int height);
  ~TWorkBitmap();
  TWorkBitmap(const TWorkBitmap&) = delete;
  TWorkBitmap& operator=(const TWorkBitmap&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FImage.height(); }
  QPainter& Canvas() { return *FPainter; }
  // Makes sure rows down to y (exclusive) lie inside the bitmap. False, and from
  // then on TooLarge(), when a document that tall would pass the limit or the
  // memory for it cannot be had.
  bool EnsureHeight(int y);
  bool TooLarge() const { return FTooLarge; }
  // Copies the area (0, 0, width, height) into target, resized to exactly that.
  // False, leaving target empty, when the bitmap is TooLarge().
  bool CropInto(QImage& target, int height);

 private:
  void Begin();
  int FWidth = 0;
  bool FTooLarge = false;
  QImage FImage;
  std::unique_ptr<QPainter> FPainter;
};

// What a renderer put where, for callers that inspect a document's layout
// (tests, diagnostics). Rows list their cells' texts, widths and styles.
struct TTracedBlock {
  enum class TKind { Row, Separator, QrCode };
  TKind Kind = TKind::Row;
  int Top = 0;
  int Height = 0;
  std::vector<std::string> Texts;
  std::vector<int> Widths;
  std::vector<TTextAlign> HorzAligns;
  std::vector<TTextAlign> VertAligns;
  std::vector<int> FontSizes;  // em height in pixels
  std::vector<bool> WordWraps;
  std::vector<std::vector<std::string>> ShownLines;  // per cell, as drawn
  std::vector<int> ShownPixelSizes;
  int LineLimit = 0;
};
using TRenderTrace = std::vector<TTracedBlock>;

// Builds rows and keeps the vertical cursor. A measuring canvas lays rows out
// and moves the cursor without drawing, and stops once the document would pass
// kMaxDocumentPixels; a drawing canvas draws them on a work bitmap.
class TDocumentCanvas {
 public:
  // Measuring.
  explicit TDocumentCanvas(int width);
  // Drawing, on a work bitmap that starts workHeight tall.
  TDocumentCanvas(int width, int workHeight, TRenderTrace* trace = nullptr);

  int Width() const { return FWidth; }
  int Cursor() const { return FCursor; }
  // The document has outgrown kMaxDocumentPixels; nothing more is laid out.
  bool TooLarge() const { return FTooLarge || (FWork && FWork->TooLarge()); }
  void Advance(int dy) { FCursor += dy; }
  void SetLeftOffset(int offset) { FLeftOffset = offset; }

  // Draws a row at the cursor and returns its height (the cursor does not move).
  int DrawRow(TFieldRow& row, int lineLimit = 4);
  // Draws the row and advances the cursor by its height plus gap.
  void Row(TFieldRow& row, int gap = 0, int lineLimit = 4) {
    FCursor += DrawRow(row, lineLimit) + gap;
  }
  void Separator();
  // Draws the verification QR code at the cursor and returns its height (the
  // cursor does not move).
  int QrCode(const std::string& content);
  // Crops the finished document (height = cursor) into target; a document that
  // grew too large leaves target empty and is reported as refused.
  TRenderResult Finish(QImage& target);

 private:
  // Whether a document down to y stays within kMaxDocumentPixels; once it does
  // not, the canvas is TooLarge() and lays out nothing more.
  bool Room(int y);

  int FWidth;
  std::unique_ptr<TWorkBitmap> FWork;  // none while measuring
  bool FTooLarge = false;
  TRenderTrace* FTrace = nullptr;
  std::vector<TDocumentLine> FLines;  // the text drawn, when drawing
  int FCursor = 5;
  int FLeftOffset = 1;
};

// Renders a document whose rows `layout` puts on a canvas: first on a measuring
// canvas, which learns the height and refuses a document that would pass
// kMaxDocumentPixels before any bitmap is made, then on a bitmap of exactly that
// height, which ends in target. `layout` must lay out the same rows both times.
TRenderResult RenderDocument(QImage& target, int width, TRenderTrace* trace,
                             const std::function<void(TDocumentCanvas&)>& layout);

// Number and date formats. The decimal separator and the time separator follow
// the process locale (QLocale()).
std::string LocaleDecimalSeparator();
std::string LocaleTimeSeparator();
// Fixed decimals: "0.00" is FormatFixed(v, 2), "0.000" is FormatFixed(v, 3).
std::string FormatFixed(double value, int decimals);
// Up to two decimals, trailing zeros dropped ("0.##").
std::string FormatUpToTwo(double value);
// Decimal integer padded on the left with "0" to at least the given digits.
std::string ZeroPad(std::uint64_t value, int digits);

// A document moment; a zero year, month or day is the zero date-time, which
// prints as 30.12.1899 00:00:00.
struct TCalendarMoment {
  unsigned Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
TCalendarMoment DocumentMoment(const proto::common::TDateTime& d);

// Registration data to print: absent parts read as empty texts.
const proto::service::TRegInfo& RegInfoOrEmpty(const std::optional<proto::service::TRegInfo>& r);
// "dd.mm.yyyy"
std::string FormatDocDate(const TCalendarMoment& m);
// "hh:nn:ss" with the locale's time separator
std::string FormatDocTime(const TCalendarMoment& m);
// "dd.mm.yyyy hh:nn:ss"
std::string FormatDocDateTime(const TCalendarMoment& m);

// printf-style "%d" / "%s" filling for the translated line patterns.
std::string FormatPattern(std::string_view pattern, const std::vector<std::string>& args);

// Every replacement of from in text by to.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// Runs fn on the thread of the application object, waiting until it is done;
// runs it inline when already there (or when there is no application object).
void RunOnGuiThread(const std::function<void()>& fn);

}  // namespace fiscora
