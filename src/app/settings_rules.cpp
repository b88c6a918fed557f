/*
 * Widget-free helpers for the settings page: the default port for each scheme index, and a strict
 * decimal port parse that decides whether the check can start.
 */
#include "app/settings_rules.h"

#include <charconv>
#include <cstdint>

namespace fiscora {

std::string PortForScheme(int scheme_index) {
  switch (scheme_index) {
    case 0:
      return "8080";
    case 1:
      return "8443";
    default:
      return {};
  }
}

long PortNumber(std::string_view port_text) {
  int32_t value = 0;
  const char* first = port_text.data();
  const char* last = first + port_text.size();
  auto [end, error] = std::from_chars(first, last, value, 10);
  // Leading spaces, trailing characters, empty text and values beyond int32 all read 0; "-5" reads
  // -5, which still fails the above-0 test.
  if (error != std::errc() || end != last) return 0;
  return value;
}

bool CheckButtonEnabled(std::string_view host, std::string_view port, std::string_view pin) {
  return !host.empty() && PortNumber(port) > 0 && !pin.empty();
}

}  // namespace fiscora
