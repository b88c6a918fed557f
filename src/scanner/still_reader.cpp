#include "scanner/still_reader.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "scanner/zxing_read.h"

namespace fiscora {

namespace {

// A luminance picture of its own, rows packed.
struct TLum {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;

  TLum() = default;
  TLum(int width, int height)
      : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height) {}
  std::uint8_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * Width; }
  const std::uint8_t* Row(int y) const {
    return Pixels.data() + static_cast<std::size_t>(y) * Width;
  }
  // Rows [top, top + rows) for the decoder.
  ZXing::ImageView View(int top, int rows) const {
    return {Row(top), Width, rows, ZXing::ImageFormat::Lum, Width};
  }
  ZXing::ImageView View() const { return View(0, Height); }
};

// A photo is large enough for downscaled copies from this longer side on; a
// copy is made only while its shorter side keeps this many pixels.
constexpr int kLargePhotoSide = 640;
constexpr int kMinCopySide = 120;
// The finest strip spacing of the strip search: a Data Matrix of 10 x 10
// modules at 2 pixels each.
constexpr int kMinStripStep = 20;

std::array<int, 256> Histogram(const TLum& lum) {
  std::array<int, 256> counts{};
  for (const std::uint8_t p : lum.Pixels) ++counts[p];
  return counts;
}

// The grey level below which the given share of the pixels lies.
int Percentile(const std::array<int, 256>& counts, std::size_t total, double share) {
  const auto wanted = static_cast<std::size_t>(share * static_cast<double>(total));
  std::size_t seen = 0;
  for (int level = 0; level < 256; ++level) {
    seen += static_cast<std::size_t>(counts[level]);
    if (seen > wanted) return level;
  }
  return 255;
}

TLum Downscaled(const TLum& lum, int factor) {
  TLum out(lum.Width / factor, lum.Height / factor);
  std::vector<int> sums(static_cast<std::size_t>(out.Width));
  const int area = factor * factor;
  for (int y = 0; y < out.Height; ++y) {
    std::fill(sums.begin(), sums.end(), area / 2);
    for (int dy = 0; dy < factor; ++dy) {
      const std::uint8_t* src = lum.Row(y * factor + dy);
      for (int x = 0; x < out.Width; ++x) {
        for (int dx = 0; dx < factor; ++dx) sums[x] += src[x * factor + dx];
      }
    }
    std::uint8_t* dst = out.Row(y);
    for (int x = 0; x < out.Width; ++x) dst[x] = static_cast<std::uint8_t>(sums[x] / area);
  }
  return out;
}

TLum Inverted(const TLum& lum) {
  TLum out(lum.Width, lum.Height);
  zxing_read::InvertBytes(lum.Pixels.data(), lum.Pixels.size(), out.Pixels.data());
  return out;
}

// The picture on a margin of its own paper: the level that a twentieth of
// the pixels are lighter than, so that a code cut tight to its edge gets the
// quiet zone the decoder looks for round it.
TLum Padded(const TLum& lum) {
  const int margin = std::max(8, std::max(lum.Width, lum.Height) / 10);
  const auto paper = static_cast<std::uint8_t>(Percentile(Histogram(lum), lum.Pixels.size(), 0.95));
  TLum out(lum.Width + 2 * margin, lum.Height + 2 * margin);
  std::fill(out.Pixels.begin(), out.Pixels.end(), paper);
  for (int y = 0; y < lum.Height; ++y)
    std::copy_n(lum.Row(y), lum.Width, out.Row(y + margin) + margin);
  return out;
}

// The picture stretched so that its darkest hundredth is black and its
// lightest white; nothing when it spans the grey range already or is flat.
std::optional<TLum> Stretched(const TLum& lum) {
  const std::array<int, 256> counts = Histogram(lum);
  const int low = Percentile(counts, lum.Pixels.size(), 0.01);
  const int high = Percentile(counts, lum.Pixels.size(), 0.99);
  if (high - low < 2 || (low <= 8 && high >= 247)) return std::nullopt;
  std::array<std::uint8_t, 256> map{};
  for (int level = 0; level < 256; ++level) {
    map[level] = static_cast<std::uint8_t>(std::clamp((level - low) * 255 / (high - low), 0, 255));
  }
  TLum out(lum.Width, lum.Height);
  std::transform(lum.Pixels.begin(), lum.Pixels.end(), out.Pixels.begin(),
                 [&map](std::uint8_t p) { return map[p]; });
  return out;
}

