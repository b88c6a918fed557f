#include "render/verification_qr.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QImage>

namespace fiscora {
namespace {

// 25 bytes: version 3 (29 modules) at level Q.
const std::string kVersion3Content = "http://a.kz/?i=1234567890";

ZXing::Result Decode(const QImage& img) {
  const QImage gray = img.convertToFormat(QImage::Format_Grayscale8);
  return ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                             ZXing::ImageFormat::Lum, gray.bytesPerLine()));
}

TEST(VerificationQr, PlacementOfTheWorkedSizes) {
  struct Case {
    int grid, width, module, left, side;
  } cases[] = {
      {37, 380, 8, 42, 296},  // 29-module symbol
      {57, 380, 5, 47, 285},  // 49-module symbol
      {37, 576, 12, 66, 444},
      {37, 30, 0, 15, 0},  // too narrow for a single pixel per module
  };
  for (const Case& c : cases) {
    const TQrPlacement p = PlaceQr(c.grid, c.width);
    EXPECT_EQ(p.Module, c.module) << c.grid << "/" << c.width;
    EXPECT_EQ(p.Left, c.left) << c.grid << "/" << c.width;
    EXPECT_EQ(p.Side, c.side) << c.grid << "/" << c.width;
    EXPECT_LE(p.Side, c.width * 0.8);
  }
}

TEST(VerificationQr, DrawsCentredWholePixelCodeAtLevelQ) {
  const TQrGrid grid = EncodeVerificationQr(kVersion3Content);
  ASSERT_EQ(grid.Size, 37);
  // The quiet zone is light all round; the finder corner is the first dark cell.
  for (int i = 0; i < grid.Size; ++i) {
    EXPECT_FALSE(grid.At(0, i));
    EXPECT_FALSE(grid.At(3, i));
    EXPECT_FALSE(grid.At(i, 36));
  }
  EXPECT_TRUE(grid.At(4, 4));

  QImage img(380, 400, QImage::Format_RGB32);
  img.fill(0xFFFFFFFFu);
  int height = 0;
  {
    QPainter p(&img);
    height = DrawVerificationQr(p, 380, 50, kVersion3Content);
  }
  EXPECT_EQ(height, 296);
  // First dark pixel: 4 modules right of x0 = 42 and below the cursor.
  EXPECT_EQ(img.pixel(42 + 32, 50 + 32), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(42 + 31, 50 + 32), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(42 + 32, 50 + 31), qRgb(255, 255, 255));
  // Only pure black or white pixels, nothing outside the code's square.
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb px = img.pixel(x, y);
      ASSERT_TRUE(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255)) << x << "," << y;
      if (x < 42 || x >= 42 + 296 || y < 50 || y >= 50 + 296) {
        ASSERT_EQ(px, qRgb(255, 255, 255)) << x << "," << y;
      }
    }
  }

  const ZXing::Result r = Decode(img);
  ASSERT_TRUE(r.isValid());
  EXPECT_EQ(r.text(), kVersion3Content);
  EXPECT_EQ(r.ecLevel(), "Q");
}

// Plain content gets the smallest symbol that holds it at level Q: byte mode
// holds 20 characters in version 2 (25 modules) and 32 in version 3 (29
// modules); nothing extra (such as a character-set header) is spent.
TEST(VerificationQr, AsciiContentGetsTheSmallestSymbol) {
  struct Case {
    std::string content;
    int grid;
  } cases[] = {
      {std::string(20, 'a'), 25 + 8},
      {std::string(21, 'a'), 29 + 8},
      {std::string(32, 'a'), 29 + 8},
      {std::string(33, 'a'), 33 + 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeVerificationQr(c.content).Size, c.grid) << c.content.size();
  }
}

TEST(VerificationQr, NonAsciiContentRoundTrips) {
  const std::string content = "http://check.kz/?org=Тест&s=1500.00";
  QImage img(380, 400, QImage::Format_RGB32);
  img.fill(0xFFFFFFFFu);
  {
    QPainter p(&img);
    ASSERT_GT(DrawVerificationQr(p, 380, 10, content), 0);
  }
  const ZXing::Result r = Decode(img);
  ASSERT_TRUE(r.isValid());
  EXPECT_EQ(r.text(), content);
}

TEST(VerificationQr, EmptyOrOversizedContentDrawsNothing) {
  for (const std::string& content : {std::string(), std::string(4000, 'x')}) {
    EXPECT_EQ(EncodeVerificationQr(content).Size, 0);
    QImage img(380, 100, QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    {
      QPainter p(&img);
      EXPECT_EQ(DrawVerificationQr(p, 380, 10, content), 0);
    }
    QImage white(380, 100, QImage::Format_RGB32);
    white.fill(0xFFFFFFFFu);
    EXPECT_EQ(img, white);
  }
}

}  // namespace
}  // namespace fiscora
