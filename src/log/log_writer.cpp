/*
 * Builds timestamped log lines and appends each one whole to a file, under a data folder chosen on
 * first use. An entry is made by a WriteLog variant, bounded and stamped in Post, and handed by
 * Dispatch to the installed dispatcher's UI thread, or written in the caller's thread when no
 * dispatcher is installed or the caller already is on the UI thread. WriteLogRecord then
 * serialises writers with g_write_mutex inside the process and with flock across processes. A
 * second mutex guards the chosen folder, the test clock and the cached default file, which is
 * recomputed whenever the local day changes.
 */
#include "log/log_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "log/data_folder.h"

namespace fiscora {
namespace {

namespace fs = std::filesystem;

// Read once per entry by Dispatch; after a store of nullptr, later entries are written in the
// caller's thread.
std::atomic<LogDispatcher*> g_dispatcher{nullptr};

// Serialises file writes (the UI thread normally does them all; without a
// dispatcher any thread may).
std::mutex g_write_mutex;

// Paths, the clock and the default file.
std::mutex g_state_mutex;
// Read and written only with g_state_mutex held; SetDataFolderForTesting resets it, so the next
// use chooses again.
std::optional<TDataFolderChoice> g_data_folder;  // made on first use
std::string g_data_folder_override;
std::function<LogClock::time_point()> g_clock;
// While true, GetDefaultLogFile returns g_default_file as it is, even when empty, and the daily
// cache is not consulted.
bool g_default_fixed = false;
std::string g_default_file;       // when fixed
std::string g_daily_default;      // cached daily file
std::string g_daily_default_day;  // its day

LogClock::time_point Now() {
  // The clock is copied under the lock and called after the lock is released, so a test clock
  // never runs with g_state_mutex held. Callers that need the lock take it only after Now returns,
  // because the mutex is not recursive.
  std::function<LogClock::time_point()> clock;
  {
    std::lock_guard lock(g_state_mutex);
    clock = g_clock;
  }
  return clock ? clock() : LogClock::now();
}

std::tm LocalTime(LogClock::time_point t) {
  // For example, a point 10.6 s after the epoch that to_time_t rounds to 11 gives from_time_t(11)
  // > t, so secs steps back to 10.
  std::time_t secs = LogClock::to_time_t(t);
  // to_time_t may round; keep the second the time point falls in.
  if (LogClock::from_time_t(secs) > t) --secs;
  std::tm tm{};
  localtime_r(&secs, &tm);
  return tm;
}

std::string DayText(LogClock::time_point t) {
  std::tm tm = LocalTime(t);
  char buf[32];
  // The result serves as both the day folder's name and the file name's prefix.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

const TDataFolderChoice& DataFolderChoiceLocked() {
  if (!g_data_folder) {
    // An override is used as the data folder itself, with no search among places; a failure to
    // make it is recorded as the choice's only failure.
    if (g_data_folder_override.empty()) {
      g_data_folder = ChooseDataFolder(CurrentDataFolderPlaces(), MakeWritableFolder);
    } else {
      TDataFolderChoice choice;
      choice.Path = g_data_folder_override;
      std::string reason = MakeWritableFolder(choice.Path);
      choice.Usable = reason.empty();
      if (!choice.Usable) choice.Failures.push_back({choice.Path, std::move(reason)});
      g_data_folder = std::move(choice);
    }
  }
  return *g_data_folder;
}

std::string DataFolderLocked() {
  return DataFolderChoiceLocked().Path;
}

std::string LogFilePathLocked(const std::string& name, LogClock::time_point now) {
  const std::string day = DayText(now);
  fs::path folder = fs::path(DataFolderLocked()) / "LOGS" / day;
  std::error_code ec;
  // Errors are ignored here: the path is returned anyway, and a missing folder shows up later as a
  // failed open in WriteLogRecord.
  fs::create_directories(folder, ec);
  return (folder / (day + "_" + name + ".log")).string();
}

// Appends the whole line with one write, or nothing: a write that comes back
// short (a full disk) is undone, so no entry is ever cut, nor glued to the next.
// The caller holds the file's lock, so the file ends where this write began.
bool AppendWhole(int fd, const std::string& line) {
  struct stat before {};
  // The size is taken while the caller holds the file lock, so truncating back to it removes
  // exactly the bytes of this write.
  if (::fstat(fd, &before) != 0) return false;
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(line.size())) return true;
  // A write of zero bytes left nothing behind; only a positive partial write is undone, and
  // ftruncate is retried while it is interrupted.
  if (written > 0) {
    while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
    }
  }
  return false;
}

// Takes the file's exclusive lock, waiting a short while for another writer.
bool LockFile(int fd) {
  // There are 20 non-blocking attempts 5 ms apart, so a lock held elsewhere delays the entry about
  // 100 ms at most before it is dropped.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void Dispatch(const TLogRecord& record) {
  LogDispatcher* dispatcher = g_dispatcher.load();
  // On the UI thread itself the write is done directly, so the UI thread never hands a task to
  // itself.
  if (dispatcher == nullptr || dispatcher->IsUiThread()) {
    WriteLogRecord(record);
    return;
  }
  // Capturing record by reference holds because the call returns only after the task has run.
  dispatcher->RunOnUiThreadAndWait([&record] { WriteLogRecord(record); });
}

void Post(std::string file, std::string_view data, TLogType type) {
  TLogRecord record;
  record.LogType = type;
  // The stamp is taken in the caller's thread before any hand-over, so the line shows when the
  // entry was made, not when it was written.
  record.LogDate = Now();
  record.FileName = std::move(file);
  record.Data = BoundedLogText(data);
  Dispatch(record);
}

}  // namespace

