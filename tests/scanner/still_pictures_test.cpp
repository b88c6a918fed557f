// Picture files read with every effort: checked-in pictures that zxing-cpp's
// own read misses and exactly one effort recovers, and the limits on what is
// read at all.

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <array>

#include "scanner/scan_frame.h"
#include "scanner/still_reader.h"

namespace fiscora {
namespace {

// The GS1 marking code of the Data Matrix pictures, separators included.
const std::string kMarkingCode =
    "0104601234567893215Ab!Cd\x1D"
    "91EE07\x1D"
    "92dGhpcyBpcyBhIHRlc3Q=";

QString Picture(const char* name) {
  return QStringLiteral(FISCORA_SCANNER_PICTURES "/") + QString::fromLatin1(name);
}

TScanPixels PixelsOf(const QImage& image) {
  return {image.constBits(), image.width(), image.height(), static_cast<int>(image.bytesPerLine()),
          TScanPixelLayout::Rgb32};
}

constexpr std::array<TScanEffort, 6> kEfforts{TScanEffort::Inverted,   TScanEffort::QuietZone,
                                              TScanEffort::Binarizers, TScanEffort::Contrast,
                                              TScanEffort::Downscaled, TScanEffort::Strips};

TEST(StillPictures, EachPictureIsReadOnlyThanksToItsEffort) {
  struct Case {
    const char* file;
    TScanEffort effort;
    TScanFormat format;
    std::string text;
  };
  const Case cases[] = {
      {"quiet_zone.png", TScanEffort::QuietZone, TScanFormat::DataMatrix, kMarkingCode},
      {"inverted.png", TScanEffort::Inverted, TScanFormat::EAN13, "4006381333931"},
      {"contrast.webp", TScanEffort::Contrast, TScanFormat::DataMatrix, kMarkingCode},
      {"binarizers.png", TScanEffort::Binarizers, TScanFormat::DataMatrix, kMarkingCode},
      {"downscaled.png", TScanEffort::Downscaled, TScanFormat::DataMatrix, kMarkingCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TLoadedPicture loaded = LoadCodePicture(Picture(c.file));
    ASSERT_EQ(loaded.Error, TPictureError::None) << loaded.Reason;
    const QImage& image = loaded.Image;
    // zxing-cpp's own read with try-harder and rotations finds nothing...
    EXPECT_FALSE(
        ZXing::ReadBarcode({image.constBits(), image.width(), image.height(),
                            ZXing::ImageFormat::BGRX, static_cast<int>(image.bytesPerLine())},
                           ZXing::DecodeHints().setTryHarder(true).setTryRotate(true))
            .isValid());
    // ...every effort finds the code, with the decoder's text untouched...
    const TStillRead all = ReadStillPicture(PixelsOf(image));
    ASSERT_TRUE(all.Code.has_value());
    EXPECT_EQ(all.Code->Format, c.format);
    EXPECT_EQ(all.Code->Text, c.text);
    EXPECT_EQ(EffortNames(all.Efforts), EffortNames(TScanEfforts::None() | c.effort));
    // ...and of the efforts alone only this one does.
    for (const TScanEffort effort : kEfforts) {
      const TStillRead alone = ReadStillPicture(PixelsOf(image), TScanEfforts::None() | effort);
      EXPECT_EQ(alone.Code.has_value(), effort == c.effort)
          << EffortNames(TScanEfforts::None() | effort);
    }
    // The window's own path reads it the same.
    const auto decoded = DecodeImage(image, TDecodeSearch::WholePicture);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Text, c.text);
  }
}

// CRC-32 of PNG chunks.
std::uint32_t Crc32(const char* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint8_t>(data[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A small PNG whose header says it is width x height.
QByteArray PngClaiming(quint32 width, quint32 height) {
  QImage small(8, 8, QImage::Format_Grayscale8);
  small.fill(255);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
  }
  // Signature (8), chunk length (4), "IHDR" (4), then width and height.
  const auto put = [&png](int at, quint32 value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  put(29, Crc32(png.constData() + 12, 17));  // over "IHDR" and its 13 bytes
  return png;
}

TEST(StillPictures, OnlyRegularFilesWithinTheLimitsAreRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&dir](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  // A file one byte over the limit (sparse, so nothing is written).
  QFile big(dir.filePath("big.png"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(static_cast<qint64>(kMaxPictureFileBytes) + 1));
  big.close();

  struct Case {
    QString path;
    TPictureError error;
    std::string reason;
  };
  const Case cases[] = {
      {dir.path(), TPictureError::Unreadable, "not a regular file"},
      {QStringLiteral("/dev/zero"), TPictureError::Unreadable, "not a regular file"},
      {dir.filePath("gone.png"), TPictureError::Unreadable, "No such file or directory"},
      {big.fileName(), TPictureError::TooLarge, "larger than 67108864 bytes"},
      {write("notes.png", "not a picture\n"), TPictureError::NotAPicture,
       "not a picture in a format this machine reads"},
      // 10,000 x 5,001 pixels claimed: refused before any pixel is decoded.
      {write("huge.png", PngClaiming(10000, 5001)), TPictureError::TooLarge,
       "10000 x 5001 pixels, more than 50000000 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const TLoadedPicture loaded = LoadCodePicture(c.path);
    EXPECT_TRUE(loaded.Image.isNull());
    EXPECT_EQ(loaded.Error, c.error);
    EXPECT_EQ(loaded.Reason, c.reason);
  }
  // Exactly at the pixel limit the header passes; the small PNG behind it
  // then fails to decode as a picture, not as too large.
  const TLoadedPicture atLimit = LoadCodePicture(write("limit.png", PngClaiming(10000, 5000)));
  EXPECT_EQ(atLimit.Error, TPictureError::NotAPicture);
}

TEST(StillPictures, TheOpenDialogListsWebpAndTheOtherPluginFormats) {
  const QString patterns = PictureFilePatterns();
  for (const char* suffix : {"*.png", "*.jpg", "*.webp", "*.tiff", "*.bmp", "*.gif"}) {
    EXPECT_TRUE(patterns.split(' ').contains(QString::fromLatin1(suffix))) << suffix;
  }
}

}  // namespace
}  // namespace fiscora
