/*
 * Turns the slider percentages into a centred scan rectangle in frame pixels, then derives from
 * that rectangle the crop handed to the decoder, the four shade rectangles and the outline; every
 * function is pure and depends only on its arguments.
 */
#include "scanner/scan_geometry.h"

#include <cmath>

namespace fiscora {

TScanRect ScanRectFor(int frameWidth, int frameHeight, double widthPercent, double heightPercent) {
  const double w = frameWidth;
  const double h = frameHeight;
  // With a 641-pixel-wide frame at 30 percent, rw is trunc(192.3) = 192, so Left = 320.5 - 96 =
  // 224.5 and Right = 416.5.
  const double rw = std::trunc(widthPercent * w / 100);
  const double rh = std::trunc(heightPercent * h / 100);
  return {w / 2 - rw / 2, h / 2 - rh / 2, w / 2 + rw / 2, h / 2 + rh / 2};
}

TCropArea ScanCropFor(const TScanRect& rect) {
  // For that rectangle the crop starts at X = 224 and is 192 pixels wide.
  return {static_cast<int>(std::trunc(rect.Left)), static_cast<int>(std::trunc(rect.Top)),
          static_cast<int>(std::round(rect.Right - rect.Left)),
          static_cast<int>(std::round(rect.Bottom - rect.Top))};
}

TShadeRects ShadeRectsFor(int frameWidth, int frameHeight, const TScanRect& r) {
  const double w = frameWidth;
  const double h = frameHeight;
  return {{{0, 0, w, r.Top},
           {0, r.Bottom, w, h},
           {0, r.Top, r.Left, r.Bottom},
           {r.Right, r.Top, w, r.Bottom}}};
}

TScanRect OutlineRectFor(const TScanRect& r) {
  return {r.Left - kOutlineGap, r.Top - kOutlineGap, r.Right + kOutlineGap, r.Bottom + kOutlineGap};
}

double PreviewHeightFor(double previewWidth, int frameWidth, int frameHeight) {
  // Guards the division below against a zero width.
  if (frameWidth <= 0 || frameHeight <= 0) return 0;
  return previewWidth * frameHeight / frameWidth;
}

}  // namespace fiscora
