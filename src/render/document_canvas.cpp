/*
 * Renders a document in two passes over the same layout callback. RenderDocument first runs it on
 * a measuring canvas, which has no bitmap; that canvas only moves the cursor by measured row and
 * QR heights, and becomes TooLarge once a block would pass the pixel limit. It then runs it on a
 * drawing canvas whose TWorkBitmap starts at the measured height; that pass draws, collects the
 * text lines and the optional trace, and Finish crops the bitmap to the cursor. TWorkBitmap keeps
 * a QPainter open on its image, so every replacement of the image ends the painter first and
 * begins a new one afterwards.
 */
#include "render/document_canvas.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/ui_thread.h"
#include "render/document_formats.h"
#include "render/verification_qr.h"

namespace fiscora {

namespace {

// The tallest a document of this width may be.
int MaxDocumentHeight(int width) {
  // Example: width 380 gives 67108864 / 380, truncated to 176602 rows.
  return static_cast<int>(std::min<std::int64_t>(kMaxDocumentPixels / std::max(1, width),
                                                 std::numeric_limits<int>::max()));
}

}  // namespace

std::string DocumentTooLargeMessage(int width) {
  return FormatPattern(tr("Документ слишком велик для показа: при ширине %d точек его высота "
                          "превысила бы %d точек."),
                       {std::to_string(width), std::to_string(MaxDocumentHeight(width))});
}

TWorkBitmap::TWorkBitmap(int width, int height) : FWidth(std::max(1, width)) {
  const int start = std::min(std::max(1, height), MaxDocumentHeight(FWidth));
  if (start >= 1) FImage = QImage(FWidth, start, QImage::Format_RGB32);
  if (FImage.isNull()) {
    // Too wide even for one row, or no memory: a one-pixel stand-in keeps the
    // painter valid while nothing more is drawn.
    FTooLarge = true;
    FImage = QImage(1, 1, QImage::Format_RGB32);
  }
  FImage.fill(0xFFFFFFFFu);
  Begin();
}

TWorkBitmap::~TWorkBitmap() {
  if (FPainter) FPainter->end();
}

void TWorkBitmap::Begin() {
  FPainter = std::make_unique<QPainter>(&FImage);
  FPainter->setRenderHint(QPainter::TextAntialiasing, true);
}

bool TWorkBitmap::EnsureHeight(int y) {
  if (FTooLarge) return false;
  if (y <= FImage.height()) return true;
  const int limit = MaxDocumentHeight(FWidth);
  if (y > limit) {
    FTooLarge = true;
    return false;
  }
  // Doubles the height, or jumps to the limit once past half of it, and never goes below y.
  // Example: height 1000, y 1200, limit 176602 gives 2000.
  const int newHeight =
      std::min(limit, std::max(y, FImage.height() > limit / 2 ? limit : FImage.height() * 2));
  QImage grown(FImage.width(), newHeight, FImage.format());
  if (grown.isNull()) {
    FTooLarge = true;  // no memory for it: refused like an oversized document
    return false;
  }
  grown.fill(0xFFFFFFFFu);
  // The painter is working on FImage, so it must end before the rows are copied. Same width and
  // format means equal bytesPerLine, and rows below the old height stay white.
  FPainter->end();
  const qsizetype bytes = FImage.bytesPerLine();
  for (int line = 0; line < FImage.height(); ++line) {
    std::memcpy(grown.scanLine(line), FImage.constScanLine(line), bytes);
  }
  FImage = std::move(grown);
  Begin();
  return true;
}

bool TWorkBitmap::CropInto(QImage& target, int height) {
  target = QImage();
  // Grows the bitmap when the cursor ended below it. A height of 0 still asks for one row, then
  // yields a null image and returns true.
  if (FTooLarge || !EnsureHeight(std::max(1, height))) return false;
  height = std::max(0, height);
  FPainter->end();
  if (height == FImage.height()) {
    target = std::move(FImage);  // exactly the document: handed over, not copied
    // The painter needs a live image to begin on again.
    FImage = QImage(1, 1, QImage::Format_RGB32);
  } else {
    target = FImage.copy(0, 0, FImage.width(), height);
  }
  Begin();
  return !target.isNull() || height == 0;
}

TDocumentCanvas::TDocumentCanvas(int width) : FWidth(std::max(1, width)) {}

TDocumentCanvas::TDocumentCanvas(int width, int workHeight, TRenderTrace* trace)
    : FWidth(std::max(1, width)),
      FWork(std::make_unique<TWorkBitmap>(FWidth, workHeight)),
      FTrace(trace) {}

bool TDocumentCanvas::Room(int y) {
  if (FTooLarge || (FWork && FWork->TooLarge())) return false;
  // Once set, FTooLarge stays set, so every later block returns 0.
  if (y > MaxDocumentHeight(FWidth)) FTooLarge = true;
  return !FTooLarge;
}

int TDocumentCanvas::DrawRow(TFieldRow& row, int lineLimit) {
  if (TooLarge()) return 0;
  // A zero-height band at the cursor, inset by FLeftOffset on both sides; the row's own layout
  // decides its height.
  const QRectF bounds(QPointF(FLeftOffset, FCursor), QPointF(FWidth - FLeftOffset, FCursor));
  if (!FWork) {
    const int height = MeasureFieldRow(row, bounds, lineLimit).Height();
    // A refused row returns 0, so Row advances only by its gap.
    return Room(FCursor + height) ? height : 0;
  }
  // Drawing follows a measuring pass that found the whole document in bounds,
  // on a bitmap of exactly its height.
  const TRowRect r = DrawFieldRow(row, FWork->Canvas(), bounds, 0x00000000u, lineLimit);
  // Rows whose cells show no text add nothing to Lines, though the trace still records them.
  if (std::string text = RowText(row); !text.empty())
    FLines.push_back({std::move(text), FCursor, r.Height()});
  if (FTrace != nullptr) {
    TTracedBlock b;
    b.Top = FCursor;
    b.Height = r.Height();
    b.LineLimit = lineLimit;
    for (const TDrawableField& f : row) {
      b.Texts.push_back(f.text);
      b.Widths.push_back(f.Width);
      b.HorzAligns.push_back(f.TextSettings.HorzAlign);
      b.VertAligns.push_back(f.TextSettings.VertAlign);
      b.FontSizes.push_back(f.TextSettings.Font.pixelSize());
      b.WordWraps.push_back(f.TextSettings.WordWrap);
      b.ShownLines.push_back(f.ShownLines);
      b.ShownPixelSizes.push_back(f.ShownPixelSize);
    }
    FTrace->push_back(std::move(b));
  }
  return r.Height();
}

void TDocumentCanvas::Separator() {
  if (!FWork || TooLarge()) return;
  DrawSeparator(FWork->Canvas(), FWidth, FCursor);
  if (FTrace != nullptr) {
    TTracedBlock b;
    b.Kind = TTracedBlock::TKind::Separator;
    b.Top = FCursor;
    FTrace->push_back(std::move(b));
  }
}

int TDocumentCanvas::QrCode(const std::string& content) {
  if (TooLarge()) return 0;
  if (!FWork) {
    // Measuring needs only the side PlaceQr gives for the encoded size, not any drawing.
    const int side = PlaceQr(EncodeVerificationQr(content).Size, FWidth).Side;
    return Room(FCursor + side) ? side : 0;
  }
  const int h = DrawVerificationQr(FWork->Canvas(), FWidth, FCursor, content);
  if (h > 0) FLines.push_back({tr("QR-код") + ": " + content, FCursor, h});
  if (FTrace != nullptr) {
    TTracedBlock b;
    b.Kind = TTracedBlock::TKind::QrCode;
    b.Top = FCursor;
    b.Height = h;
    b.Texts.push_back(content);
    FTrace->push_back(std::move(b));
  }
  return h;
}

TRenderResult TDocumentCanvas::Finish(QImage& target) {
  // A measuring canvas has no FWork and always ends refused.
  if (FWork && !FTooLarge && FWork->CropInto(target, FCursor))
    return TRenderResult{true, {}, std::move(FLines)};
  target = QImage();
  return TRenderResult{false, DocumentTooLargeMessage(FWidth), {}};
}

TRenderResult RenderDocument(QImage& target, int width, TRenderTrace* trace,
                             const std::function<void(TDocumentCanvas&)>& layout) {
  TDocumentCanvas measuring(width);
  layout(measuring);
  // Advance moves the cursor without Room, so the final cursor is checked as well.
  if (measuring.TooLarge() || measuring.Cursor() > MaxDocumentHeight(measuring.Width())) {
    target = QImage();
    return TRenderResult{false, DocumentTooLargeMessage(measuring.Width()), {}};
  }
  // Starting at the measured height lets CropInto usually hand the image over without a copy.
  TDocumentCanvas drawing(width, measuring.Cursor(), trace);
  layout(drawing);
  return drawing.Finish(target);
}

void RunOnGuiThread(const std::function<void()>& fn) {
  RunOnUiThreadAndWait(fn);
}

}  // namespace fiscora
