/*
 * Checks how a 32-bit pixel buffer is turned into the byte stream sent to the receipt printer. The
 * stream is a 3-byte spacing command, then one band for every 24 pixel rows, then a 5-byte
 * trailer. Each band is a 5-byte header carrying the width, three bytes per column and a closing
 * 0x0A, and an empty bitmap gives only the spacing and trailer. IsBlackDot decides dots by a grey
 * threshold, and the one-pass converter is compared against the two-step BitmapToDots and
 * DotsToPrinterBytes path and against the emulator's decoding of the stream.
 */
#include "viewer/printer_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/loopback.h"
#include "support/printer_emulator.h"

namespace fiscora {
namespace {

// Colours are laid out as 0xAARRGGBB; alpha does not affect whether a dot prints.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// A bitmap of one colour with some pixels set, and its view.
struct TBitmap {
  int Width;
  int Height;
  std::vector<uint32_t> Pixels;
  // Row-major pixels, all set to the fill colour.
  TBitmap(int w, int h, uint32_t fill = kWhite)
      : Width(w), Height(h), Pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  uint32_t& At(int x, int y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
  // The view's last field is the row stride in pixels, equal to the width here; the padding test
  // passes a wider one.
  TPixelView View() const { return {Pixels.data(), Width, Height, static_cast<size_t>(Width)}; }
};

// Copies count bytes starting at from; callers keep the range within the vector.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return {bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count)};
}

TEST(BitmapToPrinterBytes, BandHeaderCarriesTheWidthLowByteFirst) {
  const std::vector<uint8_t> bytes = BitmapToPrinterBytes(TBitmap(380, 24).View());
  EXPECT_EQ(Slice(bytes, 0, 3), (std::vector<uint8_t>{0x1B, 0x33, 0x18}));
  // 380 is 0x017C, so the header's width ends 0x7C, 0x01.
  EXPECT_EQ(Slice(bytes, 3, 5), (std::vector<uint8_t>{0x1B, 0x2A, 0x21, 0x7C, 0x01}));
}

TEST(BitmapToPrinterBytes, TwentyFiveRowsGiveTwoBandsWithOnlyTheTopBitOfTheSecond) {
  const int w = 380;
  const std::vector<uint8_t> bytes = BitmapToPrinterBytes(TBitmap(w, 25, kBlack).View());
  // A 5-byte header, 3 bytes per column and one 0x0A: 1146 bytes for width 380.
  const size_t band = 5 + 3 * w + 1;
  // 3 spacing bytes, two bands, then the 5 trailer bytes written as 3 + 2.
  ASSERT_EQ(bytes.size(), 3 + 2 * band + 3 + 2);
  for (size_t b = 0; b < 2; ++b) {
    const size_t start = 3 + b * band;
    EXPECT_EQ(Slice(bytes, start, 5), (std::vector<uint8_t>{0x1B, 0x2A, 0x21, 0x7C, 0x01}));
    EXPECT_EQ(bytes[start + band - 1], 0x0A) << "band " << b;
    for (int x = 0; x < w; ++x) {
      const size_t col = start + 5 + 3 * static_cast<size_t>(x);
      if (b == 0) {
        ASSERT_EQ(Slice(bytes, col, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF})) << x;
      } else {
        // Row 24 is the only one there; the rows below the bitmap are 0.
        ASSERT_EQ(Slice(bytes, col, 3), (std::vector<uint8_t>{0x80, 0x00, 0x00})) << x;
      }
    }
  }
  EXPECT_EQ(Slice(bytes, bytes.size() - 5, 5),
            (std::vector<uint8_t>{0x1B, 0x33, 0x1E, 0x0A, 0x0A}));
}

TEST(BitmapToPrinterBytes, EachDotLandsInItsColumnWithTheTopRowInTheHighBit) {
  // One black dot per case in a 10 x 24 bitmap: (x, y) -> byte x*3 + y/8, bit 7 - y%8.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {5, 9}, {9, 23}, {3, 16}}) {
    TBitmap bitmap(10, 24);
    bitmap.At(x, y) = kBlack;
    const std::vector<uint8_t> bytes = BitmapToPrinterBytes(bitmap.View());
    std::vector<uint8_t> columns(30, 0);
    // For (5, 9): byte 15 + 1 = 16, bit 0x80 >> 1 = 0x40.
    columns[3 * static_cast<size_t>(x) + static_cast<size_t>(y) / 8] =
        static_cast<uint8_t>(0x80 >> (y % 8));
    // Column bytes start at offset 8, after 3 spacing bytes and 5 header bytes.
    EXPECT_EQ(Slice(bytes, 8, 30), columns) << x << "," << y;
  }
}

TEST(BitmapToPrinterBytes, GreyBelow128PrintsBlackAlphaIgnored) {
  struct Case {
    uint32_t pixel;
    bool black;
  } cases[] = {
      {0xFF7F7F7F, true},   // grey 127
      {0xFF808080, false},  // grey 128 (0.3, 0.59 and 0.11 add up to it exactly)
      {0xFFFF0000, true},   // pure red: grey 76
      {0xFF00C56B, false},  // 0.59 * 197 + 0.11 * 107 = 128 exactly
      {0xFF00C46B, true},   // one green step darker: 127.41
      {0xFF0000FF, true},   // pure blue: grey 28
      {0x00FFFFFF, false},  // transparent white is white
      {0x00000000, true},   // transparent black is black
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBlackDot(c.pixel), c.black) << std::hex << c.pixel;
    TBitmap bitmap(1, 1, c.pixel);
    const std::vector<uint8_t> bytes = BitmapToPrinterBytes(bitmap.View());
    // In a 1 x 1 bitmap, byte 8 is the only column's top byte, and row 0 is its high bit.
    EXPECT_EQ(bytes[8], c.black ? 0x80 : 0x00) << std::hex << c.pixel;
  }
}

