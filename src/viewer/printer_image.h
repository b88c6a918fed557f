#pragma once

// The printer byte stream of a document image (QtGui only), for the viewer and
// the command-line renderer.

#include <QImage>
#include <cstdint>
#include <vector>

namespace fiscora {

// BitmapToPrinterBytes over the image's pixels; colours are read as they are
// stored in 32-bit RGB (other formats are converted first), alpha ignored.
std::vector<uint8_t> ImageToPrinterBytes(const QImage& image);

}  // namespace fiscora
