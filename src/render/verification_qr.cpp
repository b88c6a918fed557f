#include "render/verification_qr.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace fiscora {

namespace {
// zxing-cpp takes the error-correction level on a 0..8 scale shared by several
// symbologies; for QR codes 5 and 6 select level Q (checked by decoding in tests).
constexpr int kEccLevelQ = 5;
}  // namespace

TQrGrid EncodeVerificationQr(const std::string& content) {
  TQrGrid grid;
  if (content.empty()) return grid;
  ZXing::BitMatrix symbol;
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEccLevel(kEccLevelQ).setMargin(0);
    // A check address is plain ASCII and is encoded as it stands. Naming a
    // character set adds an ECI header to the symbol, which can push it to the
    // next version, so UTF-8 is named only for content that needs it.
    const bool ascii = std::all_of(content.begin(), content.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (!ascii) writer.setEncoding(ZXing::CharacterSet::UTF8);
    symbol = writer.encode(content, 0, 0);
  } catch (const std::exception&) {
    return grid;  // too long for any version
  }
  const int s = symbol.width();
  if (s <= 0 || symbol.height() != s) return grid;
  grid.Size = s + 2 * kQrQuietZone;
  grid.Dark.assign(static_cast<std::size_t>(grid.Size) * grid.Size, false);
  for (int r = 0; r < s; ++r) {
    for (int c = 0; c < s; ++c) {
      if (symbol.get(c, r)) {
        grid.Dark[static_cast<std::size_t>(r + kQrQuietZone) * grid.Size + c + kQrQuietZone] = true;
      }
    }
  }
  return grid;
}

TQrPlacement PlaceQr(int gridSize, int bmpWidth) {
  TQrPlacement p;
  if (gridSize <= 0) return p;
  p.Module = static_cast<int>(std::trunc(static_cast<double>(bmpWidth) / gridSize * 0.8));
  p.Left = static_cast<int>(
      std::trunc(static_cast<double>(bmpWidth) / 2 - static_cast<double>(gridSize) * p.Module / 2));
  p.Side = gridSize * p.Module;
  return p;
}

int DrawVerificationQr(QPainter& canvas, int bmpWidth, int y, const std::string& content) {
  const TQrGrid grid = EncodeVerificationQr(content);
  const TQrPlacement p = PlaceQr(grid.Size, bmpWidth);
  if (p.Module <= 0) return 0;
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setPen(Qt::NoPen);
  for (int r = 0; r < grid.Size; ++r) {
    for (int c = 0; c < grid.Size; ++c) {
      if (grid.At(r, c)) {
        canvas.fillRect(p.Left + c * p.Module, y + r * p.Module, p.Module, p.Module, Qt::black);
      }
    }
  }
  canvas.restore();
  return p.Side;
}

}  // namespace fiscora