// The picture stretched neighbourhood by neighbourhood: each pixel between
// the darkest and the lightest level around it (3 x 3 tiles, interpolated
// between tile centres), so that a code under a glare or in a shadow spans
// the grey range like the rest. Places with less than a few grey levels of
// their own become paper.
TLum LocallyStretched(const TLum& lum) {
  const int tile = std::max(8, std::min(lum.Width, lum.Height) / 40);
  const int cols = (lum.Width + tile - 1) / tile;
  const int rows = (lum.Height + tile - 1) / tile;
  std::vector<std::uint8_t> tileLow(static_cast<std::size_t>(cols) * rows, 255);
  std::vector<std::uint8_t> tileHigh(static_cast<std::size_t>(cols) * rows, 0);
  for (int y = 0; y < lum.Height; ++y) {
    const std::uint8_t* src = lum.Row(y);
    const std::size_t base = static_cast<std::size_t>(y / tile) * cols;
    for (int x = 0; x < lum.Width; ++x) {
      const std::size_t t = base + static_cast<std::size_t>(x / tile);
      tileLow[t] = std::min(tileLow[t], src[x]);
      tileHigh[t] = std::max(tileHigh[t], src[x]);
    }
  }
  // Each tile's range over its neighbours too.
  std::vector<float> low(tileLow.size());
  std::vector<float> high(tileHigh.size());
  for (int ty = 0; ty < rows; ++ty) {
    for (int tx = 0; tx < cols; ++tx) {
      std::uint8_t lo = 255;
      std::uint8_t hi = 0;
      for (int ny = std::max(0, ty - 1); ny <= std::min(rows - 1, ty + 1); ++ny) {
        for (int nx = std::max(0, tx - 1); nx <= std::min(cols - 1, tx + 1); ++nx) {
          lo = std::min(lo, tileLow[static_cast<std::size_t>(ny) * cols + nx]);
          hi = std::max(hi, tileHigh[static_cast<std::size_t>(ny) * cols + nx]);
        }
      }
      low[static_cast<std::size_t>(ty) * cols + tx] = lo;
      high[static_cast<std::size_t>(ty) * cols + tx] = hi;
    }
  }
  constexpr float kMinRange = 10;
  // Where each column lies between the centres of the tile columns.
  std::vector<int> left(static_cast<std::size_t>(lum.Width));
  std::vector<float> toRight(static_cast<std::size_t>(lum.Width));
  for (int x = 0; x < lum.Width; ++x) {
    const float fx = std::clamp((static_cast<float>(x) + 0.5f) / static_cast<float>(tile) - 0.5f,
                                0.f, static_cast<float>(cols - 1));
    left[x] = std::min(cols - 2, static_cast<int>(fx));
    toRight[x] = cols > 1 ? fx - static_cast<float>(left[x]) : 0.f;
    if (cols == 1) left[x] = 0;
  }
  std::vector<float> rowLow(static_cast<std::size_t>(cols) + 1);
  std::vector<float> rowHigh(static_cast<std::size_t>(cols) + 1);
  TLum out(lum.Width, lum.Height);
  for (int y = 0; y < lum.Height; ++y) {
    // The tile ranges of this row, between the centres of the tile rows
    // above and below it.
    const float fy = std::clamp((static_cast<float>(y) + 0.5f) / static_cast<float>(tile) - 0.5f,
                                0.f, static_cast<float>(rows - 1));
    const int y0 = static_cast<int>(fy);
    const int y1 = std::min(rows - 1, y0 + 1);
    const float wy = fy - static_cast<float>(y0);
    for (int c = 0; c < cols; ++c) {
      const std::size_t i0 = static_cast<std::size_t>(y0) * cols + c;
      const std::size_t i1 = static_cast<std::size_t>(y1) * cols + c;
      rowLow[c] = low[i0] + (low[i1] - low[i0]) * wy;
      rowHigh[c] = high[i0] + (high[i1] - high[i0]) * wy;
    }
    rowLow[cols] = rowLow[cols - 1];
    rowHigh[cols] = rowHigh[cols - 1];
    const std::uint8_t* src = lum.Row(y);
    std::uint8_t* dst = out.Row(y);
    for (int x = 0; x < lum.Width; ++x) {
      const int c = left[x];
      const float w = toRight[x];
      const float lo = rowLow[c] + (rowLow[c + 1] - rowLow[c]) * w;
      const float hi = rowHigh[c] + (rowHigh[c + 1] - rowHigh[c]) * w;
      dst[x] = hi - lo < kMinRange
                   ? 255
                   : static_cast<std::uint8_t>(std::clamp(
                         (static_cast<float>(src[x]) - lo) * 255 / (hi - lo), 0.f, 255.f));
    }
  }
  return out;
}

