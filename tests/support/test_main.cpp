// The one main of every test program. Programs that test Qt code get the
// application object here, before any test runs, on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.

#include <gtest/gtest.h>

#ifdef FISCORA_TEST_WITH_QT
#include <QApplication>
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef FISCORA_TEST_WITH_QT
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
