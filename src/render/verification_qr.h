#pragma once

// The verification QR code printed on every receipt: the ticket's check address
// encoded at error-correction level Q with a four-module quiet zone, drawn in
// whole-pixel modules and centred on the receipt.

#include <QPainter>
#include <string>
#include <vector>

namespace fiscora {

// QR symbol of the content with the quiet zone added: N x N cells, row after row,
// true for a dark cell. Empty when the content is empty or too long for any
// version.
struct TQrGrid {
  int Size = 0;  // N, quiet zone included
  std::vector<bool> Dark;
  bool At(int row, int col) const { return Dark[static_cast<std::size_t>(row) * Size + col]; }
};

inline constexpr int kQrQuietZone = 4;

TQrGrid EncodeVerificationQr(const std::string& content);

// Where the code goes on a receipt of the given width.
struct TQrPlacement {
  int Module = 0;  // m: pixels per module
  int Left = 0;    // x0
  int Side = 0;    // N * m
};
TQrPlacement PlaceQr(int gridSize, int bmpWidth);

// Draws the code with its top at y and returns the height drawn (N * m); 0 when
// nothing could be drawn.
int DrawVerificationQr(QPainter& canvas, int bmpWidth, int y, const std::string& content);

}  // namespace fiscora
