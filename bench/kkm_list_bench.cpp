// Loading a register list of 5,000 registers into the "Кассы" page, against
// parsing the same answer with plain nlohmann-json in the same run.
//
// "Ours" is the whole road of a refresh: the worker reads the answer's envelope
// (the program's own JSON reader), then the user-interface thread reads the
// registers from it, rebuilds the list rows and lets the list lay itself out and
// paint. The user-interface thread's part alone is measured too: it is how long
// the window is busy, and the search box's filtering of the 5,000 rows as well.
// Prints the ratio ours / plain parse in processor time (goal: at most 3).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <cstdio>
#include <memory>

#include "admin/kkm_page.h"
#include "api/readings.h"
#include "kkm_list_body.h"
#include "ratio_reporter.h"
#include "support/page_host.h"
#include "widgets/appearance.h"
#include "widgets/search_list.h"

namespace {

using fiscora::Json;

constexpr int kRegisters = 5000;

const std::string& Body() {
  static const std::string body = fiscora::bench::BuildKKMListBody(kRegisters);
  return body;
}

// The page on screen (offscreen), as a user sees it.
struct TShownPage {
  fiscora::testing::TRecordingPageHost host;
  std::unique_ptr<fiscora::TKKMPage> page;
  TShownPage() : page(std::make_unique<fiscora::TKKMPage>(host)) {
    host.current_page = page.get();
    page->resize(330, 587);
    page->show();
    QApplication::processEvents();
  }
  // The user-interface thread's part of a refresh, up to the painted list.
  void Fill(const Json& response_data) {
    page->FillKKMList(fiscora::ReadKKMList(response_data), false);
    page->lbKKMList()->viewport()->repaint();
    QApplication::processEvents();
  }
};

// Made by main once the application exists, gone before it ends.
TShownPage* g_shown = nullptr;
TShownPage& Shown() {
  return *g_shown;
}

void BM_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) {
    Json j = Json::parse(Body());
    benchmark::DoNotOptimize(j);
  }
}

void BM_ReadAndFillKKMList(benchmark::State& state) {
  for (auto _ : state) {
    const fiscora::TEnvelopeResult answer = fiscora::ReadEnvelope(Body());  // the worker
    Shown().Fill(answer.envelope.data_json);  // the user-interface thread
  }
}

void BM_FillKKMListOnUiThread(benchmark::State& state) {
  const fiscora::TEnvelopeResult answer = fiscora::ReadEnvelope(Body());
  for (auto _ : state) Shown().Fill(answer.envelope.data_json);
}

// The registers alone, without the rows: what of the user-interface thread's part
// the list widget does not cost.
void BM_ReadKKMListOnUiThread(benchmark::State& state) {
  const fiscora::TEnvelopeResult answer = fiscora::ReadEnvelope(Body());
  for (auto _ : state) {
    auto registers = fiscora::ReadKKMList(answer.envelope.data_json);
    benchmark::DoNotOptimize(registers.data());
  }
}

void BM_FilterKKMList(benchmark::State& state) {
  Shown().Fill(fiscora::ReadEnvelope(Body()).envelope.data_json);
  QLineEdit* search = Shown().page->KKMSearchList()->SearchBox();
  for (auto _ : state) {
    search->setText(QStringLiteral("касса №4999"));  // one row is left
    Shown().page->lbKKMList()->viewport()->repaint();
    search->clear();  // every row again
    Shown().page->lbKKMList()->viewport()->repaint();
  }
}

BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndFillKKMList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillKKMListOnUiThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKKMListOnUiThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKKMList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  fiscora::ui::ApplyAppearance(app);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  auto shown = std::make_unique<TShownPage>();
  g_shown = shown.get();
  // The page must show what it read: check once before timing.
  Shown().Fill(fiscora::ReadEnvelope(Body()).envelope.data_json);
  QListWidget* list = Shown().page->lbKKMList();
  if (list->count() != kRegisters || list->item(kRegisters - 1)->text() != "Касса №5000") {
    std::fprintf(stderr, "the register list was not filled\n");
    return 1;
  }
  std::printf("GetKKMList body: %zu bytes, %d registers\n", Body().size(), kRegisters);
  const auto reporter = fiscora::bench::RunWithRatios();
  // Processor time: every part runs on one thread, and the machine may be busy.
  const auto ms = [&](const char* name) { return reporter->CpuTime(name) * 1e3; };
  if (ms("BM_NlohmannParse") > 0 && ms("BM_ReadAndFillKKMList") > 0) {
    std::printf(
        "read and fill ratio (5,000 registers on the page / nlohmann parse): %.2f "
        "(goal <= 3.00)\n",
        ms("BM_ReadAndFillKKMList") / ms("BM_NlohmannParse"));
  }
  if (ms("BM_FillKKMListOnUiThread") > 0 && ms("BM_ReadKKMListOnUiThread") > 0 &&
      ms("BM_FilterKKMList") > 0) {
    std::printf(
        "user-interface thread busy: %.1f ms for a refresh (%.1f ms of it reading the "
        "registers), %.1f ms to filter and unfilter\n",
        ms("BM_FillKKMListOnUiThread"), ms("BM_ReadKKMListOnUiThread"), ms("BM_FilterKKMList"));
  }
  g_shown = nullptr;
  shown.reset();
  return 0;
}
