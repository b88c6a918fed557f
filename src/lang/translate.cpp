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

std::string FillPlaceholders(std::string_view pattern, const std::vector<std::string>& values,
                             TMissingValue missing) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char kind = pattern[i + 1];
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
      const bool have_value = next < values.size();
      if ((kind == 's' || kind == 'd') && (have_value || missing == TMissingValue::Drop)) {
        if (have_value) out += values[next++];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace fiscora
