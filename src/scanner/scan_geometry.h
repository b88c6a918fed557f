#pragma once

// Where the scanner looks inside a camera frame: the scan rectangle sized by the
// two sliders, the darkened surround, the green frame and the crop that is
// handed to the decoder. Plain C++; the drawing itself lives in scan_frame.h.

#include <array>

namespace fiscora {

// The scan area in frame pixels, kept in floats: with an odd frame or area size
// its edges fall on half pixels.
struct TScanRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  bool operator==(const TScanRect&) const = default;
};

// The part of the frame that is decoded: Width x Height pixels copied from
// (X, Y) of the frame.
struct TCropArea {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TCropArea&) const = default;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Slider range and initial values, in percent of the frame.
constexpr int kScanSliderMin = 1;
constexpr int kScanSliderMax = 100;
constexpr int kScanWidthInitial = 30;
constexpr int kScanHeightInitial = 15;

// The centred scan rectangle of a frameWidth x frameHeight frame whose area is
// widthPercent of the frame's width and heightPercent of its height (the area's
// sides are whole pixels, cut down).
TScanRect ScanRectFor(int frameWidth, int frameHeight, double widthPercent, double heightPercent);

// The crop: Round(Right - Left) x Round(Bottom - Top) pixels taken from
// (Trunc(Left), Trunc(Top)).
TCropArea ScanCropFor(const TScanRect& rect);

// The darkened surround: everything of the frame outside the scan rectangle,
// as the four rectangles above, below, left and right of it (the last two
// span the rectangle's height). They neither overlap nor leave a gap, so each
// point is darkened once; at a slider at 100 some are empty.
using TShadeRects = std::array<TScanRect, 4>;
TShadeRects ShadeRectsFor(int frameWidth, int frameHeight, const TScanRect& rect);

constexpr double kShadeOpacity = 0.5;
constexpr double kOutlineGap = 2;    // the green frame lies this far outside the area
constexpr double kOutlineWidth = 3;  // stroke thickness of the green frame
constexpr unsigned kOutlineArgb = 0xFF00FF00;

// The rectangle along which the green frame is stroked.
TScanRect OutlineRectFor(const TScanRect& rect);

// Height of the preview for a frame of the given size shown across previewWidth,
// so that the picture keeps its proportions. 0 for an empty frame.
double PreviewHeightFor(double previewWidth, int frameWidth, int frameHeight);

}  // namespace fiscora
