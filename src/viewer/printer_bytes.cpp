#include "viewer/printer_bytes.h"

#include <algorithm>

namespace fiscora {

namespace {

constexpr int kBandRows = 24;

size_t BandCount(int height) {
  return height <= 0 ? 0 : static_cast<size_t>((height + kBandRows - 1) / kBandRows);
}

}  // namespace

size_t PrinterStreamSize(int width, int height) {
  const size_t w = static_cast<size_t>(std::max(width, 0));
  return 3 + BandCount(height) * (5 + 3 * w + 1) + 3 + 2;
}

TCustomBitmapData BitmapToDots(const TPixelView& bitmap) {
  TCustomBitmapData data;
  if (bitmap.Pixels == nullptr || bitmap.Width <= 0 || bitmap.Height <= 0) return data;
  data.Width = bitmap.Width;
  data.Height = bitmap.Height;
  const size_t w = static_cast<size_t>(bitmap.Width);
  data.Dots.resize(w * static_cast<size_t>(bitmap.Height));
  uint8_t* out = data.Dots.data();
  for (int y = 0; y < bitmap.Height; ++y) {
    const uint32_t* row = bitmap.Pixels + static_cast<size_t>(y) * bitmap.PixelsPerLine;
    for (size_t x = 0; x < w; ++x) out[x] = IsBlackDot(row[x]) ? 1 : 0;
    out += w;
  }
  return data;
}

std::vector<uint8_t> DotsToPrinterBytes(const TCustomBitmapData& dots) {
  const int width = std::max(dots.Width, 0);
  const int height = std::max(dots.Height, 0);
  const size_t w = static_cast<size_t>(width);
  // Rows the dots actually hold; any missing row prints white.
  const size_t filled = w == 0 ? 0 : std::min(dots.Dots.size() / w, static_cast<size_t>(height));
  std::vector<uint8_t> out(PrinterStreamSize(width, height), 0);
  size_t pos = 0;
  auto put = [&](std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out[pos++] = b;
  };
  put({0x1B, 0x33, 24});
  const uint8_t nL = static_cast<uint8_t>(w % 256);
  const uint8_t nH = static_cast<uint8_t>((w / 256) % 256);
  for (int band = 0; band < height; band += kBandRows) {
    put({0x1B, 0x2A, 33, nL, nH});
    uint8_t* columns = out.data() + pos;  // already zero: rows below the raster stay 0
    const int rows = std::min(kBandRows, static_cast<int>(filled) - band);
    for (int r = 0; r < rows; ++r) {
      const uint8_t* row = dots.Dots.data() + static_cast<size_t>(band + r) * w;
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (r % 8));
      uint8_t* target = columns + r / 8;
      for (size_t x = 0; x < w; ++x) {
        target[3 * x] |= static_cast<uint8_t>(row[x] != 0 ? bit : 0);
      }
    }
    pos += 3 * w;
    put({0x0A});
  }
  put({0x1B, 0x33, 30, 0x0A, 0x0A});
  return out;
}

std::vector<uint8_t> BitmapToPrinterBytes(const TPixelView& bitmap) {
  return DotsToPrinterBytes(BitmapToDots(bitmap));
}

}  // namespace fiscora
