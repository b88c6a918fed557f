#pragma once

// Barcode pictures made at run time with zxing-cpp's writer, for feeding the
// decoder and the scanner window.

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scanner/barcode_decoder.h"

namespace fiscora::testing {

// An 8-bit grey picture.
struct TGrayPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;

  TScanPixels View() const {
    return {Pixels.data(), Width, Height, Width, TScanPixelLayout::Gray8};
  }
  std::uint8_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// The symbol black on white (white on black when inverted), module pixels per
// module, with a quiet zone of quiet modules all round; the bars of a linear
// code are barHeight pixels high.
inline TGrayPicture DrawCode(ZXing::BarcodeFormat format, const std::string& text, int module,
                             bool inverted = false, int quiet = 10, int barHeight = 60) {
  const ZXing::BitMatrix symbol = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, 0, 0);
  const bool linear = symbol.height() == 1;
  const int symbolHeight = linear ? barHeight : symbol.height() * module;
  TGrayPicture p;
  p.Width = (symbol.width() + 2 * quiet) * module;
  p.Height = symbolHeight + 2 * quiet * module;
  const std::uint8_t paper = inverted ? 0 : 255;
  const std::uint8_t ink = inverted ? 255 : 0;
  p.Pixels.assign(static_cast<std::size_t>(p.Width) * p.Height, paper);
  for (int y = 0; y < symbolHeight; ++y) {
    const int row = linear ? 0 : y / module;
    for (int x = 0; x < symbol.width() * module; ++x) {
      if (symbol.get(x / module, row)) {
        p.Pixels[static_cast<std::size_t>(y + quiet * module) * p.Width + x + quiet * module] = ink;
      }
    }
  }
  return p;
}

// The picture at (x, y) of a white page.
inline TGrayPicture OnPage(const TGrayPicture& picture, int width, int height, int x, int y) {
  TGrayPicture page{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255)};
  for (int row = 0; row < picture.Height; ++row) {
    for (int col = 0; col < picture.Width; ++col) {
      page.Pixels[static_cast<std::size_t>(y + row) * width + x + col] = picture.At(col, row);
    }
  }
  return page;
}

// The picture turned by a quarter, clockwise.
inline TGrayPicture TurnedQuarter(const TGrayPicture& picture) {
  TGrayPicture turned{picture.Height, picture.Width, {}};
  turned.Pixels.resize(picture.Pixels.size());
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      turned.Pixels[static_cast<std::size_t>(x) * turned.Width + (picture.Height - 1 - y)] =
          picture.At(x, y);
    }
  }
  return turned;
}

// A marking code as printed on goods: GTIN, serial number and two crypto
// parts, the parts separated by the group separator (GS, 0x1D); 80 characters.
inline std::string MarkingCode80() {
  const std::string gs(1, '\x1D');
  return "0104601234567893"
         "215Ab!Cd%EfGhI" +
         gs + "91EE07" + gs + "92" + "dGhpcyBpcyBhIHRlc3QgY3J5cHRvIHRhaWwgMTIz";
}

}  // namespace fiscora::testing
