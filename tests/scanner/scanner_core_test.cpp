// The scanner's plain C++ parts: where the scan area lies, what the decoder
// finds, and what a finished scan does.

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <functional>

#include "lang/lang_pack.h"
#include "lang/stored_pack.h"
#include "lang/translate.h"
#include "scanner/barcode_decoder.h"
#include "scanner/scan_geometry.h"
#include "scanner/scan_rules.h"
#include "scanner/still_reader.h"
#include "support/code_pictures.h"

namespace fiscora {
namespace {

using testing::DrawCode;
using testing::MarkingCode80;
using ZXing::BarcodeFormat;

TEST(ScanGeometry, RectangleAndCropFollowTheSliders) {
  struct Case {
    int w, h;
    double sw, sh;
    TScanRect rect;
    TCropArea crop;
  };
  const Case cases[] = {
      // The initial sliders on a VGA frame.
      {640, 480, 30, 15, {224, 204, 416, 276}, {224, 204, 192, 72}},
      // Both sliders at 100: the whole frame.
      {640, 480, 100, 100, {0, 0, 640, 480}, {0, 0, 640, 480}},
      {1280, 720, 30, 15, {448, 306, 832, 414}, {448, 306, 384, 108}},
      // Odd sizes put the edges on half pixels; the crop starts at the cut-down edge.
      {650, 481, 30, 15, {227.5, 204.5, 422.5, 276.5}, {227, 204, 195, 72}},
      // The area's sides are cut down to whole pixels (640 x 0.333 = 213.12).
      {640, 480, 33.3, 50, {213.5, 120, 426.5, 360}, {213, 120, 213, 240}},
      // Below one pixel the area is empty.
      {50, 50, 1, 1, {25, 25, 25, 25}, {25, 25, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.sw << "/" << c.sh);
    const TScanRect rect = ScanRectFor(c.w, c.h, c.sw, c.sh);
    EXPECT_EQ(rect, c.rect);
    EXPECT_EQ(ScanCropFor(rect), c.crop);
  }
  EXPECT_TRUE(ScanCropFor(ScanRectFor(50, 50, 1, 1)).Empty());
}

TEST(ScanGeometry, TheShadeCoversTheFrameOutsideTheAreaOnce) {
  struct Case {
    int w, h;
    double sw, sh;
  };
  // Initial sliders, odd sizes with half-pixel edges, both sliders at 100.
  const Case cases[] = {{640, 480, 30, 15}, {651, 481, 37, 62}, {640, 480, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.sw << "/" << c.sh);
    const TScanRect area = ScanRectFor(c.w, c.h, c.sw, c.sh);
    const TShadeRects shade = ShadeRectsFor(c.w, c.h, area);
    const auto in = [](const TScanRect& r, double x, double y) {
      return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
    };
    // Every half pixel of the frame: shaded exactly once outside the area,
    // never inside it.
    for (double y = 0.25; y < c.h; y += 0.5) {
      for (double x = 0.25; x < c.w; x += 0.5) {
        int covered = 0;
        for (const TScanRect& r : shade) covered += in(r, x, y) ? 1 : 0;
        ASSERT_EQ(covered, in(area, x, y) ? 0 : 1) << x << "," << y;
      }
    }
  }
}

TEST(ScanGeometry, OutlineLiesTwoPixelsOutsideAndPreviewKeepsProportions) {
  EXPECT_EQ(OutlineRectFor({0, 0, 640, 480}), (TScanRect{-2, -2, 642, 482}));
  EXPECT_EQ(OutlineRectFor({224, 204, 416, 276}), (TScanRect{222, 202, 418, 278}));
  EXPECT_DOUBLE_EQ(PreviewHeightFor(290, 640, 480), 217.5);
  EXPECT_DOUBLE_EQ(PreviewHeightFor(290, 480, 640), 290.0 * 640 / 480);
  EXPECT_EQ(PreviewHeightFor(290, 0, 0), 0);
}

struct TFormatCase {
  BarcodeFormat Zx;
  std::string Text;
  TScanFormat Format;
  int Code;
  bool MarkingCode;
};

TEST(DecodeBarcode, ReadsEveryFormatOfTheTableWithItsOwnCode) {
  const TFormatCase cases[] = {
      {BarcodeFormat::Code39, "FISCORA-39", TScanFormat::Code39, 4, false},
      {BarcodeFormat::Code93, "FISCORA-93", TScanFormat::Code93, 8, false},
      {BarcodeFormat::Code128, "Fiscora 128", TScanFormat::Code128, 16, false},
      {BarcodeFormat::DataMatrix, MarkingCode80(), TScanFormat::DataMatrix, 32, true},
      {BarcodeFormat::EAN8, "96385074", TScanFormat::EAN8, 64, true},
      {BarcodeFormat::EAN13, "4006381333931", TScanFormat::EAN13, 128, true},
      {BarcodeFormat::ITF, "12345678901231", TScanFormat::ITF, 256, true},
      {BarcodeFormat::QRCode, "https://fiscora.kz/check?n=17", TScanFormat::QRCode, 2048, false},
      {BarcodeFormat::UPCA, "036000291452", TScanFormat::UPCA, 16384, false},
      {BarcodeFormat::UPCE, "01234565", TScanFormat::UPCE, 32768, false},
  };
  for (const TFormatCase& c : cases) {
    SCOPED_TRACE(ZXing::ToString(c.Zx));
    const testing::TGrayPicture picture = DrawCode(c.Zx, c.Text, 3);
    const auto found = DecodeBarcode(picture.View());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Format, c.Format);
    EXPECT_EQ(found->Text, c.Text);
    EXPECT_EQ(ScanFormatCode(found->Format), c.Code);
    EXPECT_EQ(IsMarkingCodeFormat(found->Format), c.MarkingCode);
  }
}

TEST(DecodeBarcode, FindsAnInvertedCodeOnTheSecondTry) {
  const std::pair<BarcodeFormat, std::string> cases[] = {
      {BarcodeFormat::DataMatrix, MarkingCode80()},
      {BarcodeFormat::QRCode, "inverted"},
      {BarcodeFormat::EAN13, "4006381333931"},
  };
  const auto plain = ZXing::DecodeHints().setTryHarder(false).setTryRotate(false);
  for (const auto& [zx, text] : cases) {
    SCOPED_TRACE(ZXing::ToString(zx));
    const testing::TGrayPicture picture = DrawCode(zx, text, 3, /*inverted=*/true);
    // A single read of the picture as it is finds nothing...
    ASSERT_FALSE(
        ZXing::ReadBarcode(
            {picture.Pixels.data(), picture.Width, picture.Height, ZXing::ImageFormat::Lum}, plain)
            .isValid());
    // ...the read of its inverse does.
    const auto found = DecodeBarcode(picture.View());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Text, text);
  }
}

TEST(DecodeBarcode, APictureFileIsSearchedWholeAndTurned) {
  const testing::TGrayPicture dm = DrawCode(BarcodeFormat::DataMatrix, MarkingCode80(), 4);
  const testing::TGrayPicture ean = DrawCode(BarcodeFormat::EAN13, "4006381333931", 3);
  const std::pair<const char*, testing::TGrayPicture> cases[] = {
      {"Data Matrix in a corner", testing::OnPage(dm, 1600, 1200, 40, 900)},
      {"EAN-13 near the top", testing::OnPage(ean, 1280, 720, 400, 10)},
      {"EAN-13 on its side", testing::TurnedQuarter(ean)},
  };
  for (const auto& [name, picture] : cases) {
    SCOPED_TRACE(name);
    // A camera frame gets only the quick look, which misses these...
    EXPECT_FALSE(DecodeBarcode(picture.View(), TDecodeSearch::CameraFrame).has_value());
    // ...a picture file is searched until the code is found.
    EXPECT_TRUE(DecodeBarcode(picture.View(), TDecodeSearch::WholePicture).has_value());
  }
}

// Two pictures side by side on a white page, both across its middle row.
testing::TGrayPicture SideBySide(const testing::TGrayPicture& left,
                                 const testing::TGrayPicture& right) {
  const int height = std::max(left.Height, right.Height);
  testing::TGrayPicture page =
      testing::OnPage(left, left.Width + right.Width, height, 0, (height - left.Height) / 2);
  for (int y = 0; y < right.Height; ++y) {
    for (int x = 0; x < right.Width; ++x) {
      page.Pixels[static_cast<std::size_t>(y + (height - right.Height) / 2) * page.Width +
                  left.Width + x] = right.At(x, y);
    }
  }
  return page;
}

TEST(StillReader, AMarkingCodeIsPreferredToACodeThatIsOnlyShown) {
  const testing::TGrayPicture qr = DrawCode(BarcodeFormat::QRCode, "https://fiscora.kz/", 4);
  const testing::TGrayPicture dm = DrawCode(BarcodeFormat::DataMatrix, MarkingCode80(), 4);
  const testing::TGrayPicture page = SideBySide(qr, dm);
  // The decoder reads the QR code first; the search goes on to the marking code.
  ASSERT_EQ(
      ZXing::ReadBarcode({page.Pixels.data(), page.Width, page.Height, ZXing::ImageFormat::Lum})
          .format(),
      BarcodeFormat::QRCode);
  const TStillRead both = ReadStillPicture(page.View());
  ASSERT_TRUE(both.Code.has_value());
  EXPECT_EQ(both.Code->Format, TScanFormat::DataMatrix);
  EXPECT_EQ(both.Code->Text, MarkingCode80());
  // Alone, the QR code is what the picture holds, and is given to be shown.
  const TStillRead alone = ReadStillPicture(qr.View());
  ASSERT_TRUE(alone.Code.has_value());
  EXPECT_EQ(alone.Code->Format, TScanFormat::QRCode);
  EXPECT_EQ(alone.Code->Text, "https://fiscora.kz/");
  EXPECT_EQ(alone.Efforts, TScanEfforts::None());
}

TEST(StillReader, TwoEffortsTogetherReadWhatNeitherReadsAlone) {
  // White on black and cut tight to its edge.
  const testing::TGrayPicture tight =
      DrawCode(BarcodeFormat::DataMatrix, MarkingCode80(), 3, /*inverted=*/true, /*quiet=*/0);
  for (const TScanEffort one : {TScanEffort::Inverted, TScanEffort::QuietZone}) {
    EXPECT_FALSE(ReadStillPicture(tight.View(), TScanEfforts::None() | one).Code.has_value())
        << EffortNames(TScanEfforts::None() | one);
  }
  const TStillRead read = ReadStillPicture(tight.View());
  ASSERT_TRUE(read.Code.has_value());
  EXPECT_EQ(read.Code->Text, MarkingCode80());
  EXPECT_EQ(read.Efforts, TScanEffort::Inverted | TScanEffort::QuietZone);
  EXPECT_EQ(EffortNames(read.Efforts), "inverted + quiet zone");
  EXPECT_EQ(EffortNames(TScanEfforts::None()), "decoder's own search");
  // Nothing allowed beyond the decoder's own search reads nothing here.
  EXPECT_FALSE(ReadStillPicture(tight.View(), TScanEfforts::None()).Code.has_value());
}

TEST(DecodeBarcode, LuminanceIsWhatZxingWouldComputeForEveryPixel) {
  // 37 pixels a row: two blocks of sixteen and a tail; rows padded to 40.
  constexpr int w = 37;
  constexpr int h = 5;
  constexpr int stride = 40 * 4;
  std::vector<std::uint8_t> rgb(stride * h);
  std::uint32_t seed = 12345;
  for (std::uint8_t& byte : rgb) {
    seed = seed * 1664525 + 1013904223;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  // The brightest and darkest pixels at the start of the first row.
  std::fill_n(rgb.begin(), 4, 255);
  std::fill_n(rgb.begin() + 4, 4, 0);
  const std::vector<std::uint8_t> lum =
      LuminanceOf({rgb.data(), w, h, stride, TScanPixelLayout::Rgb32});
  ASSERT_EQ(lum.size(), static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = rgb.data() + y * stride + x * 4;  // B, G, R, A in memory
      ASSERT_EQ(lum[y * w + x], ZXing::RGBToLum(p[2], p[1], p[0])) << x << "," << y;
    }
  }
  EXPECT_EQ(lum[0], 255);
  EXPECT_EQ(lum[1], 0);

  // Grey rows are packed as they are; a picture that cannot be read gives nothing.
  const std::vector<std::uint8_t> grey =
      LuminanceOf({rgb.data(), w, h, stride, TScanPixelLayout::Gray8});
  ASSERT_EQ(grey.size(), static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    EXPECT_TRUE(
        std::equal(grey.begin() + y * w, grey.begin() + (y + 1) * w, rgb.begin() + y * stride));
  }
  EXPECT_TRUE(LuminanceOf({rgb.data(), w, h, w, TScanPixelLayout::Rgb32}).empty());
}

TEST(DecodeBarcode, FormatsOutsideTheTableAndUnreadablePicturesGiveNothing) {
  // zxing-cpp reads PDF417 itself; the scanner does not look for it.
  const testing::TGrayPicture pdf = DrawCode(BarcodeFormat::PDF417, "not a marking code", 3);
  ASSERT_TRUE(
      ZXing::ReadBarcode({pdf.Pixels.data(), pdf.Width, pdf.Height, ZXing::ImageFormat::Lum})
          .isValid());
  EXPECT_FALSE(DecodeBarcode(pdf.View()).has_value());

  const std::vector<std::uint8_t> white(64 * 64, 255);
  const std::uint8_t one = 0;
  const TScanPixels unreadable[] = {
      {},                                                   // no data
      {white.data(), 0, 0, 0, TScanPixelLayout::Gray8},     // 0 x 0
      {&one, 1, 1, 1, TScanPixelLayout::Gray8},             // a single pixel
      {white.data(), 64, 64, 32, TScanPixelLayout::Gray8},  // rows shorter than the width
      {white.data(), 16, 16, 16, TScanPixelLayout::Rgb32},  // rows shorter than the width
      {white.data(), 64, 64, 64, TScanPixelLayout::Gray8},  // blank paper
  };
  for (const TScanPixels& view : unreadable) {
    SCOPED_TRACE(::testing::Message()
                 << view.Width << "x" << view.Height << " stride " << view.RowStride);
    EXPECT_FALSE(DecodeBarcode(view).has_value());
  }
}

TEST(ScanRules, ReactionToAFinishedScan) {
  struct Case {
    const char* name;
    std::optional<TDecodedBarcode> result;
    bool infoEmpty;
    TScanSource source;
    std::optional<std::string> info;
    std::optional<std::string> accepted;
    bool clearLater;
  };
  const std::string gs(1, '\x1D');
  const Case cases[] = {
      {"EAN-13 goes into the ticket", TDecodedBarcode{TScanFormat::EAN13, "4006381333931"}, false,
       TScanSource::Camera, "[128]: 4006381333931", "4006381333931", false},
      {"Data Matrix keeps its separators",
       TDecodedBarcode{TScanFormat::DataMatrix, "01" + gs + "21"}, true, TScanSource::Camera,
       "[32]: 01" + gs + "21", "01" + gs + "21", false},
      {"EAN-8", TDecodedBarcode{TScanFormat::EAN8, "96385074"}, true, TScanSource::ImageFile,
       "[64]: 96385074", "96385074", false},
      {"ITF shows 256 modulo 256", TDecodedBarcode{TScanFormat::ITF, "12345678901231"}, true,
       TScanSource::Camera, "[0]: 12345678901231", "12345678901231", false},
      {"QR Code is only shown", TDecodedBarcode{TScanFormat::QRCode, "100%s %d"}, true,
       TScanSource::Camera, "[0]: 100%s %d", std::nullopt, false},
      {"Code 128 is only shown", TDecodedBarcode{TScanFormat::Code128, "X"}, true,
       TScanSource::ImageFile, "[16]: X", std::nullopt, false},
      {"UPC-E is only shown", TDecodedBarcode{TScanFormat::UPCE, "01234565"}, true,
       TScanSource::Camera, "[0]: 01234565", std::nullopt, false},
      {"nothing in view empties a shown text later", std::nullopt, false, TScanSource::Camera,
       std::nullopt, std::nullopt, true},
      {"nothing in view, nothing shown", std::nullopt, true, TScanSource::Camera, std::nullopt,
       std::nullopt, false},
      {"a picture without a code says so", std::nullopt, false, TScanSource::ImageFile,
       "На изображении «shelf.png» штрих-код не найден.", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TScanReaction r = ReactToScan(c.result, c.infoEmpty, c.source, "shelf.png");
    EXPECT_EQ(r.InfoText, c.info);
    EXPECT_EQ(r.AcceptedCode, c.accepted);
    EXPECT_EQ(r.ClearInfoLater, c.clearLater);
  }
}

TEST(ScanRules, CaptureStartsOnlyOnOneGrantingAnswer) {
  EXPECT_TRUE(CameraPermissionGranted({true}));
  EXPECT_FALSE(CameraPermissionGranted({false}));
  EXPECT_FALSE(CameraPermissionGranted({}));
  EXPECT_FALSE(CameraPermissionGranted({true, true}));
}

// With "KZ" chosen no line of the scanner's messages stays Russian: each line
// reads otherwise than in Russian, the hint under the camera messages included.
TEST(ScanRules, EveryMessageHasItsKazakhForm) {
  const std::pair<const char*, std::function<std::string()>> messages[] = {
      {"no camera", [] { return NoCameraText(); }},
      {"starting", [] { return CameraStartingText(); }},
      {"refused", [] { return CameraRefusedText(); }},
      {"failed", [] { return CameraFailedText("x"); }},
      {"not an image", [] { return NotAnImageText("a.png"); }},
      {"no code", [] { return NoCodeInImageText("a.png"); }},
      {"searching", [] { return SearchingImageText("a.png"); }},
      {"too large", [] { return PictureTooLargeText("a.png", 64, 100); }},
      {"file filter", [] { return PictureFileFilterText("*.png"); }},
  };
  const auto lines = [](const std::string& text) {
    std::vector<std::string> split;
    for (size_t start = 0;;) {
      const size_t end = text.find('\n', start);
      split.push_back(text.substr(start, end - start));
      if (end == std::string::npos) return split;
      start = end + 1;
    }
  };
  for (const auto& [name, message] : messages) {
    SCOPED_TRACE(name);
    RemoveLanguagePairs();
    const std::vector<std::string> russian = lines(message());
    ApplyLanguagePairs(PairsOf(BuiltInLangPack().Languages[1]));
    const std::vector<std::string> kazakh = lines(message());
    RemoveLanguagePairs();
    ASSERT_EQ(kazakh.size(), russian.size());
    for (size_t i = 0; i < russian.size(); ++i) EXPECT_NE(kazakh[i], russian[i]);
  }
}

}  // namespace
}  // namespace fiscora
