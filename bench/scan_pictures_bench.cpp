// Marking codes read from photographs: the scanner's every-effort read of a
// picture file against zxing-cpp's own read of the same pictures with
// try-harder and rotation, in the same run.
//
// The pictures are made at the start (bench/scan_picture_set.h): Data Matrix
// marking codes and EAN-13 codes, blurred, seen at an angle, noisy, faded,
// under a glare or small, each at five levels. Both readers get each picture
// as the program holds it after loading (32-bit RGB) and are timed in the
// process's CPU time, picture by picture. Reported: how many pictures each
// reads with the right text ("ours_read", "zxing_read" of "pictures"), how
// many it reads wrong ("ours_wrong", "zxing_wrong"), the mean and longest time
// per picture ("ours_ms", "ours_max_ms", "zxing_ms", "zxing_max_ms") and the
// ratio of the mean times ("ratio"). A second benchmark times the same
// photographs without a code, where the scanner tries every effort in vain.
// After the run a table gives the counts for each kind of damage.

#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "scan_picture_set.h"
#include "scanner/scan_frame.h"

namespace {

using fiscora::bench::TScanPicture;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::vector<TScanPicture>& Pictures() {
  static const std::vector<TScanPicture> set = fiscora::bench::MakeScanPictureSet();
  return set;
}

// The same photographs with the code left out.
const std::vector<TScanPicture>& PicturesWithoutCode() {
  static const std::vector<TScanPicture> set = [] {
    std::vector<TScanPicture> blank;
    fiscora::bench::picture_set::TRandom random(77);
    for (const char* kind : {"blur", "noise", "low contrast", "glare", "perspective", "small"}) {
      fiscora::bench::picture_set::TShot shot;
      if (std::string(kind) == "blur") shot.BlurSigma = 3;
      if (std::string(kind) == "noise") shot.NoiseSigma = 45;
      QImage page = fiscora::bench::picture_set::Background(shot.Width, shot.Height, random);
      fiscora::bench::picture_set::Blur(page, shot.BlurSigma);
      fiscora::bench::picture_set::Noise(page, shot.NoiseSigma, random);
      blank.push_back({kind, std::string(kind) + "-none",
                       page.convertToFormat(QImage::Format_RGB32), ZXing::BarcodeFormat::None, ""});
    }
    return blank;
  }();
  return set;
}

// zxing-cpp's own read: try-harder and rotation (its defaults), the scanner's
// formats.
std::optional<std::string> ZxingRead(const QImage& image) {
  const auto hints =
      ZXing::DecodeHints()
          .setFormats(ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::Code93 |
                      ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::DataMatrix |
                      ZXing::BarcodeFormat::EAN8 | ZXing::BarcodeFormat::EAN13 |
                      ZXing::BarcodeFormat::ITF | ZXing::BarcodeFormat::QRCode |
                      ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::UPCE)
          .setTryHarder(true)
          .setTryRotate(true);
  const ZXing::Result result =
      ZXing::ReadBarcode({image.constBits(), image.width(), image.height(),
                          ZXing::ImageFormat::BGRX, static_cast<int>(image.bytesPerLine())},
                         hints);
  if (!result.isValid()) return std::nullopt;
  return result.text();
}

std::optional<std::string> OurRead(const QImage& image) {
  const auto found = fiscora::DecodeImage(image, fiscora::TDecodeSearch::WholePicture);
  if (!found) return std::nullopt;
  return found->Text;
}

struct TTally {
  int Pictures = 0;
  int Read = 0;
  int Wrong = 0;
  double Seconds = 0;
  double Longest = 0;

  void Add(const std::optional<std::string>& text, const std::string& expected, double seconds) {
    ++Pictures;
    if (text && *text == expected) ++Read;
    if (text && *text != expected) ++Wrong;
    Seconds += seconds;
    Longest = std::max(Longest, seconds);
  }
};

struct TKindTally {
  TTally Ours;
  TTally Zxing;
};
std::map<std::string, TKindTally> gByKind;

void Measure(benchmark::State& state, const std::vector<TScanPicture>& pictures, bool perKind) {
  TTally ours;
  TTally zxing;
  for (auto _ : state) {
    ours = {};
    zxing = {};
    if (perKind) gByKind.clear();
    for (const TScanPicture& picture : pictures) {
      const double c0 = ProcessSeconds();
      const std::optional<std::string> mine = OurRead(picture.Image);
      const double c1 = ProcessSeconds();
      const std::optional<std::string> theirs = ZxingRead(picture.Image);
      const double c2 = ProcessSeconds();
      ours.Add(mine, picture.Text, c1 - c0);
      zxing.Add(theirs, picture.Text, c2 - c1);
      if (perKind) {
        gByKind[picture.Kind].Ours.Add(mine, picture.Text, c1 - c0);
        gByKind[picture.Kind].Zxing.Add(theirs, picture.Text, c2 - c1);
      }
      if (std::getenv("FISCORA_BENCH_VERBOSE") != nullptr) {
        std::printf("%-26s ours %-5s %7.1f ms   zxing %-5s %7.1f ms %s %s\n", picture.Name.c_str(),
                    mine ? (*mine == picture.Text ? "read" : "WRONG") : "-", (c1 - c0) * 1e3,
                    theirs ? (*theirs == picture.Text ? "read" : "WRONG") : "-", (c2 - c1) * 1e3,
                    picture.Text.c_str(), mine ? mine->c_str() : "");
      }
    }
    state.SetIterationTime(ours.Seconds);
  }
  const double n = std::max(1, ours.Pictures);
  state.counters["pictures"] = ours.Pictures;
  state.counters["ours_read"] = ours.Read;
  state.counters["zxing_read"] = zxing.Read;
  state.counters["ours_wrong"] = ours.Wrong;
  state.counters["zxing_wrong"] = zxing.Wrong;
  state.counters["ours_ms"] = ours.Seconds / n * 1e3;
  state.counters["ours_max_ms"] = ours.Longest * 1e3;
  state.counters["zxing_ms"] = zxing.Seconds / n * 1e3;
  state.counters["zxing_max_ms"] = zxing.Longest * 1e3;
  state.counters["ratio"] = zxing.Seconds > 0 ? ours.Seconds / zxing.Seconds : 0;
}

// The 120 photographs of codes; one iteration reads them all.
void BM_PhotosOfCodes(benchmark::State& state) {
  Measure(state, Pictures(), true);
}
BENCHMARK(BM_PhotosOfCodes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Photographs without a code: every effort is tried and finds nothing.
void BM_PhotosWithoutCode(benchmark::State& state) {
  Measure(state, PicturesWithoutCode(), false);
}
BENCHMARK(BM_PhotosWithoutCode)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  fiscora::bench::RunWithRatios();
  if (!gByKind.empty()) {
    std::printf("\n%-14s %8s %10s %10s %11s %11s\n", "damage", "pictures", "ours read",
                "zxing read", "ours ms", "zxing ms");
    for (const auto& [kind, tally] : gByKind) {
      std::printf("%-14s %8d %10d %10d %11.1f %11.1f\n", kind.c_str(), tally.Ours.Pictures,
                  tally.Ours.Read, tally.Zxing.Read, tally.Ours.Seconds / tally.Ours.Pictures * 1e3,
                  tally.Zxing.Seconds / tally.Zxing.Pictures * 1e3);
    }
  }
  return 0;
}
