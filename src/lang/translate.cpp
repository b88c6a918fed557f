#include "lang/translate.h"

#include <memory>
#include <mutex>

namespace fiscora {

namespace {

std::mutex g_pack_mutex;
std::unique_ptr<const TLanguagePairs> g_applied_pack;  // null: no pack applied

}  // namespace

std::string TranslateText(std::string_view text) {
  if (text.empty()) return {};
  std::lock_guard lock(g_pack_mutex);
  if (g_applied_pack != nullptr) {
    auto found = g_applied_pack->find(text);
    if (found != g_applied_pack->end()) return found->second;
  }
  return std::string(text);
}

void ApplyLanguagePairs(TLanguagePairs pairs) {
  auto pack = std::make_unique<const TLanguagePairs>(std::move(pairs));
  std::lock_guard lock(g_pack_mutex);
  g_applied_pack = std::move(pack);
}

void RemoveLanguagePairs() {
  std::unique_ptr<const TLanguagePairs> old;
  std::lock_guard lock(g_pack_mutex);
  old.swap(g_applied_pack);
}

}  // namespace fiscora
