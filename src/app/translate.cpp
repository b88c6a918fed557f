/*
 * TranslateText returns the text unchanged; FillPlaceholders copies the pattern in one pass,
 * putting the next value in place of each "%s" or "%d".
 */
#include "app/translate.h"

namespace fiscora {

std::string TranslateText(std::string_view text) {
  return std::string(text);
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
      // Past the last value, Keep copies the placeholder as written and Drop leaves it out:
      // "%s-%s" with {"a"} gives "a-%s" or "a-".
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