enum class TContrast { None, Global, Local };

// One look at the picture: which copy of it, read how.
struct TAttempt {
  int Scale = 1;
  TContrast Contrast = TContrast::None;
  bool Invert = false;
  bool Pad = false;
  ZXing::Binarizer Binarizer = ZXing::Binarizer::LocalAverage;
  bool Strips = false;
  TScanEfforts Efforts;
};

bool IsLargePhoto(const TLum& lum) {
  return std::max(lum.Width, lum.Height) >= kLargePhotoSide &&
         std::min(lum.Width, lum.Height) / 2 >= kMinCopySide;
}

// The attempts of a set of efforts, each effort taken in each of its forms.
// pair: two efforts together, which try only the likelier forms (no
// bool-cast binarizer, half size only).
void AddAttempts(TScanEfforts set, const TLum& lum, bool pair, std::vector<TAttempt>& attempts) {
  std::vector<int> scales{1};
  if (set.Has(TScanEffort::Downscaled)) {
    scales.clear();
    const int longer = std::max(lum.Width, lum.Height);
    const int shorter = std::min(lum.Width, lum.Height);
    for (const int factor : {2, 4}) {
      if (pair && factor > 2) break;
      if (longer >= kLargePhotoSide * factor / 2 && shorter / factor >= kMinCopySide) {
        scales.push_back(factor);
      }
    }
  }
  std::vector<TContrast> contrasts{TContrast::None};
  if (set.Has(TScanEffort::Contrast)) contrasts = {TContrast::Local, TContrast::Global};
  std::vector<ZXing::Binarizer> binarizers{ZXing::Binarizer::LocalAverage};
  if (set.Has(TScanEffort::Binarizers)) {
    binarizers = {ZXing::Binarizer::FixedThreshold, ZXing::Binarizer::GlobalHistogram};
    if (!pair) binarizers.push_back(ZXing::Binarizer::BoolCast);
  }
  for (const int scale : scales) {
    for (const TContrast contrast : contrasts) {
      for (const ZXing::Binarizer binarizer : binarizers) {
        attempts.push_back({scale, contrast, set.Has(TScanEffort::Inverted),
                            set.Has(TScanEffort::QuietZone), binarizer,
                            set.Has(TScanEffort::Strips), set});
      }
    }
  }
}

// Every attempt, in the order they are tried: the decoder's own search, then
// each allowed effort alone, then each pair of them. Pairs look at a large
// photo in its half-size copy, where a read costs a quarter; a margin round
// strips adds nothing, as the strips span the picture's width.
std::vector<TAttempt> PlanAttempts(TScanEfforts allowed, const TLum& lum) {
  constexpr std::array<TScanEffort, 6> kOrder{TScanEffort::Downscaled, TScanEffort::Inverted,
                                              TScanEffort::Binarizers, TScanEffort::Contrast,
                                              TScanEffort::QuietZone,  TScanEffort::Strips};
  std::vector<TAttempt> attempts;
  AddAttempts(TScanEfforts::None(), lum, false, attempts);
  for (const TScanEffort effort : kOrder) {
    if (allowed.Has(effort)) AddAttempts(TScanEfforts::None() | effort, lum, false, attempts);
  }
  const bool large = IsLargePhoto(lum);
  if (large && !allowed.Has(TScanEffort::Downscaled)) return attempts;
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    for (std::size_t j = i + 1; j < kOrder.size(); ++j) {
      if (!allowed.Has(kOrder[i]) || !allowed.Has(kOrder[j])) continue;
      TScanEfforts pair = kOrder[i] | kOrder[j];
      if (pair.Has(TScanEffort::Strips) && pair.Has(TScanEffort::QuietZone)) continue;
      if (large) pair = pair | TScanEffort::Downscaled;
      AddAttempts(pair, lum, true, attempts);
    }
  }
  return attempts;
}

