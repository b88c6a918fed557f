/*
 * Maps the scanner's barcode formats to zxing-cpp and decodes one barcode from a camera frame.
 * DecodeBarcode either passes the whole picture to ReadStillPicture, or makes 8-bit luminance and
 * reads it once, limited to the table's formats. Colour frames are converted by LuminanceOf, whose
 * SSE2 path reproduces zxing-cpp's own formula. When that read finds nothing, an inverted copy is
 * read to catch light-on-dark codes. kFormats is the single source for format codes, marking-code
 * flags and the zxing format set; a decoded result whose format is absent from the table is
 * dropped.
 */
#include "scanner/barcode_decoder.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "scanner/still_reader.h"
#include "scanner/zxing_read.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fiscora {

namespace {

// One entry per scanner format; each Code is a distinct single bit, from 4 up to 32768.
struct TFormatRow {
  TScanFormat Format;
  int Code;  // the scanner's own number, shown in the information line
  bool MarkingCode;
  ZXing::BarcodeFormat Zx;
};

// The scanner's formats: its numbering, which ones carry marking codes, and the
// zxing-cpp format each one is.
constexpr std::array<TFormatRow, 10> kFormats{{
    {TScanFormat::Code39, 4, false, ZXing::BarcodeFormat::Code39},
    {TScanFormat::Code93, 8, false, ZXing::BarcodeFormat::Code93},
    {TScanFormat::Code128, 16, false, ZXing::BarcodeFormat::Code128},
    {TScanFormat::DataMatrix, 32, true, ZXing::BarcodeFormat::DataMatrix},
    {TScanFormat::EAN8, 64, true, ZXing::BarcodeFormat::EAN8},
    {TScanFormat::EAN13, 128, true, ZXing::BarcodeFormat::EAN13},
    {TScanFormat::ITF, 256, true, ZXing::BarcodeFormat::ITF},
    {TScanFormat::QRCode, 2048, false, ZXing::BarcodeFormat::QRCode},
    {TScanFormat::UPCA, 16384, false, ZXing::BarcodeFormat::UPCA},
    {TScanFormat::UPCE, 32768, false, ZXing::BarcodeFormat::UPCE},
}};

// The format must be one of the rows of kFormats, because the found entry is dereferenced without
// a check.
const TFormatRow& RowOf(TScanFormat format) {
  return *std::find_if(kFormats.begin(), kFormats.end(),
                       [format](const TFormatRow& row) { return row.Format == format; });
}

#if defined(__SSE2__)
// The luminance of four 0xAARRGGBB pixels in 32-bit lanes, exactly as
// zxing-cpp computes it: (306 R + 601 G + 117 B + 512) / 1024. The bytes B, R
// and G, A are taken as 16-bit halves and multiplied and added pairwise.
inline __m128i Lum4(const std::uint8_t* pixels) {
  const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  // Blue and red sit in the low byte of each 16-bit half. madd with (306<<16)|117 gives 117 B +
  // 306 R per 32-bit lane.
  const __m128i blueRed = _mm_and_si128(px, _mm_set1_epi32(0x00FF00FF));
  // Shifting each 16-bit half right by 8 leaves G and A; the multiplier 601 sits only in the low
  // half, so alpha is multiplied by 0.
  const __m128i greenAlpha = _mm_srli_epi16(px, 8);
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(blueRed, _mm_set1_epi32((306 << 16) | 117)),
                                    _mm_madd_epi16(greenAlpha, _mm_set1_epi32(601)));
  // Adding 512 before the shift by 10 rounds to the nearest value; the maximum, (1024 × 255 + 512)
  // >> 10, is 255.
  return _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(0x200)), 10);
}
#endif

// One row of 32-bit pixels turned into luminance bytes.
void LuminanceRow(const std::uint8_t* src, int width, std::uint8_t* dst) {
  constexpr bool little = std::endian::native == std::endian::little;
  int x = 0;
#if defined(__SSE2__)
  static_assert(little);
  // Sixteen pixels (64 bytes) per pass: lanes are packed to 16 bits, then to bytes. Values never
  // exceed 255, so saturation never clips.
  for (; x + 16 <= width; x += 16, src += 64) {
    const __m128i low = _mm_packs_epi32(Lum4(src), Lum4(src + 16));
    const __m128i high = _mm_packs_epi32(Lum4(src + 32), Lum4(src + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(low, high));
  }
#endif
  // Byte offsets of R, G and B inside a 0xAARRGGBB pixel, by byte order; the scalar loop handles
  // the last 0 to 15 pixels, or the whole row without SSE2.
  constexpr int r = little ? 2 : 1;
  constexpr int g = little ? 1 : 2;
  constexpr int b = little ? 0 : 3;
  for (; x < width; ++x, src += 4) dst[x] = ZXing::RGBToLum(src[r], src[g], src[b]);
}

}  // namespace

