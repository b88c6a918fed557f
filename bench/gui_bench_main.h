#pragma once

// The main of a benchmark program that draws with Qt: a QGuiApplication on the
// offscreen platform (unless QT_QPA_PLATFORM says otherwise), then the
// benchmarks.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace fiscora::bench {

inline int RunGuiBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace fiscora::bench
