#pragma once

// Decoding a barcode from a picture with zxing-cpp, the way the scanner does it:
// the formats of the scanner's table only. A camera frame gets no try-harder
// search and no rotated attempts, and one more attempt on the inverted picture
// when the first finds nothing; a picture file gets every effort. Plain C++;
// safe to call from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fiscora {

// The barcode formats the scanner reads.
enum class TScanFormat {
  Code39,
  Code93,
  Code128,
  DataMatrix,
  EAN8,
  EAN13,
  ITF,
  QRCode,
  UPCA,
  UPCE
};

// The scanner's own numeric code of a format (Code 39 is 4, EAN-13 128, QR Code
// 2048, ...). These are not zxing-cpp's values.
int ScanFormatCode(TScanFormat format);
// Data Matrix, EAN-8, EAN-13 and ITF carry product marking codes; a code of
// another format is only shown.
bool IsMarkingCodeFormat(TScanFormat format);

enum class TScanPixelLayout {
  Gray8,  // one luminance byte per pixel
  Rgb32,  // 32-bit 0xffRRGGBB words in the machine's byte order (QImage::Format_RGB32)
};

// A picture in memory, not owned.
struct TScanPixels {
  const std::uint8_t* Data = nullptr;
  int Width = 0;
  int Height = 0;
  int RowStride = 0;  // bytes from one row to the next
  TScanPixelLayout Layout = TScanPixelLayout::Gray8;
};

struct TDecodedBarcode {
  TScanFormat Format = TScanFormat::QRCode;
  std::string Text;  // UTF-8
  bool operator==(const TDecodedBarcode&) const = default;
};

// How hard the decoder looks.
enum class TDecodeSearch {
  // A camera frame: a quick look, since the next frame follows at once. Codes
  // are looked for around the middle of the picture, upright.
  CameraFrame,
  // A picture file: read once with every effort (still_reader.h): the
  // decoder searches harder and tries the picture turned by quarters, then
  // the picture is looked at inverted, with a quiet zone added, through the
  // other binarizers, with its contrast stretched, downscaled, and strip by
  // strip.
  WholePicture,
};

// The picture's luminance as the decoder reads it, one byte per pixel, rows
// packed: grey as it is, colour as zxing-cpp weighs it ((306 R + 601 G +
// 117 B + 512) / 1024). Empty for a picture that cannot be read.
std::vector<std::uint8_t> LuminanceOf(const TScanPixels& image);

// The first barcode found in the picture, or nothing. A decoder failure of any
// kind counts as nothing found.
std::optional<TDecodedBarcode> DecodeBarcode(
    const TScanPixels& image, TDecodeSearch search = TDecodeSearch::CameraFrame) noexcept;

}  // namespace fiscora
