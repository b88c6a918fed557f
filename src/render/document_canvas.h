#pragma once

// The canvas a renderer lays a document out on: the work bitmap it is drawn on,
// the vertical cursor, the trace of what went where, and the size limit that
// refuses a document before any bitmap is made.

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/cell_layout.h"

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

// Runs fn on the thread of the application object, waiting until it is done;
// runs it inline when already there (or when there is no application object).
void RunOnGuiThread(const std::function<void()>& fn);

}  // namespace fiscora