void SetLogDispatcher(LogDispatcher* dispatcher) {
  g_dispatcher.store(dispatcher);
}

std::string BoundedLogText(std::string_view text) {
  if (text.size() <= kMaxLogEntryBytes) return std::string(text);
  // Cut between characters: a continuation byte never starts the part left out.
  std::size_t keep = kMaxLogEntryBytes;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  std::string bounded(text.substr(0, keep));
  bounded += " [... " + std::to_string(text.size() - keep) + " more bytes not logged]";
  return bounded;
}

std::string FormatLogText(const std::string& FormatText, const TLogArgs& Args) {
  if (Args.empty()) return FormatText;
  return FillPlaceholders(FormatText, Args, TMissingValue::Keep);
}

std::string FormatLogLine(const TLogRecord& Record) {
  std::tm tm = LocalTime(Record.LogDate);
  auto since_epoch = Record.LogDate.time_since_epoch();
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000;
  // Before the epoch the remainder is negative: -250 ms since the epoch becomes 750, matching the
  // second LocalTime chose.
  if (ms < 0) ms += 1000;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  std::string line;
  // The fixed parts take 29 bytes: a 23-character stamp, "[", "]: " and CR LF.
  line.reserve(Record.Data.size() + 32);
  line += '[';
  line += stamp;
  line += "]: ";
  line += Record.Data;
  line += "\r\n";
  return line;
}

bool WriteLogRecord(const TLogRecord& Record) {
  if (Record.FileName.empty()) return false;
  // The line is formatted before g_write_mutex is taken, so only the open, lock, write and close
  // are serialised.
  const std::string line = FormatLogLine(Record);
  std::lock_guard lock(g_write_mutex);
  int fd = ::open(Record.FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // When LockFile fails, nothing is written.
  bool ok = LockFile(fd) && AppendWhole(fd, line);
  ::close(fd);  // also releases the lock
  return ok;
}

void WriteLog(const std::string& FileName, const std::string& Data, TLogType LogType) {
  Post(FileName, Data, LogType);
}

void WriteLog(const std::string& FileName, const std::string& FormatText, const TLogArgs& Args,
              TLogType LogType) {
  Post(FileName, FormatLogText(FormatText, Args), LogType);
}

void WriteLog(const std::string& Data, TLogType LogType) {
  std::string file = GetDefaultLogFile();
  // An empty fixed default drops the entry before any record is made.
  if (file.empty()) return;
  Post(std::move(file), Data, LogType);
}

void WriteLog(const std::string& FormatText, const TLogArgs& Args, TLogType LogType) {
  std::string file = GetDefaultLogFile();
  if (file.empty()) return;
  Post(std::move(file), FormatLogText(FormatText, Args), LogType);
}

std::string GetDataFolder() {
  std::lock_guard lock(g_state_mutex);
  return DataFolderLocked();
}

TDataFolderChoice GetDataFolderChoice() {
  std::lock_guard lock(g_state_mutex);
  return DataFolderChoiceLocked();
}

std::string GetLogFilePath(const std::string& Name) {
  LogClock::time_point now = Now();
  std::lock_guard lock(g_state_mutex);
  return LogFilePathLocked(Name, now);
}

std::string GetDefaultLogFile() {
  // Now takes g_state_mutex itself, so it must be called before the lock below is taken.
  LogClock::time_point now = Now();
  std::lock_guard lock(g_state_mutex);
  if (g_default_fixed) return g_default_file;
  std::string day = DayText(now);
  if (g_daily_default.empty() || g_daily_default_day != day) {
    g_daily_default = LogFilePathLocked("Diagnostics", now);
    g_daily_default_day = day;
  }
  return g_daily_default;
}

void SetDefaultLogFile(const std::string& Path) {
  std::lock_guard lock(g_state_mutex);
  g_default_fixed = true;
  g_default_file = Path;
}

void UseDailyDefaultLogFile() {
  std::lock_guard lock(g_state_mutex);
  g_default_fixed = false;
  g_default_file.clear();
  // Clearing the cache makes the next GetDefaultLogFile rebuild the path from the current day and
  // folder.
  g_daily_default.clear();
  g_daily_default_day.clear();
}

void SetDataFolderForTesting(const std::string& Path) {
  std::lock_guard lock(g_state_mutex);
  g_data_folder_override = Path;
  // The daily cache is cleared too, because the cached path lies under the old folder; a fixed
  // default file is kept.
  g_data_folder.reset();
  g_daily_default.clear();
  g_daily_default_day.clear();
}

void SetLogClockForTesting(std::function<LogClock::time_point()> Clock) {
  std::lock_guard lock(g_state_mutex);
  g_clock = std::move(Clock);
}

}  // namespace fiscora
