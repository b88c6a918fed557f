/*
 * Turns a QImage into the printer stream by getting its pixels into 32-bit RGB or ARGB and passing
 * them to BitmapToPrinterBytes as a view.
 */
#include "viewer/printer_image.h"

#include "viewer/printer_bytes.h"

namespace fiscora {

std::vector<uint8_t> ImageToPrinterBytes(const QImage& image) {
  QImage pixels = image;
  if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32) {
    pixels.convertTo(QImage::Format_ARGB32);
  }
  TPixelView view;
  if (!pixels.isNull()) {
    view.Pixels = reinterpret_cast<const uint32_t*>(pixels.constBits());
    view.Width = pixels.width();
    view.Height = pixels.height();
    // bytesPerLine counts bytes, so dividing by four gives the row stride in pixels.
    view.PixelsPerLine = static_cast<size_t>(pixels.bytesPerLine()) / sizeof(uint32_t);
  }
  return BitmapToPrinterBytes(view);
}

}  // namespace fiscora