// Makes the copy of the picture an attempt looks at and returns it, or the
// picture itself when the attempt reads it as it is; nothing when the effort
// changes nothing in this picture (its contrast spans the range already).
const TLum* CopyFor(const TAttempt& attempt, const TLum& lum, TLum& copy) {
  const TLum* current = &lum;
  const auto take = [&](TLum made) {
    copy = std::move(made);
    current = &copy;
  };
  if (attempt.Scale > 1) take(Downscaled(*current, attempt.Scale));
  if (attempt.Contrast == TContrast::Global) {
    std::optional<TLum> stretched = Stretched(*current);
    if (!stretched) return nullptr;
    take(std::move(*stretched));
  } else if (attempt.Contrast == TContrast::Local) {
    take(LocallyStretched(*current));
  }
  if (attempt.Invert) take(Inverted(*current));
  if (attempt.Pad) take(Padded(*current));
  return current;
}

// One attempt's read of its copy: the whole picture, or its strips.
std::optional<TDecodedBarcode> ReadCopy(const TLum& copy, const TAttempt& attempt,
                                        ZXing::BarcodeFormats formats) {
  if (!attempt.Strips) {
    return zxing_read::ReadOne(
        copy.View(),
        ZXing::DecodeHints().setFormats(formats).setTryHarder(true).setTryRotate(true).setBinarizer(
            attempt.Binarizer));
  }
  // zxing-cpp finds a Data Matrix only where it crosses the middle row of the
  // picture, and any code taller than half the picture does. A shorter one,
  // between step and 2 x step rows high, crosses one of the rows `step`
  // apart and lies whole in the strip of 2 x step rows either side of it.
  if (!formats.testFlag(ZXing::BarcodeFormat::DataMatrix)) return std::nullopt;
  const auto hints = ZXing::DecodeHints()
                         .setFormats(ZXing::BarcodeFormat::DataMatrix)
                         .setTryHarder(false)
                         .setTryRotate(false)
                         .setBinarizer(attempt.Binarizer);
  for (int step = copy.Height / 4; step >= kMinStripStep; step /= 2) {
    for (int centre = step; centre < copy.Height; centre += step) {
      const int top = std::max(0, centre - 2 * step);
      const int bottom = std::min(copy.Height, centre + 2 * step);
      if (auto found = zxing_read::ReadOne(copy.View(top, bottom - top), hints)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string EffortNames(TScanEfforts efforts) {
  constexpr std::array<std::pair<TScanEffort, const char*>, 6> kNames{{
      {TScanEffort::Inverted, "inverted"},
      {TScanEffort::QuietZone, "quiet zone"},
      {TScanEffort::Binarizers, "binarizers"},
      {TScanEffort::Contrast, "contrast"},
      {TScanEffort::Downscaled, "downscaled"},
      {TScanEffort::Strips, "strips"},
  }};
  std::string names;
  for (const auto& [effort, name] : kNames) {
    if (!efforts.Has(effort)) continue;
    if (!names.empty()) names += " + ";
    names += name;
  }
  return names.empty() ? "decoder's own search" : names;
}

TStillRead ReadStillPicture(const TScanPixels& picture, TScanEfforts allowed) noexcept {
  TStillRead shown;  // the first code found that is only shown
  try {
    TLum lum;
    lum.Pixels = LuminanceOf(picture);
    if (lum.Pixels.empty()) return {};
    lum.Width = picture.Width;
    lum.Height = picture.Height;
    const ZXing::BarcodeFormats marking = zxing_read::MarkingFormats();
    for (const TAttempt& attempt : PlanAttempts(allowed, lum)) {
      try {
        TLum made;
        const TLum* copy = CopyFor(attempt, lum, made);
        if (copy == nullptr) continue;
        // Once a code to show is in hand, only marking codes are looked for.
        std::optional<TDecodedBarcode> found =
            ReadCopy(*copy, attempt, shown.Code ? marking : zxing_read::TableFormats());
        if (found && !IsMarkingCodeFormat(found->Format)) {
          // It may have hidden a marking code beside it.
          if (!shown.Code) shown = {found, attempt.Efforts};
          found = ReadCopy(*copy, attempt, marking);
        }
        if (found) return {found, attempt.Efforts};
      } catch (...) {
        // A failed attempt finds nothing; the next one may.
      }
    }
  } catch (...) {
  }
  return shown;
}

}  // namespace fiscora
