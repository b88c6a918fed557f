#include "scanner/scan_frame.h"

#include <QImageReader>
#include <QPainter>

namespace fiscora {

namespace {

QRectF ToRect(const TScanRect& r) {
  return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom));
}

// Formats whose pixels the decoder reads where they are. ARGB32 keeps its
// colours unpremultiplied, so ignoring its alpha reads what converting it to
// RGB32 would give; premultiplied formats are converted.
bool DecoderReads(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_Grayscale8;
}

}  // namespace

bool TakeOverFrame(QImage frame, QImage& bitmap) {
  bitmap = std::move(frame);
  return !bitmap.isNull();
}

void DrawScanOverlay(QPainter& painter, const QRectF& target, const QSize& frameSize,
                     const TScanRect& rect) {
  if (frameSize.isEmpty() || target.isEmpty()) return;
  const int w = frameSize.width();
  const int h = frameSize.height();
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / w, target.height() / h);
  // Without anti-aliasing the shaded parts meet without a lighter or darker
  // seam. Rectangles are filled a row span at a time; a polygon would go
  // through the scanline rasterizer at about three times the cost.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.setOpacity(kShadeOpacity);
  for (const TScanRect& shade : ShadeRectsFor(w, h, rect)) {
    if (shade.Right > shade.Left && shade.Bottom > shade.Top) painter.drawRect(ToRect(shade));
  }

  // The stroke is 3 frame pixels thick: scaled with the picture, and never
  // thinner than one pixel of the preview.
  painter.setOpacity(1);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgba(kOutlineArgb), kOutlineWidth, Qt::SolidLine, Qt::SquareCap,
                      Qt::MiterJoin));
  painter.drawRect(ToRect(OutlineRectFor(rect)));
  painter.restore();
}

TScanPixels TScanCrop::View() const {
  TScanPixels view;
  if (!DecoderReads(Bitmap.format()) || Area.isEmpty()) return view;
  const bool gray = Bitmap.format() == QImage::Format_Grayscale8;
  const qsizetype stride = Bitmap.bytesPerLine();
  view.Data = Bitmap.constBits() + Area.y() * stride + Area.x() * (gray ? 1 : 4);
  view.Width = Area.width();
  view.Height = Area.height();
  view.RowStride = static_cast<int>(stride);
  view.Layout = gray ? TScanPixelLayout::Gray8 : TScanPixelLayout::Rgb32;
  return view;
}

TScanCrop CropOf(const QImage& picture, const QRect& area) {
  const QRect inside = area.intersected(picture.rect());
  if (inside.isEmpty()) return {};
  if (DecoderReads(picture.format())) return {picture, inside};
  // Only the area's pixels are converted.
  QImage converted =
      (inside == picture.rect() ? picture : picture.copy(inside)).convertToFormat(kScanImageFormat);
  if (converted.isNull()) return {};
  const QRect all = converted.rect();
  return {std::move(converted), all};
}

TScanCrop CropScanArea(const QImage& frame, const TScanRect& rect) {
  const TCropArea crop = ScanCropFor(rect);
  if (crop.Empty()) return {};
  return CropOf(frame, QRect(crop.X, crop.Y, crop.Width, crop.Height));
}

std::optional<TDecodedBarcode> DecodeImage(const TScanCrop& crop, TDecodeSearch search) {
  const TScanPixels view = crop.View();
  if (view.Data == nullptr) return std::nullopt;
  return DecodeBarcode(view, search);
}

std::optional<TDecodedBarcode> DecodeImage(const QImage& image, TDecodeSearch search) {
  return DecodeImage(CropOf(image, image.rect()), search);
}

QImage LoadCodeImage(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return {};
  // Transparent parts (a code saved as black on transparent) count as white paper.
  if (image.hasAlphaChannel()) {
    QImage onWhite(image.size(), kScanImageFormat);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, image);
    painter.end();
    return onWhite;
  }
  return image.convertToFormat(kScanImageFormat);
}

}  // namespace fiscora