TEST(BitmapToPrinterBytes, EveryColourNearTheThresholdPrintsAsItsGreySays) {
  // All colours whose grey lies within 1 of 128 (alpha varied), then noise, in
  // rows of 380 and of 37 pixels, 50 rows high: the one-pass stream must match
  // the dots read pixel by pixel, and both the printed raster.
  std::vector<uint32_t> colours;
  for (uint32_t r = 0; r < 256; ++r) {
    for (uint32_t g = 0; g < 256; ++g) {
      for (uint32_t b = 0; b < 256; ++b) {
        // The grey value times 100, in integers.
        const uint32_t sum = 30 * r + 59 * g + 11 * b;
        // Keeps sums from 12700 to 12900, that is grey 127 to 129.
        if (sum + 100 >= 12800 && sum <= 12900) {
          // Alpha comes from (r * 7 + b) % 256, so it varies across the colours.
          colours.push_back(((r * 7 + b) % 256) << 24 | r << 16 | g << 8 | b);
        }
      }
    }
  }
  uint32_t seed = 12345;
  // 20000 values from a linear congruential step, with alpha included.
  for (int i = 0; i < 20000; ++i) colours.push_back(seed = seed * 1664525 + 1013904223);
  for (int width : {380, 37}) {
    // Chunks of width * 50 pixels; the last chunk wraps around the list by the modulo.
    for (size_t start = 0; start < colours.size(); start += static_cast<size_t>(width) * 50) {
      TBitmap bitmap(width, 50);
      for (size_t i = 0; i < bitmap.Pixels.size(); ++i) {
        bitmap.Pixels[i] = colours[(start + i) % colours.size()];
      }
      const std::vector<uint8_t> bytes = BitmapToPrinterBytes(bitmap.View());
      const TCustomBitmapData dots = BitmapToDots(bitmap.View());
      // The one-pass and the two-step conversions must agree byte for byte.
      ASSERT_EQ(bytes, DotsToPrinterBytes(dots)) << width << " " << start;
      std::string error;
      const auto raster = testing::DecodePrinterStream(bytes, error);
      ASSERT_TRUE(raster) << error;
      // Only the 50 bitmap rows are compared, although the decoded raster has a third band
      // covering rows 48 to 71.
      for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(raster->Dots[static_cast<size_t>(y * width + x)] != 0,
                    IsBlackDot(bitmap.At(x, y)))
              << std::hex << bitmap.At(x, y);
        }
      }
    }
  }
}

TEST(BitmapToPrinterBytes, AllWhiteReceiptIsTheFullStreamOfZeroBands) {
  const int w = 380, h = 1500;
  const std::vector<uint8_t> bytes = BitmapToPrinterBytes(TBitmap(w, h).View());
  // 1500 rows need 63 bands (62.5 rounded up); 63 x 1146 = 72198, plus 3 + 5 gives 72206.
  ASSERT_EQ(bytes.size(), 72206u);
  EXPECT_EQ(PrinterStreamSize(w, h), 72206u);
  std::string error;
  const auto raster = testing::DecodePrinterStream(bytes, error);
  ASSERT_TRUE(raster) << error;
  EXPECT_EQ(raster->Width, w);
  EXPECT_EQ(raster->Height, 63 * 24);
  EXPECT_EQ(std::count(raster->Dots.begin(), raster->Dots.end(), 1), 0);
}

TEST(BitmapToPrinterBytes, RowPaddingOfThePixelBufferIsNotPrinted) {
  // 3 pixels wide in rows of 5: the two padding pixels of each row are black.
  std::vector<uint32_t> pixels(5 * 2, kBlack);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) pixels[static_cast<size_t>(y) * 5 + x] = kWhite;
  }
  // Stride 5 but width 3, so only the first three pixels of each row should be read.
  const std::vector<uint8_t> bytes = BitmapToPrinterBytes({pixels.data(), 3, 2, 5});
  ASSERT_EQ(bytes.size(), PrinterStreamSize(3, 2));
  EXPECT_EQ(Slice(bytes, 3, 5), (std::vector<uint8_t>{0x1B, 0x2A, 0x21, 3, 0}));
  // Three white columns give nine zero bytes; the black padding is never read.
  EXPECT_EQ(Slice(bytes, 8, 9), std::vector<uint8_t>(9, 0));
}

TEST(BitmapToPrinterBytes, EmptyBitmapStillSetsTheSpacingAndFeedsThePaper) {
  EXPECT_EQ(BitmapToPrinterBytes(TPixelView{}),
            (std::vector<uint8_t>{0x1B, 0x33, 0x18, 0x1B, 0x33, 0x1E, 0x0A, 0x0A}));
}

TEST(DotsToPrinterBytes, MissingRowsOfAShortDotArrayPrintWhite) {
  TCustomBitmapData dots;
  dots.Width = 2;
  dots.Height = 3;
  dots.Dots = {1, 1};  // only the first row is there
  const std::vector<uint8_t> bytes = DotsToPrinterBytes(dots);
  ASSERT_EQ(bytes.size(), PrinterStreamSize(2, 3));
  // Only row 0 is black, so each column's first byte is 0x80, and the missing rows 1 and 2 print
  // white.
  EXPECT_EQ(Slice(bytes, 8, 6), (std::vector<uint8_t>{0x80, 0, 0, 0x80, 0, 0}));
}

}  // namespace
}  // namespace fiscora
