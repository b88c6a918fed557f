#include "scanner/barcode_decoder.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace fiscora {

namespace {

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

const TFormatRow& RowOf(TScanFormat format) {
  return *std::find_if(kFormats.begin(), kFormats.end(),
                       [format](const TFormatRow& row) { return row.Format == format; });
}

ZXing::BarcodeFormats TableFormats() {
  ZXing::BarcodeFormats all;
  for (const TFormatRow& row : kFormats) all |= row.Zx;
  return all;
}

std::optional<TDecodedBarcode> ReadOne(const ZXing::ImageView& view,
                                       const ZXing::DecodeHints& hints) {
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  const auto row = std::find_if(kFormats.begin(), kFormats.end(),
                                [&](const TFormatRow& r) { return r.Zx == result.format(); });
  if (row == kFormats.end()) return std::nullopt;
  return TDecodedBarcode{row->Format, result.text()};
}

// The luminance of a colour picture, one byte per pixel, rows packed: what
// zxing-cpp reads. Converted once here rather than by each read.
std::vector<std::uint8_t> Luminance(const TScanPixels& image) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(image.Width) * image.Height);
  constexpr bool little = std::endian::native == std::endian::little;
  constexpr int r = little ? 2 : 1;
  constexpr int g = little ? 1 : 2;
  constexpr int b = little ? 0 : 3;
  for (int y = 0; y < image.Height; ++y) {
    const std::uint8_t* src = image.Data + static_cast<std::ptrdiff_t>(y) * image.RowStride;
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * image.Width;
    for (int x = 0; x < image.Width; ++x, src += 4) {
      dst[x] = static_cast<std::uint8_t>(ZXing::RGBToLum(src[r], src[g], src[b]));
    }
  }
  return out;
}

// The finest strip spacing of a picture-file search: a Data Matrix of
// 10 x 10 modules at 2 pixels each.
constexpr int kMinStripStep = 20;

}  // namespace

int ScanFormatCode(TScanFormat format) {
  return RowOf(format).Code;
}

bool IsMarkingCodeFormat(TScanFormat format) {
  return RowOf(format).MarkingCode;
}

std::optional<TDecodedBarcode> DecodeBarcode(const TScanPixels& image,
                                             TDecodeSearch search) noexcept {
  const int pixelBytes = image.Layout == TScanPixelLayout::Gray8 ? 1 : 4;
  if (image.Data == nullptr || image.Width <= 0 || image.Height <= 0 ||
      image.RowStride < image.Width * pixelBytes) {
    return std::nullopt;
  }
  try {
    const bool thorough = search == TDecodeSearch::WholePicture;
    const auto hints = ZXing::DecodeHints()
                           .setFormats(TableFormats())
                           .setTryHarder(thorough)
                           .setTryRotate(thorough);
    // The luminance the reads look at: a grey picture as it is, a colour one
    // converted once. Its inverse is made only when a read of it finds nothing.
    std::vector<std::uint8_t> converted;
    const std::uint8_t* lum = image.Data;
    int lumStride = image.RowStride;
    if (image.Layout != TScanPixelLayout::Gray8) {
      converted = Luminance(image);
      lum = converted.data();
      lumStride = image.Width;
    }
    std::vector<std::uint8_t> inverted;
    // The rows [top, top + height) as they are, then inverted.
    const auto attempt = [&](int top, int height,
                             const ZXing::DecodeHints& with) -> std::optional<TDecodedBarcode> {
      const ZXing::ImageView view(lum + static_cast<std::ptrdiff_t>(top) * lumStride, image.Width,
                                  height, ZXing::ImageFormat::Lum, lumStride);
      if (auto found = ReadOne(view, with)) return found;
      if (inverted.empty()) {
        inverted.resize(static_cast<std::size_t>(image.Width) * image.Height);
        for (int y = 0; y < image.Height; ++y) {
          const std::uint8_t* src = lum + static_cast<std::ptrdiff_t>(y) * lumStride;
          std::uint8_t* dst = inverted.data() + static_cast<std::size_t>(y) * image.Width;
          for (int x = 0; x < image.Width; ++x) dst[x] = static_cast<std::uint8_t>(255 - src[x]);
        }
      }
      return ReadOne({inverted.data() + static_cast<std::size_t>(top) * image.Width, image.Width,
                      height, ZXing::ImageFormat::Lum, image.Width},
                     with);
    };
    if (auto found = attempt(0, image.Height, hints)) return found;
    if (!thorough) return std::nullopt;
    // zxing-cpp finds a Data Matrix only where it crosses the middle row of the
    // picture, and any code taller than half the picture does. A shorter one,
    // between step and 2 x step rows high, crosses one of the rows `step`
    // apart and lies whole in the strip of 2 x step rows either side of it.
    const auto dataMatrix = ZXing::DecodeHints()
                                .setFormats(ZXing::BarcodeFormat::DataMatrix)
                                .setTryHarder(false)
                                .setTryRotate(false);
    for (int step = image.Height / 4; step >= kMinStripStep; step /= 2) {
      for (int centre = step; centre < image.Height; centre += step) {
        const int top = std::max(0, centre - 2 * step);
        const int bottom = std::min(image.Height, centre + 2 * step);
        if (auto found = attempt(top, bottom - top, dataMatrix)) return found;
      }
    }
    return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace fiscora
