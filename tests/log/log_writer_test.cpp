#include "log/log_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/file_size_limit.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;
using namespace fiscora;

namespace {

LogClock::time_point LocalMoment(int y, int mo, int d, int h, int mi, int s, int ms) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return LogClock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets its own data folder and a fixed clock; the globals are put
// back afterwards.
class LogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = test::FreshTestFolder("fiscora_log");
    SetDataFolderForTesting(base_.string());
    SetClock(LocalMoment(2026, 1, 5, 9, 3, 7, 45));
    UseDailyDefaultLogFile();
  }
  void TearDown() override {
    SetLogDispatcher(nullptr);
    SetLogClockForTesting(nullptr);
    UseDailyDefaultLogFile();
    SetDataFolderForTesting("");
    fs::remove_all(base_);
  }
  void SetClock(LogClock::time_point t) {
    SetLogClockForTesting([t] { return t; });
  }
  // A file in an existing folder, as GetLogFilePath would give.
  std::string FileInBase(const std::string& name) {
    fs::create_directories(base_);
    return (base_ / name).string();
  }
  fs::path base_;
};

TEST_F(LogWriterTest, EntriesAreAppendedAsStampedLinesInCallOrder) {
  const std::string file = FileInBase("a.log");
  WriteLog(file, "AfterFormShow", ltInfo);
  SetClock(LocalMoment(2026, 1, 5, 23, 59, 59, 999));
  // Cyrillic text, an embedded line break and a percent sign go out as they are.
  WriteLog(file, "Принтер: ошибка 100%\nвторая строка", ltError);
  EXPECT_EQ(ReadBytes(file),
            "[2026-01-05 09:03:07.045]: AfterFormShow\r\n"
            "[2026-01-05 23:59:59.999]: Принтер: ошибка 100%\nвторая строка\r\n");
  // An existing file is appended to, never replaced; no byte-order mark anywhere.
  WriteLog(file, "third");
  std::string bytes = ReadBytes(file);
  EXPECT_EQ(bytes.rfind("[2026-01-05 23:59:59.999]: third\r\n"),
            bytes.size() - std::string("[2026-01-05 23:59:59.999]: third\r\n").size());
  EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);
}

TEST_F(LogWriterTest, LineStampPadsEveryField) {
  TLogRecord r;
  r.LogDate = LocalMoment(2027, 3, 4, 0, 0, 1, 2);
  r.Data = "";
  EXPECT_EQ(FormatLogLine(r), "[2027-03-04 00:00:01.002]: \r\n");
}

TEST_F(LogWriterTest, LogFilePathUsesTheDayAndCreatesOnlyTheFolder) {
  const std::string path = GetLogFilePath("DataBase");
  const fs::path expected = base_ / "LOGS" / "2026-01-05" / "2026-01-05_DataBase.log";
  EXPECT_EQ(path, expected.string());
  EXPECT_TRUE(fs::is_directory(expected.parent_path()));
  EXPECT_FALSE(fs::exists(expected));
  // A path computed later on another day lands in that day's folder.
  SetClock(LocalMoment(2026, 12, 31, 23, 0, 0, 0));
  EXPECT_EQ(GetLogFilePath("DataBase"),
            (base_ / "LOGS" / "2026-12-31" / "2026-12-31_DataBase.log").string());
  WriteLog(path, "x");
  EXPECT_TRUE(fs::exists(expected));
}

TEST_F(LogWriterTest, DataFolderDefaultsToOrnekNextToTheExecutable) {
  SetDataFolderForTesting("");
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "Ornek";
  const bool existed = fs::exists(folder);
  EXPECT_EQ(GetDataFolder(), folder.string());
  EXPECT_TRUE(fs::is_directory(folder));
  if (!existed) fs::remove_all(folder);  // the build tree stays as it was
}

TEST(LogFormatText, FillsPlaceholdersInOrder) {
  struct Case {
    std::string format;
    TLogArgs args;
    std::string expected;
  };
  const Case cases[] = {
      // No values: the text stays exactly as written, "%" included.
      {"Connect %s failed: %d 100%", {}, "Connect %s failed: %d 100%"},
      {"%s: %d", {std::string("MAC 00:11"), int64_t{-42}}, "MAC 00:11: -42"},
      {"%d bytes %s", {int64_t{5}, int64_t{7}}, "5 bytes 7"},
      {"100%% of %s", {std::string("band")}, "100% of band"},
      {"%.1f mm|%5s|%-3d|", {2.25, std::string("ab"), int64_t{1}}, "2.2 mm|   ab|1  |"},
      // More placeholders than values, or unknown ones: kept as written.
      {"%s and %s", {std::string("one")}, "one and %s"},
      {"%q %s", {std::string("x")}, "%q x"},
      {"ends with %", {std::string("x")}, "ends with %"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLogText(c.format, c.args), c.expected) << c.format;
  }
}

