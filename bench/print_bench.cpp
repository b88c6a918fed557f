// Turning a 380 x 1500 document into the receipt printer's byte stream, against
// one plain pass over the same pixels that reads each one into a byte, in the
// same run.
//
// Reported: the conversion's time (the benchmark time), the plain pass's time
// ("plain_us") and the ratio conversion / plain pass ("ratio"). Both are timed
// in the thread's CPU time, so other programs on the machine do not skew the
// ratio.

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <vector>

#include "viewer/printer_bytes.h"

namespace {

// Seconds of CPU time the calling thread has used.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kWidth = 380;
constexpr int kHeight = 1500;

// A receipt-like page: white, with rows of dark "text" strokes and grey edges.
std::vector<uint32_t> Document() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0xFFFFFFFF);
  for (int y = 0; y < kHeight; ++y) {
    if (y % 30 >= 18) continue;  // line spacing
    for (int x = 10; x < kWidth - 10; ++x) {
      const uint32_t v = static_cast<uint32_t>((x * 7 + y * 13) % 256);
      pixels[static_cast<size_t>(y) * kWidth + x] = 0xFF000000 | (v << 16) | (v << 8) | v;
    }
  }
  return pixels;
}

void PlainPass(const fiscora::TPixelView& view, std::vector<uint8_t>& out) {
  for (int y = 0; y < view.Height; ++y) {
    const uint32_t* row = view.Pixels + static_cast<size_t>(y) * view.PixelsPerLine;
    uint8_t* target = out.data() + static_cast<size_t>(y) * view.Width;
    for (int x = 0; x < view.Width; ++x) target[x] = static_cast<uint8_t>(row[x] >> 8);
  }
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
}

void BM_ReceiptToPrinterBytes(benchmark::State& state) {
  const std::vector<uint32_t> pixels = Document();
  const fiscora::TPixelView view{pixels.data(), kWidth, kHeight, kWidth};
  std::vector<uint8_t> plain(pixels.size());
  double ours = 0;
  double base = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    const std::vector<uint8_t> stream = fiscora::BitmapToPrinterBytes(view);
    benchmark::DoNotOptimize(stream.data());
    const double t1 = ThreadSeconds();
    PlainPass(view, plain);
    const double t2 = ThreadSeconds();
    const double r = t1 - t0;
    ours += r;
    base += t2 - t1;
    bytes = stream.size();
    state.SetIterationTime(r);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_us"] = base / n * 1e6;
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReceiptToPrinterBytes)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
