#pragma once

// Timestamped log lines in daily files under the program's data folder.
//
// Every entry is written on the user-interface thread, one at a time. The Qt
// application installs a LogDispatcher at start-up that hands entries over to
// its UI thread; a caller on another thread blocks until its entry is on disk.
// Without a dispatcher entries are written directly in the caller's thread,
// serialised by a lock. No function here throws; a failed write drops the entry.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/placeholders.h"
#include "log/data_folder.h"

namespace fiscora {

// The kind of an entry. Carried with the entry, never written into the line.
enum TLogType { ltGeneral = 0, ltInfo = 1, ltError = 2 };

using LogClock = std::chrono::system_clock;

// One entry on its way from the caller to the file.
struct TLogRecord {
  TLogType LogType = ltGeneral;
  LogClock::time_point LogDate;  // when the caller made the entry (shown in local time)
  std::string FileName;          // full path of the target file
  std::string Data;              // the text of the entry (UTF-8)
};

// One value for a placeholder of a formatted entry ("%s", "%d", "%f").
using TLogArg = TPlaceholderValue;
using TLogArgs = std::vector<TLogArg>;

// Hands work over to the user-interface thread. Installed by the application;
// it must stay alive until it is uninstalled with SetLogDispatcher(nullptr).
class LogDispatcher {
 public:
  virtual ~LogDispatcher() = default;
  // True when the calling thread is the user-interface thread.
  virtual bool IsUiThread() const = 0;
  // Runs `task` on the user-interface thread and returns once it has run.
  virtual void RunOnUiThreadAndWait(std::function<void()> task) = 0;
};

// Installs the dispatcher used by every later entry; nullptr writes directly.
void SetLogDispatcher(LogDispatcher* dispatcher);

// Writes one entry to `FileName`. The folder of the file must already exist.
void WriteLog(const std::string& FileName, const std::string& Data, TLogType LogType = ltGeneral);
// Writes `FormatText` filled with `Args` ("%s", "%d", ... in order, "%%" for a
// percent sign). With empty `Args` the text is written unchanged.
void WriteLog(const std::string& FileName, const std::string& FormatText, const TLogArgs& Args,
              TLogType LogType = ltGeneral);
// The same, to the default log file. Spell the arguments as TLogArgs{...} here:
// a bare {"text"} would also fit the plain-text variant with a file name.
void WriteLog(const std::string& Data, TLogType LogType = ltGeneral);
void WriteLog(const std::string& FormatText, const TLogArgs& Args, TLogType LogType = ltGeneral);

// An entry keeps at most this many bytes of its text: a message of megabytes is
// logged as its first 64 KB and a mark saying how much was left out.
inline constexpr std::size_t kMaxLogEntryBytes = std::size_t{64} * 1024;

// `text` as an entry keeps it: whole when it fits kMaxLogEntryBytes, otherwise
// cut between two characters and followed by " [... N more bytes not logged]".
std::string BoundedLogText(std::string_view text);

// The text of a formatted entry: `FormatText` filled with `Args` by
// FillPlaceholders, placeholders without a value kept as written; with no `Args`
// at all the text is left exactly as it is ("%%" included).
std::string FormatLogText(const std::string& FormatText, const TLogArgs& Args);

// The line written for `Record`: "[YYYY-MM-DD hh:nn:ss.zzz]: text" + CR LF, the
// time stamp in local time.
std::string FormatLogLine(const TLogRecord& Record);

// Appends `Record`'s line to its file now, in the calling thread, whole or not
// at all: a write cut short (a full disk) is undone. Returns false when the entry
// was dropped (the WriteLog variants ignore this). The WriteLog variants bound
// the text first (BoundedLogText); this writes it as it is.
bool WriteLogRecord(const TLogRecord& Record);

// The program's data folder: "Ornek" next to the executable when that can be
// written, otherwise in the user's data folder (see data_folder.h). Chosen and
// created with its parents on first use, then kept for the rest of the run. A
// path is returned even when no place could be made.
std::string GetDataFolder();
// The same choice with whether it could be made and what failed on the way.
TDataFolderChoice GetDataFolderChoice();

// The daily log file for `Name`: <data folder>/LOGS/<yyyy-mm-dd>/<yyyy-mm-dd>_<Name>.log
// for today's local date. Creates the day folder (not the file).
std::string GetLogFilePath(const std::string& Name);

// The default log file, target of the variants without a file name. Unless set
// explicitly it is today's GetLogFilePath("Diagnostics"), recomputed when the
// day changes.
std::string GetDefaultLogFile();
// Fixes the default log file; an empty path drops every default-file entry.
void SetDefaultLogFile(const std::string& Path);
// Returns to the daily "Diagnostics" file.
void UseDailyDefaultLogFile();

// Test hooks: a different base folder (used as the data folder itself, created
// on use; empty returns to the executable's folder) and a different clock
// (nullptr returns to the system clock).
void SetDataFolderForTesting(const std::string& Path);
void SetLogClockForTesting(std::function<LogClock::time_point()> Clock);

}  // namespace fiscora