TEST_F(LogWriterTest, FormattedVariantsWriteTheFilledText) {
  const std::string file = FileInBase("f.log");
  WriteLog(file, "Sent %d bytes to %s", {int64_t{512}, std::string("printer")}, ltInfo);
  WriteLog(file, "kept %s", TLogArgs{}, ltInfo);
  EXPECT_EQ(ReadBytes(file),
            "[2026-01-05 09:03:07.045]: Sent 512 bytes to printer\r\n"
            "[2026-01-05 09:03:07.045]: kept %s\r\n");
}

TEST_F(LogWriterTest, DefaultFileVariants) {
  // Left empty, default-file entries vanish without a file or folder appearing.
  SetDefaultLogFile("");
  WriteLog("lost", ltInfo);
  WriteLog("lost %s", TLogArgs{std::string("too")}, ltInfo);
  EXPECT_FALSE(fs::exists(base_ / "LOGS"));

  // Fixed to a file, they go there.
  const std::string fixed = FileInBase("fixed.log");
  SetDefaultLogFile(fixed);
  WriteLog("to fixed %d", TLogArgs{int64_t{1}}, ltInfo);
  EXPECT_EQ(ReadBytes(fixed), "[2026-01-05 09:03:07.045]: to fixed 1\r\n");

  // By default it is the day's "Diagnostics" file, following the date.
  UseDailyDefaultLogFile();
  WriteLog("day one", ltInfo);
  SetClock(LocalMoment(2026, 1, 6, 0, 0, 0, 5));
  WriteLog("day two", ltInfo);
  EXPECT_EQ(ReadBytes(base_ / "LOGS" / "2026-01-05" / "2026-01-05_Diagnostics.log"),
            "[2026-01-05 09:03:07.045]: day one\r\n");
  EXPECT_EQ(ReadBytes(base_ / "LOGS" / "2026-01-06" / "2026-01-06_Diagnostics.log"),
            "[2026-01-06 00:00:00.005]: day two\r\n");
}

