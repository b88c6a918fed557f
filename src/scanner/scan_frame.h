#pragma once

// The per-frame picture work of the scanner on QImage bitmaps: taking a camera
// frame over, drawing the darkened surround and the green frame where the
// picture is shown, handing the scan area to the decoder, and reading image
// files. QtGui only.

#include <QImage>
#include <QRect>
#include <QString>
#include <cstddef>
#include <string>

#include "scanner/barcode_decoder.h"
#include "scanner/scan_geometry.h"

class QPainter;
class QRectF;

namespace fiscora {

// The pixel format pictures are converted to when the decoder cannot read
// their own.
constexpr QImage::Format kScanImageFormat = QImage::Format_RGB32;

// Takes a camera frame over as the frame bitmap: the bitmap shares the frame's
// pixels, in the frame's own format, and nothing ever draws on it, so they are
// never copied. A null frame leaves a 0 x 0 bitmap and returns false.
bool TakeOverFrame(QImage frame, QImage& bitmap);

// Darkens everything outside the scan rectangle by half and strokes the green
// frame around it, over a frameSize picture that the painter shows across
// target: the geometry is the frame's, scaled to the target, so the preview
// gets the overlay at the size it shows the picture.
void DrawScanOverlay(QPainter& painter, const QRectF& target, const QSize& frameSize,
                     const TScanRect& rect);

// Pixels handed to the decoder: an area of a bitmap that the crop keeps alive.
// Copies of it share the pixels, on any thread, as long as nobody writes to
// the bitmap.
struct TScanCrop {
  QImage Bitmap;
  QRect Area;  // inside Bitmap; empty when there is nothing to decode

  // The decoder's view of the area; valid while this crop lives.
  TScanPixels View() const;
};

// The area of a picture for the decoder: a view into the picture's own pixels
// when the decoder reads its format (32-bit RGB without premultiplied alpha,
// 8-bit grey), otherwise a converted copy of the area alone. The area is
// clipped to the picture.
TScanCrop CropOf(const QImage& picture, const QRect& area);

// The scan area of a frame.
TScanCrop CropScanArea(const QImage& frame, const TScanRect& rect);

// Decodes a crop, or a whole picture of any format.
std::optional<TDecodedBarcode> DecodeImage(const TScanCrop& crop,
                                           TDecodeSearch search = TDecodeSearch::CameraFrame);
std::optional<TDecodedBarcode> DecodeImage(const QImage& image,
                                           TDecodeSearch search = TDecodeSearch::CameraFrame);

// The largest picture file read, and the most pixels a picture may have once
// decoded (a 50-megapixel photo takes 200 MB as 32-bit RGB).
constexpr std::size_t kMaxPictureFileBytes = 64u << 20;
constexpr qint64 kMaxPicturePixels = 50'000'000;

// Why a picture file gave no picture.
enum class TPictureError {
  None,
  Unreadable,   // missing, no permission, a folder, a device, a read failure
  TooLarge,     // over kMaxPictureFileBytes, or over kMaxPicturePixels decoded
  NotAPicture,  // no image format of Qt's plugins reads it
};

struct TLoadedPicture {
  QImage Image;  // kScanImageFormat, transparent parts on white; null on failure
  TPictureError Error = TPictureError::None;
  std::string Reason;  // one line in English naming the limit or the system's reason
};

// Reads a picture file for decoding in any format Qt's image plugins read
// (PNG, JPEG, WebP, TIFF, BMP, GIF, SVG, ...), turned upright by its
// orientation tag when it has one. Only a regular file of at most
// kMaxPictureFileBytes is read, and only a picture of at most
// kMaxPicturePixels is decoded.
TLoadedPicture LoadCodePicture(const QString& path);

// The file name patterns of every picture format Qt's plugins read on this
// machine ("*.bmp *.gif *.jpeg ... *.webp").
QString PictureFilePatterns();

}  // namespace fiscora
