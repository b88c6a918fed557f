#include "scanner/scan_frame.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "common/file_io.h"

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
  view.Data = Bitmap.constBits() + Area.y() * stride + qsizetype{Area.x()} * (gray ? 1 : 4);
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

TLoadedPicture LoadCodePicture(const QString& path) {
  const TFileReadResult file = ReadRegularFile(path.toStdString(), kMaxPictureFileBytes);
  if (!file.ok()) {
    return {{},
            file.error == TFileReadError::TooLarge ? TPictureError::TooLarge
                                                   : TPictureError::Unreadable,
            FileReadErrorText(file, kMaxPictureFileBytes)};
  }
  QByteArray bytes = QByteArray::fromStdString(file.bytes);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  if (!reader.canRead()) {
    return {{}, TPictureError::NotAPicture, "not a picture in a format this machine reads"};
  }
  // The size from the header, before any pixel is decoded; the allocation
  // limit stops a picture whose header understates it.
  const QSize size = reader.size();
  const qint64 pixels = static_cast<qint64>(size.width()) * size.height();
  if (size.isValid() && pixels > kMaxPicturePixels) {
    return {{},
            TPictureError::TooLarge,
            std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                " pixels, more than " + std::to_string(kMaxPicturePixels) + " pixels"};
  }
  // Eight bytes a pixel: a 16-bit picture is decoded at that depth first.
  QImageReader::setAllocationLimit(static_cast<int>(kMaxPicturePixels * 8 / (1 << 20)) + 1);
  QImage image = reader.read();
  if (image.isNull()) {
    return {{},
            TPictureError::NotAPicture,
            "not readable as a picture: " + reader.errorString().toStdString()};
  }
  if (static_cast<qint64>(image.width()) * image.height() > kMaxPicturePixels) {
    return {
        {}, TPictureError::TooLarge, "more than " + std::to_string(kMaxPicturePixels) + " pixels"};
  }
  // Transparent parts (a code saved as black on transparent) count as white paper.
  if (image.hasAlphaChannel()) {
    QImage onWhite(image.size(), kScanImageFormat);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, image);
    painter.end();
    return {std::move(onWhite), TPictureError::None, {}};
  }
  return {image.convertToFormat(kScanImageFormat), TPictureError::None, {}};
}

QString PictureFilePatterns() {
  QStringList patterns;
  for (const QByteArray& suffix : QImageReader::supportedImageFormats()) {
    patterns << QStringLiteral("*.") + QString::fromLatin1(suffix);
  }
  return patterns.join(QLatin1Char(' '));
}

}  // namespace fiscora
