// Reading and writing a /GetKKMList answer of 1,000 registers with the record
// mapping, against parsing and dumping the same text with plain nlohmann-json.
// Prints the two ratios at the end: read <= 2x and write <= 1.5x are the goals.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kkm_list_body.h"
#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "ratio_reporter.h"

namespace {

using fiscora::Json;
using fiscora::TKKMObject;

// The register count of the shared body. main compares both the first read and the round trip
// against it.
constexpr int kRegisters = 1000;

// The body is built once on the first call (a function-local static), so building it stays out of
// every timed loop and every benchmark reads the same bytes.
const std::string& Body() {
  static const std::string body = fiscora::bench::BuildKKMListBody(kRegisters);
  return body;
}

// Parses the whole answer with the program's reader, then maps each element of "response_data" to
// a TKKMObject. Reserving data.size() avoids growing the vector while 1,000 records are pushed.
std::vector<TKKMObject> ReadRegisters(const std::string& text) {
  const Json answer = fiscora::json::parse(text);
  const Json& data = answer["response_data"];
  std::vector<TKKMObject> registers;
  registers.reserve(data.size());
  for (const Json& item : data) registers.push_back(fiscora::json::FromJson<TKKMObject>(item));
  return registers;
}

// Joins each register's AsJSON text into a JSON array with commas between elements, so an empty
// vector gives "[]". The reserve of the body size plus a quarter is only a capacity guess, and a
// longer result just reallocates.
std::string WriteRegisters(const std::vector<TKKMObject>& registers) {
  std::string out;
  out.reserve(Body().size() + Body().size() / 4);
  out += "[";
  for (std::size_t i = 0; i < registers.size(); ++i) {
    if (i > 0) out += ',';
    out += registers[i].AsJSON(false, false);
  }
  out += "]";
  return out;
}

// The time covers parsing plus mapping. Bytes processed is iterations times the input size, so the
// reported rate compares directly with BM_NlohmannParse on the same text.
void BM_ReadRegisters(benchmark::State& state) {
  const std::string& text = Body();
  for (auto _ : state) {
    auto registers = ReadRegisters(text);
    benchmark::DoNotOptimize(registers.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The baseline of the read ratio: parsing only, with no mapping into records.
void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = Body();
  for (auto _ : state) {
    Json j = Json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The registers are read once outside the loop, so only writing is timed. The byte count is taken
// from the last output, which has the same length every iteration because the input is fixed.
void BM_WriteRegisters(benchmark::State& state) {
  const std::vector<TKKMObject> registers = ReadRegisters(Body());
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = WriteRegisters(registers);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The baseline of the write ratio dumps the already parsed "response_data" array, the same list
// that WriteRegisters writes.
void BM_NlohmannDump(benchmark::State& state) {
  const Json list = Json::parse(Body())["response_data"];
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = list.dump();
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// One object with 20,000 keys: the reader's duplicate-key check must stay linear.
const std::string& WideObject() {
  // The keys run from "key0" to "key19999", each with its index as value, all distinct. Any
  // per-key cost that grows with the number of keys already seen shows up against the plain parse.
  static const std::string text = [] {
    std::string t = "{";
    for (int i = 0; i < 20000; ++i) {
      if (i > 0) t += ',';
      t += "\"key" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return t + "}";
  }();
  return text;
}

void BM_ParseWideObject(benchmark::State& state) {
  for (auto _ : state) {
    Json j = fiscora::json::parse(WideObject());
    benchmark::DoNotOptimize(j);
  }
}

void BM_NlohmannParseWideObject(benchmark::State& state) {
  for (auto _ : state) {
    Json j = Json::parse(WideObject());
    benchmark::DoNotOptimize(j);
  }
}

// 20,000 date-time texts in the forms the service sends: every one is recognised
// (calendar check, zone conversion for "Z" and offsets) while parsing, then the
// values are written back in their 23-character form.
struct TDateList {
  std::vector<fiscora::DateTime> at;
  FISCORA_JSON_MEMBERS(TDateList, FJ_FIELD(at))
};

const std::string& DateTexts() {
  static const std::string text = [] {
    // The four suffixes cycle with i % 4 (none, milliseconds, "Z", an offset), so each form
    // appears 5,000 times. For example, i = 2 gives "1992-03-03T02:02:14Z".
    static const char* const kSuffix[] = {"", ".250", "Z", "+05:00"};
    std::string t = "{\"at\":[";
    char buf[40];
    // The day stays in 1..28 and the month in 1..12, so every date passes a calendar check in any
    // month or year. The longest text is 27 characters with its quotes, which fits in buf.
    for (int i = 0; i < 20000; ++i) {
      std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d%s\"", 1990 + i % 60,
                    1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60, kSuffix[i % 4]);
      if (i > 0) t += ',';
      t += buf;
    }
    return t + "]}";
  }();
  return text;
}

// Each iteration reads the dates into a TDateList and writes them back. The plain counterpart only
// parses and dumps them as strings.
void BM_DateTexts(benchmark::State& state) {
  for (auto _ : state) {
    const auto list = fiscora::json::FromText<TDateList>(DateTexts());
    std::string out = fiscora::json::ToText(list);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_NlohmannDateTexts(benchmark::State& state) {
  for (auto _ : state) {
    const Json j = Json::parse(DateTexts());
    std::string out = j.dump();
    benchmark::DoNotOptimize(out.data());
  }
}

// main looks times up by these function names. A benchmark that is renamed or filtered out gives
// 0, and the line printing its ratio is then skipped.
BENCHMARK(BM_ReadRegisters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRegisters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWideObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParseWideObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDateTexts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the benchmark flags from argc and argv; any argument it does not recognise
  // ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The mapping must read what it wrote: check once before timing.
  const std::vector<TKKMObject> registers = ReadRegisters(Body());
  // The written array is wrapped as "response_data" so that ReadRegisters can read it back. Either
  // count differing from kRegisters exits with 1 before any timing.
  if (registers.size() != kRegisters ||
      ReadRegisters("{\"response_data\":" + WriteRegisters(registers) + "}").size() != kRegisters) {
    std::fprintf(stderr, "the register list did not read back\n");
    return 1;
  }
  std::printf("GetKKMList body: %zu bytes, %d registers\n", Body().size(), kRegisters);
  const auto reporter = fiscora::bench::RunWithRatios();
  const double parse = reporter->Time("BM_NlohmannParse");
  const double dump = reporter->Time("BM_NlohmannDump");
  // These ratios use wall-clock time per iteration (Time), not processor time.
  if (parse > 0 && dump > 0) {
    std::printf("read ratio (registers / nlohmann parse): %.2f (goal <= 2.00)\n",
                reporter->Time("BM_ReadRegisters") / parse);
    std::printf("write ratio (registers / nlohmann dump): %.2f (goal <= 1.50)\n",
                reporter->Time("BM_WriteRegisters") / dump);
  }
  const double wide = reporter->Time("BM_NlohmannParseWideObject");
  if (wide > 0) {
    std::printf("wide object ratio (20,000 keys / nlohmann parse): %.3f\n",
                reporter->Time("BM_ParseWideObject") / wide);
  }
  const double dates = reporter->Time("BM_NlohmannDateTexts");
  if (dates > 0) {
    std::printf("date-time ratio (20,000 dates read and written / nlohmann parse and dump): %.2f\n",
                reporter->Time("BM_DateTexts") / dates);
  }
  return 0;
}
