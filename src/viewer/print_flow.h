#pragma once

// What the viewer does with its printer list and its print button: the
// after-show step, the printer search and its end, and the print. Plain C++:
// the window supplies an IPrinterPanel and the message boxes; tests drive it
// directly. Every diagnostic line goes to the default log file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/message_service.h"
#include "viewer/bluetooth.h"
#include "viewer/printer_list.h"
#include "viewer/printer_port.h"

namespace fiscora {

// What the printer part needs from its window. Called on the user-interface thread.
class IPrinterPanel {
 public:
  virtual ~IPrinterPanel() = default;
  virtual void ShowWait(bool visible) = 0;
  // The list's entries, the selected one (-1: none) and the list's text, which
  // the user may have typed.
  virtual std::vector<TPrinterEntry> Printers() const = 0;
  virtual int ChosenPrinter() const = 0;
  virtual std::string TypedPrinter() const = 0;
  // Replaces the entries and selects `chosen` (-1: none).
  virtual void SetPrinters(const std::vector<TPrinterEntry>& printers, int chosen) = 0;
  virtual void DropDownPrinters() = 0;
  // The printer stream of the shown document.
  virtual std::vector<uint8_t> DocumentPrinterBytes() const = 0;
  // Runs `job` on a worker thread, then `done` with its outcome on the
  // user-interface thread (dropped when the window is gone by then).
  virtual void RunPrintJob(std::function<std::optional<TPrintError>()> job,
                           std::function<void(const std::optional<TPrintError>&)> done) = 0;
};

// Where printers come from and how long a print may wait.
struct TPrinterSources {
  // Creates the Bluetooth access object on first need; empty: TNoBluetooth.
  TBluetoothFactory CreateBluetooth;
  std::string UsbDeviceFolder = "/dev/usb";
  std::string UsbInfoFolder = "/sys/class/usbmisc";
  TPrintTimeouts Timeouts;
};

class TPrinterFlow {
 public:
  TPrinterFlow(IPrinterPanel& panel, IMessageService& messages, TPrinterSources sources);
  ~TPrinterFlow();

  // Run each time the window has been shown and the location permission was
  // granted: enables Bluetooth and lists the paired devices, the USB printers
  // and the network printers used in this run.
  void AfterFormShow();
  // The printer search: Bluetooth discovery (when there is an adapter), then
  // the list is filled anew at its end.
  void btnRefreshBTDeviceListClick();
  void btBluetoothDiscoveryEnd(const std::vector<TBluetoothDevice>& found);
  // A discovery that failed after it started.
  void btBluetoothDiscoveryFailed(const TPrintError& error);
  // Sends the shown document to the chosen printer off the user-interface thread.
  void btnPrintDocumentClick();

  // True while a search or a print is out.
  bool Busy() const { return FSearching || FPrinting; }

 private:
  IBluetooth& Bluetooth();
  // Empties the list and fills it with `bluetooth` (named devices only; null
  // keeps the Bluetooth entries it has), the USB printers and the network
  // printers kept from before; keeps the chosen entry when it is still there.
  // Returns the number of entries.
  int FillPrinters(const std::vector<TBluetoothDevice>* bluetooth);
  void EndSearch(const std::vector<TBluetoothDevice>& found);
  void PrintDone(const std::optional<TPrintError>& error);
  std::unique_ptr<IPrinterPort> OpenPort(const TPrinterEntry& printer);

  IPrinterPanel& FPanel;
  IMessageService& FMessages;
  TPrinterSources FSources;
  std::unique_ptr<IBluetooth> FBluetooth;
  bool FSearching = false;
  bool FPrinting = false;
};

// "Error: [kind] message", as a failed search or print shows it.
std::string PrintErrorText(const TPrintError& error);

}  // namespace fiscora
