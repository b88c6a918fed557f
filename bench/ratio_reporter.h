#pragma once

// Console output of Google Benchmark that also keeps each benchmark's time per
// iteration, so that a program can print the ratios of its runs to their
// baselines measured in the same run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fiscora::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times_[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        cpu_times_[run.run_name.function_name] =
            run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration: wall-clock, or the process's processor time (steadier
  // on a machine that other work keeps busy).
  double Time(const std::string& name) const { return Find(times_, name); }
  double CpuTime(const std::string& name) const { return Find(cpu_times_, name); }

 private:
  static double Find(const std::map<std::string, double>& times, const std::string& name) {
    const auto it = times.find(name);
    return it == times.end() ? 0 : it->second;
  }
  std::map<std::string, double> times_;
  std::map<std::string, double> cpu_times_;
};

// Runs the benchmarks the command line chose, reporting to the console (in colour
// on a terminal), and returns their times.
inline std::unique_ptr<RatioReporter> RunWithRatios() {
  auto reporter = std::make_unique<RatioReporter>(isatty(STDOUT_FILENO)
                                                      ? benchmark::ConsoleReporter::OO_ColorTabular
                                                      : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(reporter.get());
  benchmark::Shutdown();
  return reporter;
}

}  // namespace fiscora::bench
