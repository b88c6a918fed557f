#pragma once

#include <QGuiApplication>

// Rendering needs a QGuiApplication; tests run on the offscreen platform.
inline void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "fiscora_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
  }
}
