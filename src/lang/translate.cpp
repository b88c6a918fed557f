/*
 * Keeps the applied language pairs and the collected texts as process-wide state behind one mutex,
 * which every function here takes. TranslateText records a text and looks it up in one step.
 * ApplyLanguagePairs and RemoveLanguagePairs swap the map it reads.
 */
#include "lang/translate.h"

#include <memory>
#include <mutex>
#include <set>

namespace fiscora {

namespace {

std::mutex g_pack_mutex;
std::unique_ptr<const TLanguagePairs> g_applied_pack;  // null: no pack applied

bool g_collecting = false;
std::vector<std::string> g_collected;  // first-seen order
// Mirrors g_collected for membership tests; the two grow together under the lock.
std::set<std::string, std::less<>> g_collected_set;

}  // namespace

std::string TranslateText(std::string_view text) {
  // Empty texts return before locking, so they are never collected.
  if (text.empty()) return {};
  std::lock_guard lock(g_pack_mutex);
  if (g_collecting && g_collected_set.find(text) == g_collected_set.end()) {
    g_collected_set.emplace(text);
    g_collected.emplace_back(text);
  }
  if (g_applied_pack != nullptr) {
    // An empty form is no translation: the text shows as it is.
    auto found = g_applied_pack->find(text);
    if (found != g_applied_pack->end() && !found->second.empty()) return found->second;
  }
  return std::string(text);
}

void StartCollectingTexts() {
  std::lock_guard lock(g_pack_mutex);
  g_collecting = true;
}

std::vector<std::string> CollectedTexts() {
  std::lock_guard lock(g_pack_mutex);
  return g_collected;
}

void ApplyLanguagePairs(TLanguagePairs pairs) {
  // The map moves to the heap before locking, so lookups wait only for the pointer swap.
  auto pack = std::make_unique<const TLanguagePairs>(std::move(pairs));
  std::lock_guard lock(g_pack_mutex);
  g_applied_pack = std::move(pack);
}

void RemoveLanguagePairs() {
  // Declared before the lock, so the old map is destroyed after the mutex is released.
  std::unique_ptr<const TLanguagePairs> old;
  std::lock_guard lock(g_pack_mutex);
  old.swap(g_applied_pack);
}

}  // namespace fiscora
