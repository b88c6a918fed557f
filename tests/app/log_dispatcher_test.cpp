#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/log_dispatcher_qt.h"
#include "log/log_writer.h"
#include "support/worker.h"

namespace fiscora {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LogHandOver, AnEntryFromAWorkerIsOnDiskWhenTheWorkerGoesOn) {
  const fs::path folder =
      fs::temp_directory_path() / ("fiscora_ui_log_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path file = folder / "worker.log";
  TQtLogDispatcher dispatcher;
  SetLogDispatcher(&dispatcher);

  std::string seen_on_return;
  // The entry is written once this (the user-interface) thread takes its events.
  testing::RunOnWorker(
      [&] {
        WriteLog(file.string(), "from a worker", ltInfo);
        seen_on_return = FileText(file);
      },
      [](const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); });
  EXPECT_NE(seen_on_return.find("]: from a worker\r\n"), std::string::npos) << seen_on_return;

  // On the user-interface thread itself the entry is written inside the call.
  WriteLog(file.string(), "from the UI thread");
  EXPECT_NE(FileText(file).find("]: from the UI thread\r\n"), std::string::npos);
  SetLogDispatcher(nullptr);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace fiscora