TEST_F(LogWriterTest, UnwritableTargetsDropTheEntryQuietly) {
  fs::create_directories(base_ / "a_folder");
  const std::string targets[] = {
      "",                                      // no file name
      (base_ / "missing" / "x.log").string(),  // folder does not exist (never created)
      (base_ / "a_folder").string(),           // a folder, not a file
  };
  for (const std::string& t : targets) {
    EXPECT_NO_THROW(WriteLog(t, "dropped", ltError)) << t;
    TLogRecord r;
    r.FileName = t;
    r.Data = "dropped";
    EXPECT_FALSE(WriteLogRecord(r)) << t;
  }
  EXPECT_FALSE(fs::exists(base_ / "missing"));

  // A file held by another writer: the entry is dropped, later ones get through.
  const std::string held = FileInBase("held.log");
  int other = ::open(held.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  WriteLog(held, "while held");
  ::close(other);
  WriteLog(held, "after");
  EXPECT_EQ(ReadBytes(held), "[2026-01-05 09:03:07.045]: after\r\n");
  // A data folder that cannot be created still yields its paths.
  SetDataFolderForTesting("/proc/no_such_place/Ornek");
  EXPECT_EQ(GetLogFilePath("DataBase"),
            "/proc/no_such_place/Ornek/LOGS/2026-01-05/2026-01-05_DataBase.log");
  EXPECT_NO_THROW(WriteLog(GetLogFilePath("DataBase"), "dropped"));
}

TEST_F(LogWriterTest, AnEntryIsWrittenWholeOrNotAtAll) {
  const std::string file = FileInBase("full.log");
  const std::string first = "[2026-01-05 09:03:07.045]: Принтер: первая запись\r\n";
  WriteLog(file, "Принтер: первая запись");
  ASSERT_EQ(ReadBytes(file), first);
  // The disk fills up in the middle of the next entries, at every place in them:
  // none is cut (nor a character in it), so none is glued to the one after.
  for (std::size_t room : {1u, 20u, 29u, 30u, 31u, 40u}) {
    SCOPED_TRACE(room);
    {
      test::TScopedFileSizeLimit full(first.size() + room);
      WriteLog(file, "Ошибка соединения: диск заполнен");
      TLogRecord record;
      record.FileName = file;
      record.Data = "Ошибка соединения: диск заполнен";
      EXPECT_FALSE(WriteLogRecord(record));
    }
    EXPECT_EQ(ReadBytes(file), first);
  }
  WriteLog(file, "после");
  EXPECT_EQ(ReadBytes(file), first + "[2026-01-05 09:03:07.045]: после\r\n");
}

TEST_F(LogWriterTest, AnEntryKeepsABoundedPartOfAHugeTextAndSaysHowMuchIsLeftOut) {
  const std::string file = FileInBase("huge.log");
  const struct {
    std::string text;
    std::size_t kept;  // bytes of the text kept
  } cases[] = {
      {std::string(kMaxLogEntryBytes, 'x'), kMaxLogEntryBytes},  // fits: whole, no mark
      {std::string(5 * 1024 * 1024, 'x'), kMaxLogEntryBytes},
      // Two-byte characters astride the limit: cut before the one it would split.
      {"я" +
           [] {
             std::string s;
             for (int i = 0; i < 3 * 1024 * 1024; ++i) s += "я";
             return s;
           }(),
       kMaxLogEntryBytes},
      {"z" +
           [] {
             std::string s;
             for (int i = 0; i < 3 * 1024 * 1024; ++i) s += "я";
             return s;
           }(),
       kMaxLogEntryBytes - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    std::filesystem::remove(file);
    WriteLog(file, c.text);
    const std::string line = ReadBytes(file);
    const std::string head = "[2026-01-05 09:03:07.045]: ";
    ASSERT_EQ(line.rfind(head + c.text.substr(0, c.kept), 0), 0u);
    const std::string rest = line.substr(head.size() + c.kept);
    if (c.kept == c.text.size())
      EXPECT_EQ(rest, "\r\n");
    else
      EXPECT_EQ(rest,
                " [... " + std::to_string(c.text.size() - c.kept) + " more bytes not logged]\r\n");
  }
}

// Stands in for the application's UI thread: runs handed-over tasks one at a
// time on its own thread and reports which thread it is.
class ThreadDispatcher : public LogDispatcher {
 public:
  ThreadDispatcher() : thread_([this] { Run(); }) {}
  ~ThreadDispatcher() override {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  bool IsUiThread() const override { return std::this_thread::get_id() == thread_.get_id(); }
  void RunOnUiThreadAndWait(std::function<void()> task) override {
    std::mutex done_m;
    std::condition_variable done_cv;
    bool done = false;
    {
      std::lock_guard lock(m_);
      queue_.push_back([&] {
        task();
        std::lock_guard l(done_m);
        done = true;
        done_cv.notify_all();
      });
    }
    cv_.notify_all();
    std::unique_lock l(done_m);
    if (!done_cv.wait_for(l, std::chrono::seconds(10), [&] { return done; })) {
      // The task still refers to the caller's variables: end rather than hang.
      std::fprintf(stderr, "FAILED: the user-interface thread did not run a log entry\n");
      std::_Exit(1);
    }
  }
  // Runs `task` on the UI thread and waits for it (for the test itself).
  void Call(std::function<void()> task) { RunOnUiThreadAndWait(std::move(task)); }
  int handed_over() const { return handed_over_.load(); }

 private:
  void Run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      ++handed_over_;
      task();
      lock.lock();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  std::atomic<int> handed_over_{0};
  std::thread thread_;
};

TEST_F(LogWriterTest, BackgroundCallersWaitForTheUiThreadWrite) {
  const std::string file = FileInBase("ui.log");
  ThreadDispatcher ui;
  SetLogDispatcher(&ui);

  constexpr int kThreads = 4;
  constexpr int kEntries = 25;
  std::atomic<int> missing_after_return{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEntries; ++i) {
        const std::string text = "worker " + std::to_string(t) + " entry " + std::to_string(i);
        WriteLog(file, text, ltInfo);
        // Back from WriteLog means the line is already in the file.
        if (ReadBytes(file).find(text + "\r\n") == std::string::npos) ++missing_after_return;
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(missing_after_return.load(), 0);
  EXPECT_EQ(ui.handed_over(), kThreads * kEntries);

  // Each worker's own entries keep their order, and no line is torn.
  const std::string bytes = ReadBytes(file);
  for (int t = 0; t < kThreads; ++t) {
    size_t last = 0;
    for (int i = 0; i < kEntries; ++i) {
      const std::string line =
          "]: worker " + std::to_string(t) + " entry " + std::to_string(i) + "\r\n";
      size_t at = bytes.find(line);
      ASSERT_NE(at, std::string::npos) << line;
      EXPECT_GE(at, last) << line;
      last = at;
    }
  }

  // An entry made on the UI thread itself is written inside the call, not queued
  // (queueing it would wait for itself forever).
  const int before = ui.handed_over();
  bool written_inside = false;
  ui.Call([&] {
    WriteLog(file, "from the UI thread");
    written_inside = ReadBytes(file).find("from the UI thread\r\n") != std::string::npos;
  });
  EXPECT_TRUE(written_inside);
  EXPECT_EQ(ui.handed_over(), before + 1);  // only the test's own Call
}

}  // namespace
