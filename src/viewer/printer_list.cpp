/*
 * Builds the printer list's entries and reads back the user's choice. Typed text is parsed as a
 * host name, a host with a port, a bare IPv6 address or a bracketed IPv6 address with a port, and
 * the result becomes a network entry. USB entries come from the numbered lp files of a device
 * folder, with captions taken from their IEEE 1284 ids. ResolveChosenPrinter tries the selected
 * entry first, then a typed caption, then a typed address. FindPrinter locates an entry again by
 * its kind, address and port.
 */
#include "viewer/printer_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace fiscora {

namespace {

namespace fs = std::filesystem;

// Text that is all whitespace gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool IsHostName(std::string_view host) {
  // Only the allowed characters, the overall length and the first character are checked.
  if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.') {
    return false;
  }
  return std::all_of(host.begin(), host.end(), IsHostChar);
}

// Needs at least one colon, and allows only hex digits, colons and dots before any '%'; the zone
// after '%' is not checked.
bool IsIpv6(std::string_view host) {
  if (host.find(':') == std::string_view::npos) return false;
  const std::string_view address = host.substr(0, host.find('%'));  // zone after '%'
  return std::all_of(address.begin(), address.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
  });
}

std::optional<uint16_t> ParsePort(std::string_view text) {
  // Rejecting more than five digits up front keeps from_chars from overflowing; zero and values
  // above 65535 are refused, and so is any sign, space or trailing text, because the parse must
  // end exactly at the end.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

TPrinterEntry NetworkEntry(std::string host, uint16_t port) {
  TPrinterEntry entry;
  entry.Kind = TPrinterKind::Network;
  // An IPv6 host is bracketed in the caption, so "fe80::1" on the default port shows as
  // "[fe80::1]:9100", which ParseNetworkPrinter reads back as the same host and port.
  const bool v6 = host.find(':') != std::string::npos;
  entry.Caption = (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
  entry.Address = std::move(host);
  entry.Port = port;
  return entry;
}

// The value of `key` in an IEEE 1284 device id ("KEY:value;KEY:value;").
std::string DeviceIdField(std::string_view id, std::string_view key, std::string_view longKey) {
  // Fields are split at ';' and trimmed, fields without a colon are skipped, and the first field
  // whose name matches either key wins. For "MFG:Foo; MDL:Bar;" with key "MFG", the result is
  // "Foo"; with no match, it is empty.
  std::string_view rest = id;
  while (!rest.empty()) {
    const auto end = rest.find(';');
    const std::string_view field = Trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    const auto colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = Trim(field.substr(0, colon));
    if (name == key || name == longKey) return std::string(Trim(field.substr(colon + 1)));
  }
  return {};
}

}  // namespace

std::optional<TPrinterEntry> ParseNetworkPrinter(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:9101" the host is "::1" and the rest is ":9101".
    const std::string_view host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!IsIpv6(host)) return std::nullopt;
    if (rest.empty()) return NetworkEntry(std::string(host), kDefaultPrinterPort);
    if (rest.front() != ':') return std::nullopt;
    const auto port = ParsePort(rest.substr(1));
    if (!port) return std::nullopt;
    return NetworkEntry(std::string(host), *port);
  }
  const auto colons = std::count(text.begin(), text.end(), ':');
  // Two or more colons without brackets leave no room for a port, so "fe80::1:9100" is read as a
  // whole address on port 9100.
  if (colons > 1) {  // a bare IPv6 address takes the default port
    if (!IsIpv6(text)) return std::nullopt;
    return NetworkEntry(std::string(text), kDefaultPrinterPort);
  }
  const auto colon = text.find(':');
  // Without a colon, the whole text is the host and the default port is used.
  const std::string_view host = text.substr(0, colon);
  if (!IsHostName(host)) return std::nullopt;
  uint16_t port = kDefaultPrinterPort;
  if (colon != std::string_view::npos) {
    const auto parsed = ParsePort(text.substr(colon + 1));
    if (!parsed) return std::nullopt;
    port = *parsed;
  }
  return NetworkEntry(std::string(host), port);
}

std::string UsbPrinterCaption(const std::string& path, std::string_view deviceId) {
  std::string maker = DeviceIdField(deviceId, "MFG", "MANUFACTURER");
  const std::string model = DeviceIdField(deviceId, "MDL", "MODEL");
  std::string name = maker;
  // Maker and model are joined by one space when both are known.
  if (!model.empty()) name += (name.empty() ? "" : " ") + model;
  // With no id fields, the caption is just the path, such as "USB: /dev/usb/lp0".
  if (name.empty()) return "USB: " + path;
  return "USB: " + name + " (" + path + ")";
}

std::vector<TPrinterEntry> ListUsbPrinters(const std::string& deviceFolder,
                                           const std::string& infoFolder) {
  std::vector<std::pair<unsigned, std::string>> found;
  std::error_code ec;
  // The error_code overload makes a missing or unreadable folder yield an empty list rather than
  // throw.
  for (const fs::directory_entry& file : fs::directory_iterator(deviceFolder, ec)) {
    const std::string name = file.path().filename().string();
    // Only "lp" followed by digits passes: "lp" alone fails the size check, and "lp0x" fails the
    // end check below.
    if (name.size() < 3 || name.compare(0, 2, "lp") != 0) continue;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(name.data() + 2, name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size()) continue;
    found.emplace_back(number, name);
  }
  // Sorting on the parsed number puts lp2 before lp10.
  std::sort(found.begin(), found.end());

  std::vector<TPrinterEntry> printers;
  for (const auto& [number, name] : found) {
    const std::string path = (fs::path(deviceFolder) / name).string();
    // Only a device that takes writing now is offered (not one busy elsewhere
    // or without permission).
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    ::close(fd);
    std::string deviceId;
    if (!infoFolder.empty()) {
      // A missing id file makes getline fail and leaves deviceId empty.
      std::ifstream info(fs::path(infoFolder) / name / "device" / "ieee1284_id");
      std::getline(info, deviceId);
    }
    TPrinterEntry entry;
    entry.Kind = TPrinterKind::Usb;
    entry.Caption = UsbPrinterCaption(path, deviceId);
    entry.Address = path;
    printers.push_back(std::move(entry));
  }
  return printers;
}

std::optional<TPrinterEntry> ResolveChosenPrinter(const std::vector<TPrinterEntry>& printers,
                                                  int chosen, std::string_view typed) {
  // The selected index counts only when the untrimmed text equals that entry's caption exactly.
  if (chosen >= 0 && static_cast<size_t>(chosen) < printers.size() &&
      printers[static_cast<size_t>(chosen)].Caption == typed) {
    return printers[static_cast<size_t>(chosen)];
  }
  // After that, the trimmed text is matched against every caption and only then parsed as an
  // address.
  const std::string_view text = Trim(typed);
  if (text.empty()) return std::nullopt;
  for (const TPrinterEntry& entry : printers) {
    if (entry.Caption == text) return entry;
  }
  return ParseNetworkPrinter(text);
}

int FindPrinter(const std::vector<TPrinterEntry>& printers, const TPrinterEntry& entry) {
  for (size_t i = 0; i < printers.size(); ++i) {
    const TPrinterEntry& p = printers[i];
    // The caption is left out of the match, unlike in operator==, so an entry whose caption
    // differs is still found.
    if (p.Kind == entry.Kind && p.Address == entry.Address && p.Port == entry.Port) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace fiscora
