#include "scanner/scan_frame.h"

#include <QImageReader>
#include <QPainter>
#include <QPolygonF>

namespace fiscora {

namespace {

QPolygonF ToPolygon(const TShadePolygon& points) {
  QPolygonF polygon;
  polygon.reserve(static_cast<int>(points.size()));
  for (const TPointF& p : points) polygon << QPointF(p.X, p.Y);
  return polygon;
}

}  // namespace

bool CopyFrame(QImage frame, QImage& bitmap) {
  // Drawing on the bitmap detaches it from a frame that is still shared.
  bitmap = std::move(frame).convertToFormat(kScanImageFormat);
  if (bitmap.isNull()) {
    bitmap = QImage();
    return false;
  }
  return true;
}

void DrawScanOverlay(QImage& bitmap, const TScanRect& rect) {
  if (bitmap.isNull()) return;
  const int w = bitmap.width();
  const int h = bitmap.height();
  QPainter painter(&bitmap);
  // Without anti-aliasing the two shaded halves meet along their diagonals
  // without a lighter or darker seam.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.setOpacity(kShadeOpacity);
  painter.drawPolygon(ToPolygon(UpperLeftShade(w, h, rect)));
  painter.drawPolygon(ToPolygon(LowerRightShade(w, h, rect)));

  painter.setOpacity(1);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgba(kOutlineArgb), kOutlineWidth, Qt::SolidLine, Qt::SquareCap,
                      Qt::MiterJoin));
  const TScanRect o = OutlineRectFor(rect);
  painter.drawRect(QRectF(QPointF(o.Left, o.Top), QPointF(o.Right, o.Bottom)));
}

QImage CropScanArea(const QImage& bitmap, const TScanRect& rect) {
  const TCropArea crop = ScanCropFor(rect);
  if (crop.Empty()) return {};
  return bitmap.copy(crop.X, crop.Y, crop.Width, crop.Height);
}

TScanPixels ScanPixelsOf(const QImage& image) {
  TScanPixels view;
  if (image.isNull()) return view;
  view.Data = image.constBits();
  view.Width = image.width();
  view.Height = image.height();
  view.RowStride = static_cast<int>(image.bytesPerLine());
  view.Layout = image.format() == QImage::Format_Grayscale8 ? TScanPixelLayout::Gray8
                                                            : TScanPixelLayout::Rgb32;
  return view;
}

std::optional<TDecodedBarcode> DecodeImage(const QImage& image, TDecodeSearch search) {
  if (image.isNull()) return std::nullopt;
  const bool direct = image.format() == kScanImageFormat ||
                      image.format() == QImage::Format_ARGB32 ||
                      image.format() == QImage::Format_Grayscale8;
  const QImage decodable = direct ? image : image.convertToFormat(kScanImageFormat);
  return DecodeBarcode(ScanPixelsOf(decodable), search);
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
