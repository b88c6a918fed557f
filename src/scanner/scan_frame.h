#pragma once

// The per-frame picture work of the scanner on QImage bitmaps: copying a camera
// frame, drawing the darkened surround and the green frame, cutting out the scan
// area for the decoder, and reading image files. QtGui only.

#include <QImage>
#include <QString>

#include "scanner/barcode_decoder.h"
#include "scanner/scan_geometry.h"

namespace fiscora {

// The pixel format of the frame bitmap and of every picture handed to the decoder.
constexpr QImage::Format kScanImageFormat = QImage::Format_RGB32;

// Copies a camera frame into the frame bitmap, resizing it to the frame. A frame
// that cannot be copied leaves a 0 x 0 bitmap and returns false. A frame in the
// bitmap's format that nobody else holds is taken over as it is; otherwise its
// pixels are copied, at the latest when the overlay is drawn.
bool CopyFrame(QImage frame, QImage& bitmap);

// Darkens everything outside the scan rectangle by half and strokes the green
// frame around it, on the bitmap itself.
void DrawScanOverlay(QImage& bitmap, const TScanRect& rect);

// A new bitmap holding the scan area of the frame bitmap.
QImage CropScanArea(const QImage& bitmap, const TScanRect& rect);

// The decoder's view of a bitmap in kScanImageFormat (or 8-bit grey); the bitmap
// must outlive the view.
TScanPixels ScanPixelsOf(const QImage& image);

// Decodes a whole bitmap of any format.
std::optional<TDecodedBarcode> DecodeImage(const QImage& image,
                                           TDecodeSearch search = TDecodeSearch::CameraFrame);

// Reads a picture file for decoding, turned upright by its orientation tag when
// it has one; a null image when the file cannot be read as a picture.
QImage LoadCodeImage(const QString& path);

}  // namespace fiscora
