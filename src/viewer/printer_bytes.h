#pragma once

// The receipt printer's raster byte stream (ESC/POS bit-image bands) built from
// a document bitmap. Plain C++ over a pixel buffer, so the viewer, the command
// line renderer and the tests share it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fiscora {

// A read-only view of 32-bit pixels 0xAARRGGBB, row after row from the top (the
// layout of QImage::Format_RGB32 and Format_ARGB32). Alpha is ignored.
struct TPixelView {
  const uint32_t* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  size_t PixelsPerLine = 0;  // distance between the starts of two rows
};

// The monochrome raster of one document.
struct TCustomBitmapData {
  // One entry per pixel, row after row from the top (index = y * Width + x);
  // 1 is a black dot, 0 a white one.
  std::vector<uint8_t> Dots;
  int32_t Height = 0;
  int32_t Width = 0;
};

// True when the pixel prints black: grey = trunc(0.3 R + 0.59 G + 0.11 B) is
// below 128. Computed in whole hundredths, so a pixel whose grey is exactly 128
// (128, 128, 128 among others) prints white as it should.
inline bool IsBlackDot(uint32_t pixel) {
  const uint32_t r = (pixel >> 16) & 0xFF;
  const uint32_t g = (pixel >> 8) & 0xFF;
  const uint32_t b = pixel & 0xFF;
  return 30 * r + 59 * g + 11 * b < 12800;
}

// Reads the pixels into dots.
TCustomBitmapData BitmapToDots(const TPixelView& bitmap);

// The printer stream of a raster: ESC 3 24; for each band of 24 rows an ESC * 33
// header with the width, three bytes per column (top row in the most significant
// bit, rows below the raster 0) and a line feed; then ESC 3 30 and two line feeds.
// No initialisation and no cut.
std::vector<uint8_t> DotsToPrinterBytes(const TCustomBitmapData& dots);

// Both steps at once: the printer stream of a bitmap.
std::vector<uint8_t> BitmapToPrinterBytes(const TPixelView& bitmap);

// Length of the stream for a raster of the given size:
// 3 + bands * (5 + 3 * width + 1) + 3 + 2.
size_t PrinterStreamSize(int width, int height);

}  // namespace fiscora
