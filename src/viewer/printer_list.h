#pragma once

// The printers the viewer offers: Bluetooth devices, USB printer-class devices
// of this machine and network printers typed in by the user. Plain C++.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fiscora {

enum class TPrinterKind { Bluetooth, Usb, Network };

// One entry of the printer list.
struct TPrinterEntry {
  TPrinterKind Kind = TPrinterKind::Network;
  std::string Caption;  // what the list shows
  std::string Address;  // Bluetooth address, device file path or host name
  uint16_t Port = 0;    // network printers only

  bool operator==(const TPrinterEntry&) const = default;
};

// Raw printing port of network receipt printers.
inline constexpr uint16_t kDefaultPrinterPort = 9100;

// A network printer typed as host, host:port, an IPv6 address, or [IPv6]:port.
// The port is 9100 unless given. Nothing for text that is no such address.
std::optional<TPrinterEntry> ParseNetworkPrinter(std::string_view text);

// The USB printer-class devices of the machine: the "lp<N>" files of
// `deviceFolder` that can be opened for writing, in number order. The caption
// names the maker and model when `infoFolder`/lp<N>/device/ieee1284_id tells them.
std::vector<TPrinterEntry> ListUsbPrinters(const std::string& deviceFolder = "/dev/usb",
                                           const std::string& infoFolder = "/sys/class/usbmisc");

// The caption of a USB printer from its device file and IEEE 1284 device id
// ("MFG:maker;MDL:model;..."; empty when unknown).
std::string UsbPrinterCaption(const std::string& path, std::string_view deviceId);

// The printer chosen in the list: the selected entry when the list's text is its
// caption, otherwise an entry whose caption was typed, otherwise a network
// printer typed as an address. Nothing when none of these applies.
std::optional<TPrinterEntry> ResolveChosenPrinter(const std::vector<TPrinterEntry>& printers,
                                                  int chosen, std::string_view typed);

// Position of `entry` in `printers` (same kind, address and port), or -1.
int FindPrinter(const std::vector<TPrinterEntry>& printers, const TPrinterEntry& entry);

}  // namespace fiscora
