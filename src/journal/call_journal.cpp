/*
 * TCallJournal keeps shared records in a deque under one mutex, ordered by sequence and trimmed
 * from the front by count and by total body bytes. The free functions work on a snapshot outside
 * the lock: classifying, filtering and listing distinct paths.
 */
#include "journal/call_journal.h"

#include <algorithm>
#include <utility>

#include "api/service.h"

namespace fiscora {

TCallJournal::TCallJournal(size_t max_entries, uint64_t max_kept_bytes)
    : max_entries_(std::max<size_t>(max_entries, 1)), max_kept_bytes_(max_kept_bytes) {}

void TCallJournal::Record(TCallRecord record) {
  auto entry = std::make_shared<const TCallRecord>(std::move(record));
  const uint64_t bytes = entry->request_body.text.size() + entry->response_body.text.size();
  std::shared_ptr<const std::function<void()>> listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Calls end in any order; they are kept in the order they were started.
    auto at = entries_.end();
    while (at != entries_.begin() && (*std::prev(at))->sequence > entry->sequence) --at;
    entries_.insert(at, std::move(entry));
    kept_bytes_ += bytes;
    ++recorded_;
    // The size test keeps the last record even when its bodies alone exceed the byte bound.
    while (entries_.size() > max_entries_ ||
           (kept_bytes_ > max_kept_bytes_ && entries_.size() > 1)) {
      const TCallRecord& oldest = *entries_.front();
      kept_bytes_ -= oldest.request_body.text.size() + oldest.response_body.text.size();
      entries_.pop_front();
    }
    // The listener is copied under the lock and run after it, so a listener may call Snapshot
    // without deadlock and SetOnRecorded can swap it meanwhile.
    listener = on_recorded_;
  }
  if (listener && *listener) (*listener)();
}

TJournalEntries TCallJournal::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return TJournalEntries(entries_.begin(), entries_.end());
}

uint64_t TCallJournal::Recorded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recorded_;
}

void TCallJournal::SetOnRecorded(std::function<void()> listener) {
  auto shared = std::make_shared<const std::function<void()>>(std::move(listener));
  std::lock_guard<std::mutex> lock(mutex_);
  on_recorded_ = std::move(shared);
}

TCallResult ResultOf(const TCallRecord& record) {
  if (record.status == 0) return TCallResult::Failed;
  if (record.status < 200 || record.status > 299) return TCallResult::Refused;
  // A 2xx answer with a non-zero response_code, such as 3, is Refused.
  if (record.response_code.value_or(0) != 0) return TCallResult::Refused;
  return TCallResult::Done;
}

bool Matches(const TCallRecord& record, const TJournalFilter& filter) {
  if (!filter.path.empty() && record.path != filter.path) return false;
  return !filter.result || ResultOf(record) == *filter.result;
}

TJournalEntries Filtered(const TJournalEntries& entries, const TJournalFilter& filter) {
  TJournalEntries shown;
  for (const auto& entry : entries)
    if (Matches(*entry, filter)) shown.push_back(entry);
  return shown;
}

std::vector<std::string> PathsOf(const TJournalEntries& entries) {
  std::vector<bool> known(kServiceEndpoints.size(), false);
  std::vector<std::string> others;
  for (const auto& entry : entries) {
    const size_t index = EndpointIndex(entry->path);
    // An index past the table puts the path among the others, each kept once in order of first
    // appearance.
    if (index < known.size()) {
      known[index] = true;
    } else if (std::find(others.begin(), others.end(), entry->path) == others.end()) {
      others.push_back(entry->path);
    }
  }
  std::vector<std::string> paths;
  for (size_t i = 0; i < known.size(); ++i)
    if (known[i]) paths.emplace_back(kServiceEndpoints[i].path);
  paths.insert(paths.end(), others.begin(), others.end());
  return paths;
}

}  // namespace fiscora
