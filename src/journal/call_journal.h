#pragma once

// The call journal: the record of every service call of this run, kept in memory
// only. Workers record; the page reads a snapshot. The lock is held only to add a
// record or to copy the list of records (shared, never changed once recorded), so
// neither side waits on the other's work. Plain C++, no Qt.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/call_record.h"

namespace fiscora {

// The records, oldest first (in the order the calls were started).
using TJournalEntries = std::vector<std::shared_ptr<const TCallRecord>>;

class TCallJournal : public ICallRecorder {
 public:
  static constexpr size_t kMaxEntries = 1000;
  // The kept bodies of all records together; the oldest records go first beyond it.
  static constexpr uint64_t kMaxKeptBytes = uint64_t{256} * 1024 * 1024;

  explicit TCallJournal(size_t max_entries = kMaxEntries, uint64_t max_kept_bytes = kMaxKeptBytes);

  // Adds a record in the order of its start and drops the oldest records beyond
  // the bounds; one record stays whatever its size. Any thread.
  void Record(TCallRecord record) override;
  // The records now kept, oldest first. Any thread.
  TJournalEntries Snapshot() const;
  // Counts the records added in this run (also those dropped since).
  uint64_t Recorded() const;
  // Runs after each record, on the recording thread, outside the lock.
  void SetOnRecorded(std::function<void()> listener);

 private:
  const size_t max_entries_;
  const uint64_t max_kept_bytes_;
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<const TCallRecord>> entries_;
  uint64_t kept_bytes_ = 0;
  uint64_t recorded_ = 0;
  std::shared_ptr<const std::function<void()>> on_recorded_;
};

// How a call ended: the service performed it (an answer 2xx without a non-zero
// "response_code"), refused it (another status, or a non-zero "response_code"), or
// no answer came (a transport failure, or the call could not be made).
enum class TCallResult { Done, Refused, Failed };
TCallResult ResultOf(const TCallRecord& record);

// What the list shows: one path (empty: every path) and one result (none: every one).
struct TJournalFilter {
  std::string path;
  std::optional<TCallResult> result;
};
bool Matches(const TCallRecord& record, const TJournalFilter& filter);
TJournalEntries Filtered(const TJournalEntries& entries, const TJournalFilter& filter);

// The distinct paths of the records: the service's in its table's order, then any other.
std::vector<std::string> PathsOf(const TJournalEntries& entries);

}  // namespace fiscora