namespace zxing_read {

ZXing::BarcodeFormats TableFormats() {
  ZXing::BarcodeFormats all;
  for (const TFormatRow& row : kFormats) all |= row.Zx;
  return all;
}

ZXing::BarcodeFormats MarkingFormats() {
  ZXing::BarcodeFormats marking;
  for (const TFormatRow& row : kFormats) {
    // Only DataMatrix, EAN8, EAN13 and ITF are marked as marking-code formats.
    if (row.MarkingCode) marking |= row.Zx;
  }
  return marking;
}

std::optional<TDecodedBarcode> ReadOne(const ZXing::ImageView& view,
                                       const ZXing::DecodeHints& hints) {
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  const auto row = std::find_if(kFormats.begin(), kFormats.end(),
                                [&](const TFormatRow& r) { return r.Zx == result.format(); });
  // A valid read in a format missing from the table is still reported as no result.
  if (row == kFormats.end()) return std::nullopt;
  return TDecodedBarcode{row->Format, result.text()};
}

void InvertBytes(const std::uint8_t* src, std::size_t count, std::uint8_t* dst) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_xor_si128(v, ones));
  }
#endif
  // The scalar tail covers bytes past the last full 16-byte block.
  for (; i < count; ++i) dst[i] = static_cast<std::uint8_t>(255 - src[i]);
}

}  // namespace zxing_read

int ScanFormatCode(TScanFormat format) {
  return RowOf(format).Code;
}

bool IsMarkingCodeFormat(TScanFormat format) {
  return RowOf(format).MarkingCode;
}

std::vector<std::uint8_t> LuminanceOf(const TScanPixels& image) {
  const int pixelBytes = image.Layout == TScanPixelLayout::Gray8 ? 1 : 4;
  // A null buffer, a non-positive size or a stride shorter than a row gives an empty vector.
  if (image.Data == nullptr || image.Width <= 0 || image.Height <= 0 ||
      image.RowStride < image.Width * pixelBytes) {
    return {};
  }
  // The output is tightly packed: its stride is Width.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(image.Width) * image.Height);
  for (int y = 0; y < image.Height; ++y) {
    const std::uint8_t* src = image.Data + static_cast<std::ptrdiff_t>(y) * image.RowStride;
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * image.Width;
    if (image.Layout == TScanPixelLayout::Gray8) {
      std::copy_n(src, image.Width, dst);
    } else {
      LuminanceRow(src, image.Width, dst);
    }
  }
  return out;
}

std::optional<TDecodedBarcode> DecodeBarcode(const TScanPixels& image,
                                             TDecodeSearch search) noexcept {
  // WholePicture hands the frame to ReadStillPicture before any of the checks below.
  if (search == TDecodeSearch::WholePicture) return ReadStillPicture(image).Code;
  const int pixelBytes = image.Layout == TScanPixelLayout::Gray8 ? 1 : 4;
  if (image.Data == nullptr || image.Width <= 0 || image.Height <= 0 ||
      image.RowStride < image.Width * pixelBytes) {
    return std::nullopt;
  }
  try {
    // No try-harder and no rotation, so each read is a single quick pass.
    const auto hints = ZXing::DecodeHints()
                           .setFormats(zxing_read::TableFormats())
                           .setTryHarder(false)
                           .setTryRotate(false);
    // The luminance the reads look at: a grey picture as it is, a colour one
    // converted once. Its inverse is made only when a read of it finds nothing.
    std::vector<std::uint8_t> converted;
    const std::uint8_t* lum = image.Data;
    int lumStride = image.RowStride;
    if (image.Layout != TScanPixelLayout::Gray8) {
      converted = LuminanceOf(image);
      lum = converted.data();
      // The converted buffer is packed, so its stride is the width rather than RowStride.
      lumStride = image.Width;
    }
    if (auto found = zxing_read::ReadOne(
            {lum, image.Width, image.Height, ZXing::ImageFormat::Lum, lumStride}, hints)) {
      return found;
    }
    // Inverted rows are written packed, whatever the stride of the source.
    std::vector<std::uint8_t> inverted(static_cast<std::size_t>(image.Width) * image.Height);
    for (int y = 0; y < image.Height; ++y) {
      zxing_read::InvertBytes(lum + static_cast<std::ptrdiff_t>(y) * lumStride,
                              static_cast<std::size_t>(image.Width),
                              inverted.data() + static_cast<std::size_t>(y) * image.Width);
    }
    return zxing_read::ReadOne(
        {inverted.data(), image.Width, image.Height, ZXing::ImageFormat::Lum, image.Width}, hints);
  } catch (...) {
    // Any exception becomes "nothing found", which keeps the noexcept promise.
    return std::nullopt;
  }
}

}  // namespace fiscora
