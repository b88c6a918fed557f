// The scanner's work on each camera frame against zxing-cpp's own read of the
// same crop, measured in the same run.
//
// Reported per case: the per-frame time (the benchmark time: taking a
// 1280 x 720 frame over, drawing the darkened surround and the green frame at
// the size the preview shows the frame (290 px across, the window's design
// width), handing the scan area to the decoder and decoding it), zxing-cpp's
// plain ReadBarcode of the same crop with the same options ("zxing_us") and the
// ratio of the two ("ratio"). Times are the process's CPU time, so that work Qt
// hands to its own threads counts and waiting for a busy machine does not;
// "wall_ratio" is the same ratio in wall-clock time. "decode_ratio" compares
// the scanner's decode alone (the last step, on the same crop) with zxing-cpp's
// read; "take_us" and "overlay_us" are the first two steps on their own.
// "show_us" is the preview drawing the frame scaled to its size, which every
// shown frame costs with or without the overlay; "show_ratio" is the ratio with
// it added to the scanner's work.

#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>

#include "gui_bench_main.h"
#include "scanner/scan_frame.h"
#include "support/code_pictures.h"

namespace {

using fiscora::testing::DrawCode;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPreviewWidth = 290;

// A camera frame: a shelf of coloured stripes with, optionally, a code in the
// middle.
QImage CameraFrame(std::optional<std::pair<ZXing::BarcodeFormat, std::string>> code) {
  QImage frame(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&frame);
  for (int x = 0, i = 0; x < kWidth; x += 5 + i % 7, ++i) {
    p.fillRect(x, 0, 5 + i % 7, kHeight, QColor::fromHsv((i * 37) % 360, 40, 120 + i % 90));
  }
  if (code) {
    // A Data Matrix of 32 x 32 modules at 2 pixels with its quiet zone fits the
    // initial scan area's 108 rows.
    const bool matrix = code->first == ZXing::BarcodeFormat::DataMatrix;
    const auto picture =
        DrawCode(code->first, code->second, matrix ? 2 : 3, false, matrix ? 5 : 10);
    const QImage symbol(picture.Pixels.data(), picture.Width, picture.Height, picture.Width,
                        QImage::Format_Grayscale8);
    p.drawImage((kWidth - picture.Width) / 2, (kHeight - picture.Height) / 2, symbol);
  }
  return frame;
}

void Measure(benchmark::State& state,
             std::optional<std::pair<ZXing::BarcodeFormat, std::string>> code) {
  const bool withCode = code.has_value();
  const QImage frame = CameraFrame(std::move(code));
  const fiscora::TScanRect rect = fiscora::ScanRectFor(kWidth, kHeight, fiscora::kScanWidthInitial,
                                                       fiscora::kScanHeightInitial);
  // zxing-cpp reading the crop itself, with the options the scanner uses for
  // camera frames.
  const fiscora::TCropArea area = fiscora::ScanCropFor(rect);
  const QImage crop = frame.copy(area.X, area.Y, area.Width, area.Height);
  const auto hints =
      ZXing::DecodeHints()
          .setFormats(ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::Code93 |
                      ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::DataMatrix |
                      ZXing::BarcodeFormat::EAN8 | ZXing::BarcodeFormat::EAN13 |
                      ZXing::BarcodeFormat::ITF | ZXing::BarcodeFormat::QRCode |
                      ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::UPCE)
          .setTryHarder(false)
          .setTryRotate(false);
  const ZXing::ImageView cropView(crop.constBits(), crop.width(), crop.height(),
                                  ZXing::ImageFormat::BGRX, static_cast<int>(crop.bytesPerLine()));
  if (qEnvironmentVariableIsSet("FISCORA_BENCH_SAVE"))
    crop.save(qEnvironmentVariable("FISCORA_BENCH_SAVE"));
  if (ZXing::ReadBarcode(cropView, hints).isValid() != withCode) {
    state.SkipWithError("the crop does not read as expected");
    return;
  }
  // The preview at the window's design width, keeping the frame's proportions.
  QImage preview(
      kPreviewWidth,
      static_cast<int>(std::lround(fiscora::PreviewHeightFor(kPreviewWidth, kWidth, kHeight))),
      QImage::Format_RGB32);
  const QRectF shown(preview.rect());

  double oursCpu = 0;
  double zxingCpu = 0;
  double oursWall = 0;
  double zxingWall = 0;
  double decodeCpu = 0;
  double takeCpu = 0;
  double overlayCpu = 0;
  double showCpu = 0;
  bool found = false;
  for (auto _ : state) {
    // The preview's own drawing of the frame, scaled to its size.
    const double cShow = ProcessSeconds();
    {
      QPainter painter(&preview);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter.drawImage(shown, frame);
    }
    const double c0 = ProcessSeconds();
    const double w0 = WallSeconds();
    // The camera hands the frame over; the window keeps it as it is.
    QImage frameBitmap;
    fiscora::TakeOverFrame(frame, frameBitmap);
    const double cTaken = ProcessSeconds();
    {
      QPainter painter(&preview);
      fiscora::DrawScanOverlay(painter, shown, frameBitmap.size(), rect);
    }
    const double cDrawn = ProcessSeconds();
    const fiscora::TScanCrop scanCrop = fiscora::CropScanArea(frameBitmap, rect);
    const auto result = fiscora::DecodeImage(scanCrop);
    const double c1 = ProcessSeconds();
    const double w1 = WallSeconds();
    const ZXing::Result plain = ZXing::ReadBarcode(cropView, hints);
    const double c2 = ProcessSeconds();
    const double w2 = WallSeconds();
    const auto again = fiscora::DecodeImage(crop);
    const double c3 = ProcessSeconds();
    found = result.has_value();
    benchmark::DoNotOptimize(plain);
    benchmark::DoNotOptimize(again);
    decodeCpu += c3 - c2;
    showCpu += c0 - cShow;
    takeCpu += cTaken - c0;
    overlayCpu += cDrawn - cTaken;
    oursCpu += c1 - c0;
    zxingCpu += c2 - c1;
    oursWall += w1 - w0;
    zxingWall += w2 - w1;
    state.SetIterationTime(c1 - c0);
  }
  if (found != withCode) state.SkipWithError("the scanner did not read the frame as expected");
  const double n = static_cast<double>(state.iterations());
  state.counters["zxing_us"] = zxingCpu / n * 1e6;
  state.counters["ratio"] = zxingCpu > 0 ? oursCpu / zxingCpu : 0;
  state.counters["wall_ratio"] = zxingWall > 0 ? oursWall / zxingWall : 0;
  state.counters["decode_ratio"] = zxingCpu > 0 ? decodeCpu / zxingCpu : 0;
  state.counters["take_us"] = takeCpu / n * 1e6;
  state.counters["overlay_us"] = overlayCpu / n * 1e6;
  state.counters["show_us"] = showCpu / n * 1e6;
  state.counters["show_ratio"] = zxingCpu > 0 ? (oursCpu + showCpu) / zxingCpu : 0;
}

// A marking code of 80 characters in a Data Matrix.
void BM_FrameWithMarkingCode(benchmark::State& state) {
  Measure(state, std::pair{ZXing::BarcodeFormat::DataMatrix, fiscora::testing::MarkingCode80()});
}
BENCHMARK(BM_FrameWithMarkingCode)->UseManualTime()->Unit(benchmark::kMicrosecond);

// An EAN-13 code: found on the first scan line.
void BM_FrameWithEan13(benchmark::State& state) {
  Measure(state, std::pair{ZXing::BarcodeFormat::EAN13, std::string("4006381333931")});
}
BENCHMARK(BM_FrameWithEan13)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Nothing found: the scanner reads the crop a second time, inverted, so its
// decode costs about two of zxing-cpp's single reads.
void BM_FrameWithoutCode(benchmark::State& state) {
  Measure(state, std::nullopt);
}
BENCHMARK(BM_FrameWithoutCode)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return fiscora::bench::RunGuiBenchmarks(argc, argv);
}
