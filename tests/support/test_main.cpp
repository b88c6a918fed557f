// The one main of every test program. Programs that test Qt code get the
// application object here, before any test runs, on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.

#include <gtest/gtest.h>

#ifdef FISCORA_TEST_WITH_QT
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <string>

#include "log/log_writer.h"

namespace {

// Windows write their diagnostics to the data folder, which is next to the
// executable when nothing else is set. Every test starts with this run's own
// folder in the temporary directory instead, so no test leaves a log in the
// build tree; a test that sets its own folder does so in its SetUp.
class TRunDataFolder : public ::testing::EmptyTestEventListener {
 public:
  explicit TRunDataFolder(std::string folder) : folder_(std::move(folder)) {}
  void OnTestStart(const ::testing::TestInfo&) override { Use(); }
  void Use() const { fiscora::SetDataFolderForTesting(folder_); }

 private:
  std::string folder_;
};

}  // namespace
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef FISCORA_TEST_WITH_QT
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::filesystem::path run_folder =
      std::filesystem::temp_directory_path() / ("fiscora_tests_" + std::to_string(::getpid()));
  auto* data_folder = new TRunDataFolder((run_folder / "Ornek").string());
  data_folder->Use();
  ::testing::UnitTest::GetInstance()->listeners().Append(data_folder);  // owned by gtest
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
    data_folder->Use();  // for what windows log as the application goes
  }
  std::error_code ignored;
  std::filesystem::remove_all(run_folder, ignored);
  return result;
#else
  return RUN_ALL_TESTS();
#endif
}
