#include "viewer/printer_bytes.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fiscora {

namespace {

constexpr int kBandRows = 24;

#if defined(__SSE2__)
// 30 R + 59 G + 11 B of four pixels, in 32-bit lanes: the bytes B, R and G, A
// are taken as 16-bit halves and multiplied and added pairwise.
inline __m128i GreySum4(const uint32_t* pixels) {
  const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  const __m128i blueRed = _mm_and_si128(px, _mm_set1_epi32(0x00FF00FF));
  const __m128i greenAlpha = _mm_srli_epi16(px, 8);
  return _mm_add_epi32(_mm_madd_epi16(blueRed, _mm_set1_epi32((30 << 16) | 11)),
                       _mm_madd_epi16(greenAlpha, _mm_set1_epi32(59)));
}

// 0xFF for each of sixteen pixels that prints black, 0 for white (the sums are
// at most 25,500, so they pack into 16 bits exactly).
inline __m128i BlackMask16(const uint32_t* pixels) {
  const __m128i limit = _mm_set1_epi16(12800);
  const __m128i low =
      _mm_cmplt_epi16(_mm_packs_epi32(GreySum4(pixels), GreySum4(pixels + 4)), limit);
  const __m128i high =
      _mm_cmplt_epi16(_mm_packs_epi32(GreySum4(pixels + 8), GreySum4(pixels + 12)), limit);
  return _mm_packs_epi16(low, high);
}
#endif

// Writes the column bytes of up to eight rows (`count`, top row in the most
// significant bit) for `width` columns, every third byte from `columns` on.
void GatherColumnBytes(const uint32_t* const* rows, int count, size_t width, uint8_t* columns) {
  size_t x = 0;
#if defined(__SSE2__)
  alignas(16) uint8_t bytes[16];
  for (; x + 16 <= width; x += 16) {
    __m128i column = _mm_setzero_si128();
    for (int i = 0; i < count; ++i) {
      const __m128i bit = _mm_set1_epi8(static_cast<char>(0x80 >> i));
      column = _mm_or_si128(column, _mm_and_si128(BlackMask16(rows[i] + x), bit));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), column);
    for (size_t j = 0; j < 16; ++j) columns[3 * (x + j)] = bytes[j];
  }
#endif
  for (; x < width; ++x) {
    uint8_t column = 0;
    for (int i = 0; i < count; ++i) {
      if (IsBlackDot(rows[i][x])) column |= static_cast<uint8_t>(0x80 >> i);
    }
    columns[3 * x] = column;
  }
}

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

namespace {

// The stream's frame for a raster of width x height: ESC 3 24, each band's
// header, column bytes and line feed, then ESC 3 30 and two line feeds.
// `fillBand(top, columns)` writes the 3 * width column bytes of the band whose
// first row is `top`; they start out as 0.
template <typename FillBand>
std::vector<uint8_t> BuildStream(int width, int height, FillBand fillBand) {
  const size_t w = static_cast<size_t>(std::max(width, 0));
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
    fillBand(band, out.data() + pos);
    pos += 3 * w;
    put({0x0A});
  }
  put({0x1B, 0x33, 30, 0x0A, 0x0A});
  return out;
}

}  // namespace

std::vector<uint8_t> DotsToPrinterBytes(const TCustomBitmapData& dots) {
  const int height = std::max(dots.Height, 0);
  const size_t w = static_cast<size_t>(std::max(dots.Width, 0));
  // Rows the dots actually hold; any missing row prints white.
  const size_t filled = w == 0 ? 0 : std::min(dots.Dots.size() / w, static_cast<size_t>(height));
  return BuildStream(dots.Width, height, [&](int band, uint8_t* columns) {
    const int rows = std::min(kBandRows, static_cast<int>(filled) - band);
    for (int r = 0; r < rows; ++r) {
      const uint8_t* row = dots.Dots.data() + static_cast<size_t>(band + r) * w;
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (r % 8));
      uint8_t* target = columns + r / 8;
      for (size_t x = 0; x < w; ++x) {
        target[3 * x] |= static_cast<uint8_t>(row[x] != 0 ? bit : 0);
      }
    }
  });
}

std::vector<uint8_t> BitmapToPrinterBytes(const TPixelView& bitmap) {
  // The same stream as DotsToPrinterBytes(BitmapToDots(bitmap)), built in one
  // pass: each column byte gathers its eight rows straight from the pixels.
  if (bitmap.Pixels == nullptr || bitmap.Width <= 0 || bitmap.Height <= 0) {
    return DotsToPrinterBytes({});
  }
  const int height = bitmap.Height;
  const size_t w = static_cast<size_t>(bitmap.Width);
  return BuildStream(bitmap.Width, height, [&](int band, uint8_t* columns) {
    for (int k = 0; k < 3; ++k) {
      const int top = band + 8 * k;
      if (top >= height) break;  // rows below the bitmap stay 0
      const int count = std::min(8, height - top);
      const uint32_t* rows[8];
      for (int i = 0; i < count; ++i) {
        rows[i] = bitmap.Pixels + static_cast<size_t>(top + i) * bitmap.PixelsPerLine;
      }
      GatherColumnBytes(rows, count, w, columns + static_cast<size_t>(k));
    }
  });
}

}  // namespace fiscora
