#pragma once

// A set of photographs of marking codes, made at run time: Data Matrix and
// EAN-13 codes written by zxing-cpp, laid on a label on a product and spoilt
// the way phone photographs of goods are: blurred, seen at an angle, noisy,
// faded, under a glare, or small in the picture. Each kind of damage comes in
// levels from slight to severe, so the set holds pictures every reader reads,
// pictures only a thorough reader reads, and pictures nobody reads. The same
// pictures come out on every run (a fixed random sequence).

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace fiscora::bench {

struct TScanPicture {
  std::string Kind;  // "blur", "perspective", ...
  std::string Name;  // kind, format and level
  QImage Image;      // Format_RGB32
  ZXing::BarcodeFormat Format;
  std::string Text;  // what the code holds
};

namespace picture_set {

// A small random generator of its own, so the pictures are the same with any
// standard library.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : FState(seed * 2654435761u + 1) {}
  double Uniform() {  // [0, 1)
    FState ^= FState << 13;
    FState ^= FState >> 7;
    FState ^= FState << 17;
    return static_cast<double>(FState >> 11) / 9007199254740992.0;
  }
  double Range(double low, double high) { return low + (high - low) * Uniform(); }
  double Normal() {
    const double u = std::max(Uniform(), 1e-12);
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * Uniform());
  }

 private:
  std::uint64_t FState;
};

// The symbol at one pixel a module on a label of paper grey, with quiet
// modules all round and linear codes 60 modules tall.
inline QImage SymbolImage(ZXing::BarcodeFormat format, const std::string& text, int quiet, int ink,
                          int paper) {
  const ZXing::BitMatrix symbol = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, 0, 0);
  const bool linear = symbol.height() == 1;
  const int height = linear ? 60 : symbol.height();
  QImage image(symbol.width() + 2 * quiet, height + 2 * quiet, QImage::Format_Grayscale8);
  image.fill(paper);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.scanLine(y + quiet);
    for (int x = 0; x < symbol.width(); ++x) {
      if (symbol.get(x, linear ? 0 : y)) row[x + quiet] = static_cast<std::uint8_t>(ink);
    }
  }
  return image;
}

// A product's surface: broad shades and printed blotches, in grey.
inline QImage Background(int width, int height, TRandom& random) {
  QImage page(width, height, QImage::Format_Grayscale8);
  QPainter p(&page);
  QLinearGradient shade(0, 0, width, height);
  shade.setColorAt(0, QColor::fromHsv(0, 0, static_cast<int>(random.Range(120, 200))));
  shade.setColorAt(1, QColor::fromHsv(0, 0, static_cast<int>(random.Range(80, 180))));
  p.fillRect(page.rect(), shade);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 40; ++i) {
    p.setBrush(QColor::fromHsv(0, 0, static_cast<int>(random.Range(30, 230))));
    const double w = random.Range(20, width / 4.0);
    const double h = random.Range(8, height / 6.0);
    p.drawRect(QRectF(random.Range(-w / 2, width), random.Range(-h / 2, height), w, h));
  }
  return page;
}

// A Gaussian blur of the given sigma in pixels, one direction after the other.
inline void Blur(QImage& image, double sigma) {
  if (sigma < 0.2) return;
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<int> weights(static_cast<std::size_t>(2 * radius + 1));
  double total = 0;
  for (int k = -radius; k <= radius; ++k) total += std::exp(-k * k / (2 * sigma * sigma));
  for (int k = -radius; k <= radius; ++k) {
    weights[k + radius] =
        static_cast<int>(std::lround(65536 * std::exp(-k * k / (2 * sigma * sigma)) / total));
  }
  const int w = image.width();
  const int h = image.height();
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) std::copy_n(image.constScanLine(y), w, copy.data() + y * w);
  // Across each row into the image, then down the columns back from a copy of it.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = copy.data() + static_cast<std::size_t>(y) * w;
    std::uint8_t* dst = image.scanLine(y);
    for (int x = 0; x < w; ++x) {
      int sum = 1 << 15;
      for (int k = -radius; k <= radius; ++k)
        sum += weights[k + radius] * src[std::clamp(x + k, 0, w - 1)];
      dst[x] = static_cast<std::uint8_t>(std::min(255, sum >> 16));
    }
  }
  for (int y = 0; y < h; ++y) std::copy_n(image.constScanLine(y), w, copy.data() + y * w);
  std::vector<int> sums(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), 1 << 15);
    for (int k = -radius; k <= radius; ++k) {
      const std::uint8_t* src =
          copy.data() + static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w;
      const int weight = weights[k + radius];
      for (int x = 0; x < w; ++x) sums[x] += weight * src[x];
    }
    std::uint8_t* dst = image.scanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = static_cast<std::uint8_t>(std::min(255, sums[x] >> 16));
  }
}

inline void Noise(QImage& image, double sigma, TRandom& random) {
  for (int y = 0; y < image.height(); ++y) {
    std::uint8_t* row = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      row[x] = static_cast<std::uint8_t>(std::clamp(row[x] + sigma * random.Normal(), 0.0, 255.0));
    }
  }
}

// A bright reflection: light added towards white around (cx, cy), strongest
// at its middle.
inline void Glare(QImage& image, double cx, double cy, double radius, double strength) {
  for (int y = 0; y < image.height(); ++y) {
    std::uint8_t* row = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
      const double g = strength * std::exp(-d2);
      row[x] = static_cast<std::uint8_t>(std::lround(row[x] + (255 - row[x]) * g));
    }
  }
}

