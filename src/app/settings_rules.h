#pragma once

// Decisions of the connection settings page, without widgets.

#include <string>
#include <string_view>

namespace fiscora {

inline constexpr const char* kSchemeItems[] = {"http://", "https://"};
inline constexpr const char* kDefaultHost = "127.0.0.1";
inline constexpr const char* kDefaultPort = "8080";

// The port that goes with the scheme at `scheme_index` (0 "http://" -> "8080",
// 1 "https://" -> "8443"); empty for any other index.
std::string PortForScheme(int scheme_index);

// The port text read as a decimal integer; a text that is not a number reads as 0.
long PortNumber(std::string_view port_text);

// The connection check can start when the host is not empty (spaces count), the
// port is a number above 0 and a PIN was typed.
bool CheckButtonEnabled(std::string_view host, std::string_view port, std::string_view pin);

}  // namespace fiscora
