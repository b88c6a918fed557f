// Rendering cost of a receipt and a Z report, against drawing the same texts
// with plain QPainter::drawText on a bitmap of the same size, in the same run.
//
// Reported per document: the renderer's time (the benchmark time), the plain
// drawText time ("plain_us") and the ratio renderer / plain ("ratio").

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <functional>

#include "gui_bench_main.h"
#include "model/proto/message.h"
#include "model/proto/report.h"
#include "render/report_image.h"
#include "render/ticket_image.h"
#include "support/render_fixtures.h"  // the documents the rendering tests draw

namespace {

using Clock = std::chrono::steady_clock;
using fiscora::testing_fixtures::Commodity;
using fiscora::testing_fixtures::Money;
using fiscora::testing_fixtures::RegInfo;

// Builds a sell receipt with `lines` items, each built with Money(150). total and taken are both
// 150 × lines, so 50 lines give Money(7500).
proto::message::TRequest Receipt(int lines) {
  proto::message::TRequest req;
  auto& t = req.ticket;
  t.operation = proto::common::TOperationTypeEnum::OPERATION_SELL;
  t.printed_document_number_old = "2718281828";
  t.printed_ticket = "http://consumer.oofd.kz/?i=2718281828&f=010101234567&s=7500.00";
  for (int i = 0; i < lines; ++i) {
    t.itemsList.push_back(
        Commodity("Товар номер " + std::to_string(i + 1), 1000, Money(150), Money(150)));
  }
  t.amounts.total = Money(150ull * lines);
  t.amounts.taken = t.amounts.total;
  return req;
}

// Each section gets operations cast from 0..3, with count 3 and sum Money(900). The shift-wide sum
// lists and ticket operations get one entry for each of the same four values.
proto::report::TZXReport ZReport(int sections) {
  proto::report::TZXReport r;
  r.shift_number = 12;
  for (int s = 0; s < sections; ++s) {
    proto::report::TSection section;
    section.section_code = std::to_string(s + 1);
    for (int op = 0; op < 4; ++op) {
      proto::report::TOperation o;
      o.operation = static_cast<proto::common::TOperationTypeEnum>(op);
      o.count = 3;
      o.sum = Money(900);
      section.operationsList.push_back(o);
    }
    r.sectionsList.push_back(section);
  }
  for (int op = 0; op < 4; ++op) {
    proto::report::TNonNullableSum n;
    n.operation = static_cast<proto::common::TOperationTypeEnum>(op);
    n.sum = Money(10000);
    r.start_shift_non_nullable_sumsList.push_back(n);
    r.non_nullable_sumsList.push_back(n);
    proto::report::TTicketOperation k;
    k.operation = n.operation;
    r.ticket_operationsList.push_back(k);
  }
  return r;
}

// The same texts as the document, each drawn once with drawText in its cell.
void DrawPlain(const fiscora::TRenderTrace& trace, int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(fiscora::DocumentFont(18));
  // Cells are laid left to right, with x advancing by each cell's width. A text without a matching
  // width takes the full image width, and an empty text is skipped but still advances x.
  for (const fiscora::TTracedBlock& b : trace) {
    int x = 0;
    for (std::size_t i = 0; i < b.Texts.size(); ++i) {
      const int w = i < b.Widths.size() ? b.Widths[i] : width;
      if (!b.Texts[i].empty()) {
        // The height is clamped to at least 1 pixel, so a zero-height block still gets a non-empty
        // rectangle.
        p.drawText(QRect(x, b.Top, w, std::max(1, b.Height)), Qt::AlignLeft | Qt::TextWordWrap,
                   QString::fromStdString(b.Texts[i]));
      }
      x += w;
    }
  }
  benchmark::DoNotOptimize(img.constBits());
}

// The first render, outside the timing, fills the trace that DrawPlain replays and sizes the
// image. Timed renders pass nullptr, so tracing is not measured. Only the render time goes to
// SetIterationTime, which works with UseManualTime; the plain time goes only into the counters.
void Measure(benchmark::State& state,
             const std::function<void(QImage&, fiscora::TRenderTrace*)>& render) {
  QImage image;
  fiscora::TRenderTrace trace;
  render(image, &trace);
  double plainSeconds = 0;
  double renderSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    render(image, nullptr);
    const auto t1 = Clock::now();
    DrawPlain(trace, image.width(), image.height());
    const auto t2 = Clock::now();
    const double r = std::chrono::duration<double>(t1 - t0).count();
    renderSeconds += r;
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(r);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_us"] = plainSeconds / n * 1e6;
  // When the plain time is not positive, the ratio is reported as 0 rather than dividing by zero.
  state.counters["ratio"] = plainSeconds > 0 ? renderSeconds / plainSeconds : 0;
  // The height of the last rendered image, so documents of different length can be compared.
  state.counters["height_px"] = image.height();
}

void BM_Receipt50Lines(benchmark::State& state) {
  const auto req = Receipt(50);
  const std::optional<proto::service::TRegInfo> reg = RegInfo();
  Measure(state, [&](QImage& img, fiscora::TRenderTrace* trace) {
    // The same request and registration info are used on every call. Only the trace pointer
    // differs between the setup call and the timed calls.
    fiscora::BuildTicketImage(img, req, false, 0, reg, {}, {}, trace);
  });
}
BENCHMARK(BM_Receipt50Lines)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ZReport10Sections(benchmark::State& state) {
  const auto report = ZReport(10);
  const std::optional<proto::service::TRegInfo> reg = RegInfo();
  Measure(state, [&](QImage& img, fiscora::TRenderTrace* trace) {
    fiscora::BuildZXReportImage(img, report, 0, false, 0, reg, {}, trace);
  });
}
BENCHMARK(BM_ZReport10Sections)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// RunGuiBenchmarks creates the QGuiApplication before any benchmark runs, so QImage and QPainter
// have an application when they draw text.
int main(int argc, char** argv) {
  return fiscora::bench::RunGuiBenchmarks(argc, argv);
}