struct TShot {
  double Module = 4;    // pixels a module
  int Quiet = 4;        // quiet modules round the code on its label
  int Ink = 25;         // grey of the bars or modules
  int Paper = 225;      // grey of the label
  double Angle = 0;     // degrees
  double Keystone = 0;  // how far the far edge shrinks, as a share of the width
  double BlurSigma = 0.4;
  double NoiseSigma = 3;
  double GlareStrength = 0;
  int Width = 1280;
  int Height = 960;
};

// The photograph: the code's label on the product, turned and seen at an
// angle, then the lens, the light and the sensor.
inline QImage Photograph(ZXing::BarcodeFormat format, const std::string& text, const TShot& shot,
                         TRandom& random) {
  QImage page = Background(shot.Width, shot.Height, random);
  const QImage symbol = SymbolImage(format, text, shot.Quiet, shot.Ink, shot.Paper);
  const double w = symbol.width() * shot.Module;
  const double h = symbol.height() * shot.Module;
  const QPointF centre(
      shot.Width / 2.0 + random.Range(-0.08, 0.08) * (shot.Width - w),
      shot.Height / 2.0 + random.Range(-0.08, 0.08) * std::max(0.0, shot.Height - 3 * h));
  // The label's corners, the far (top) edge shortened by the keystone.
  const double k = shot.Keystone * w / 2;
  QPolygonF quad;
  quad << QPointF(-w / 2 + k, -h / 2) << QPointF(w / 2 - k, -h / 2) << QPointF(w / 2, h / 2)
       << QPointF(-w / 2, h / 2);
  QTransform turn;
  turn.translate(centre.x(), centre.y());
  turn.rotate(shot.Angle);
  quad = turn.map(quad);
  QTransform onto;
  QTransform::quadToQuad(QPolygonF(QRectF(symbol.rect())).mid(0, 4), quad, onto);
  {
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(onto);
    p.drawImage(0, 0, symbol);
  }
  if (shot.GlareStrength > 0) {
    // Over a third of the code, off its middle.
    Glare(page, centre.x() + random.Range(-0.25, 0.25) * w,
          centre.y() + random.Range(-0.25, 0.25) * h, std::max(w, h) * 0.3, shot.GlareStrength);
  }
  Blur(page, shot.BlurSigma);
  Noise(page, shot.NoiseSigma, random);
  return page.convertToFormat(QImage::Format_RGB32);
}

}  // namespace picture_set

// The set: for each kind of damage, each level and each of the two formats,
// two photographs with their own codes.
inline std::vector<TScanPicture> MakeScanPictureSet() {
  using picture_set::TShot;
  std::vector<TScanPicture> set;
  picture_set::TRandom random(20240611);
  int serial = 0;
  const auto add = [&](const std::string& kind, int level, TShot shot) {
    for (const ZXing::BarcodeFormat format :
         {ZXing::BarcodeFormat::DataMatrix, ZXing::BarcodeFormat::EAN13}) {
      for (int copy = 0; copy < 2; ++copy) {
        ++serial;
        const bool matrix = format == ZXing::BarcodeFormat::DataMatrix;
        std::string text;
        if (matrix) {
          // A marking code: GTIN, serial, then the crypto parts after group separators.
          char serialText[16];
          std::snprintf(serialText, sizeof serialText, "%07d", serial * 7919 % 10000000);
          text = std::string("0104601234567893") + "21" + serialText + "Ab" + "\x1D" + "91EE07" +
                 "\x1D" + "92" + "dGVzdCBjcnlwdG8gdGFpbCAj" + std::to_string(serial);
        } else {
          std::string digits = "460" + std::to_string(100000000 + serial * 7919 % 900000000);
          digits.resize(12, '0');
          int sum = 0;
          for (int i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
          digits += static_cast<char>('0' + (10 - sum % 10) % 10);
          text = digits;
        }
        TShot s = shot;
        // An EAN-13 module is half a Data Matrix module, with its ten-module
        // quiet zones: the two codes come out of similar size.
        if (!matrix) {
          s.Module = std::max(0.5, shot.Module * 0.5);
          s.Quiet = std::max(shot.Quiet, 10);
        }
        s.Angle += random.Range(-12, 12);
        set.push_back({kind,
                       kind + "-" + (matrix ? "dm" : "ean13") + "-" + std::to_string(level) + "-" +
                           std::to_string(copy),
                       picture_set::Photograph(format, text, s, random), format, text});
      }
    }
  };
  for (int level = 0; level < 5; ++level) {
    TShot blur;
    blur.BlurSigma = 1.0 + 0.9 * level;
    add("blur", level, blur);

    TShot perspective;
    perspective.Keystone = 0.25 + 0.1 * level;
    perspective.Angle = 25;
    add("perspective", level, perspective);

    TShot noise;
    noise.NoiseSigma = 30 + 15 * level;
    add("noise", level, noise);

    TShot faded;
    const int spread = 60 - 12 * level;  // from 60 grey levels down to 12
    faded.Ink = 140 - spread / 2;
    faded.Paper = 140 + spread / 2;
    add("low contrast", level, faded);

    TShot glare;
    glare.GlareStrength = 0.6 + 0.08 * level;
    add("glare", level, glare);

    TShot small;
    small.Module = 2.2 - 0.3 * level;
    small.BlurSigma = 0.5;
    add("small", level, small);
  }
  return set;
}

}  // namespace fiscora::bench
