/*
 * Drives the viewer's printer list and print button through an IPrinterPanel and a message
 * service. The Bluetooth object is made on first need, and its discovery handlers route back into
 * btBluetoothDiscoveryEnd and btBluetoothDiscoveryFailed. FSearching and FPrinting together make
 * Busy(), which stops a second search or print from starting. Each finishing path clears its own
 * flag and hides the wait overlay only when the other flag is clear. A print opens a port on the
 * user-interface thread, writes on a worker through RunPrintJob, and reports in PrintDone.
 */
#include "viewer/print_flow.h"

#include "lang/translate.h"
#include "log/log_writer.h"

namespace fiscora {

namespace {

void Log(const std::string& text) {
  WriteLog(text, ltInfo);
}

void Log(const std::string& pattern, const TLogArgs& args) {
  WriteLog(pattern, args, ltInfo);
}

// Log lines show a boolean as "True" or "False".
std::string StateText(bool state) {
  return state ? "True" : "False";
}

}  // namespace

std::string PrintErrorText(const TPrintError& error) {
  return FillPlaceholders(TranslateText("Error: [%s] %s"), {error.Kind, error.Message},
                          TMissingValue::Keep);
}

TPrinterFlow::TPrinterFlow(IPrinterPanel& panel, IMessageService& messages, TPrinterSources sources)
    : FPanel(panel), FMessages(messages), FSources(std::move(sources)) {}

TPrinterFlow::~TPrinterFlow() = default;

// Falls back to TNoBluetooth both when no factory is set and when the factory returns null. The
// handlers are set once, on creation, and capture this, which owns FBluetooth.
IBluetooth& TPrinterFlow::Bluetooth() {
  if (!FBluetooth) {
    Log("TBluetooth.Create");
    if (FSources.CreateBluetooth) FBluetooth = FSources.CreateBluetooth();
    if (!FBluetooth) FBluetooth = std::make_unique<TNoBluetooth>();
    FBluetooth->SetDiscoveryHandlers(
        [this](const std::vector<TBluetoothDevice>& found) { btBluetoothDiscoveryEnd(found); },
        [this](const TPrintError& error) { btBluetoothDiscoveryFailed(error); });
  }
  return *FBluetooth;
}

// The chosen entry is copied by value before the list is replaced, then found again in the new
// list. Example: with [BT A, USB x, Net n] and index 2 chosen, a discovery finding [BT B] gives
// [BT B, USB…, Net n], and Net n stays selected at its new index; if the entry is gone, -1 selects
// none.
int TPrinterFlow::FillPrinters(const std::vector<TBluetoothDevice>* bluetooth) {
  const std::vector<TPrinterEntry> current = FPanel.Printers();
  const int chosenAt = FPanel.ChosenPrinter();
  std::optional<TPrinterEntry> chosen;
  // Covers -1 and an index past the end, which both leave nothing chosen.
  if (chosenAt >= 0 && static_cast<size_t>(chosenAt) < current.size()) {
    chosen = current[static_cast<size_t>(chosenAt)];
  }

  std::vector<TPrinterEntry> printers;
  if (bluetooth != nullptr) {
    for (const TBluetoothDevice& device : *bluetooth) {
      // Unnamed devices are skipped, so the returned count can be lower than the number of devices
      // found.
      if (device.Name.empty()) continue;  // only named devices are offered
      TPrinterEntry entry;
      entry.Kind = TPrinterKind::Bluetooth;
      entry.Caption = device.Name;
      entry.Address = device.Address;
      printers.push_back(std::move(entry));
    }
  } else {
    for (const TPrinterEntry& entry : current) {
      if (entry.Kind == TPrinterKind::Bluetooth) printers.push_back(entry);
    }
  }
  for (TPrinterEntry& entry : ListUsbPrinters(FSources.UsbDeviceFolder, FSources.UsbInfoFolder)) {
    printers.push_back(std::move(entry));
  }
  // Network printers typed in earlier stay for the rest of the run.
  for (const TPrinterEntry& entry : current) {
    if (entry.Kind == TPrinterKind::Network) printers.push_back(entry);
  }
  FPanel.SetPrinters(printers, chosen ? FindPrinter(printers, *chosen) : -1);
  return static_cast<int>(printers.size());
}

void TPrinterFlow::AfterFormShow() {
  Log("AfterFormShow");
  std::optional<std::vector<TBluetoothDevice>> paired;
  // Any exception is only logged, so the list is still filled below with the USB and network
  // entries.
  try {
    IBluetooth& bluetooth = Bluetooth();
    Log("btBluetooth.Enabled[1] = %s", TLogArgs{StateText(bluetooth.Enabled())});
    if (!bluetooth.Enabled()) bluetooth.SetEnabled(true);
    Log("btBluetooth.Enabled[2] = %s", TLogArgs{StateText(bluetooth.Enabled())});
    if (bluetooth.HasCurrentAdapter()) {
      std::vector<TBluetoothDevice> devices = bluetooth.PairedDevices();
      Log("btBluetooth.CurrentAdapter assigned, enumerating: %d",
          TLogArgs{static_cast<int64_t>(devices.size())});
      paired = std::move(devices);
    } else {
      Log("btBluetooth.CurrentAdapter not assigned.");
    }
  } catch (const std::exception& error) {
    Log("TfrmDocumentImage.AfterFormShow exception: [%s] %s",
        TLogArgs{ExceptionKind(error), std::string(error.what())});
  }
  // Without the paired devices the Bluetooth entries stay as they are; the USB
  // printers are listed afresh either way.
  FillPrinters(paired ? &*paired : nullptr);
  Log("AfterFormShow: all done");
}

void TPrinterFlow::btnRefreshBTDeviceListClick() {
  if (Busy()) return;
  FPanel.ShowWait(true);
  // Set before the try, so the catch path clears it again through btBluetoothDiscoveryFailed.
  FSearching = true;
  try {
    IBluetooth& bluetooth = Bluetooth();
    if (!bluetooth.Enabled()) bluetooth.SetEnabled(true);
    if (!bluetooth.HasCurrentAdapter()) {
      // Nothing to discover; the search still lists the USB printers.
      Log("btBluetooth.CurrentAdapter not assigned.");
      // A non-null empty list drops every Bluetooth entry, unlike the null that AfterFormShow
      // passes when it has no paired devices.
      EndSearch({});
      return;
    }
    // Returns at once; the end or the failure arrives later through the handlers set in
    // Bluetooth().
    bluetooth.StartDiscovery(kDiscoveryTimeoutMs);
  } catch (const std::exception& error) {
    btBluetoothDiscoveryFailed(TPrintError{ExceptionKind(error), error.what()});
  }
}

void TPrinterFlow::btBluetoothDiscoveryEnd(const std::vector<TBluetoothDevice>& found) {
  Log("btBluetoothDiscoveryEnd: %d", TLogArgs{static_cast<int64_t>(found.size())});
  EndSearch(found);
}

void TPrinterFlow::EndSearch(const std::vector<TBluetoothDevice>& found) {
  FSearching = false;
  // The overlay stays up while a print is still out.
  if (!FPrinting) FPanel.ShowWait(false);
  const int count = FillPrinters(&found);
  Log("cbBTDeviceList.Items.Count = %d", TLogArgs{static_cast<int64_t>(count)});
  if (count > 0) FPanel.DropDownPrinters();
}

void TPrinterFlow::btBluetoothDiscoveryFailed(const TPrintError& error) {
  FSearching = false;
  Log("btnRefreshBTDeviceListClick Error: [%s] %s", TLogArgs{error.Kind, error.Message});
  if (!FPrinting) FPanel.ShowWait(false);
  FMessages.ShowMessage(PrintErrorText(error));
}

std::unique_ptr<IPrinterPort> TPrinterFlow::OpenPort(const TPrinterEntry& printer) {
  switch (printer.Kind) {
    case TPrinterKind::Bluetooth:
      return Bluetooth().CreateClientSocket({printer.Caption, printer.Address}, kSerialPortService,
                                            /*authenticate=*/false, /*encrypt=*/false);
    case TPrinterKind::Usb:
      return std::make_unique<TDevicePrinterPort>(printer.Address);
    case TPrinterKind::Network:
      break;
  }
  // Network entries, and any kind the switch does not return for, get a network port.
  return std::make_unique<TNetworkPrinterPort>(printer.Address, printer.Port);
}

void TPrinterFlow::btnPrintDocumentClick() {
  if (Busy()) return;
  std::vector<TPrinterEntry> printers = FPanel.Printers();
  const std::optional<TPrinterEntry> chosen =
      ResolveChosenPrinter(printers, FPanel.ChosenPrinter(), FPanel.TypedPrinter());
  if (!chosen) {
    FMessages.ShowInformation(
        TranslateText("Выберите принтер перед отправкой документа на печать."), [this] {
          if (FPanel.Printers().empty()) {
            btnRefreshBTDeviceListClick();
          } else {
            FPanel.DropDownPrinters();
          }
        });
    return;
  }
  if (chosen->Kind == TPrinterKind::Network) {
    // A printer typed as an address joins the list for the rest of the run.
    int at = FindPrinter(printers, *chosen);
    // An address not already listed is appended and selected.
    if (at < 0) {
      printers.push_back(*chosen);
      at = static_cast<int>(printers.size()) - 1;
    }
    FPanel.SetPrinters(printers, at);
  }

  FPanel.ShowWait(true);
  // Set before the port is opened, so every failure below goes through PrintDone, which clears it
  // and the overlay.
  FPrinting = true;
  std::vector<uint8_t> bytes = FPanel.DocumentPrinterBytes();
  std::shared_ptr<IPrinterPort> port;
  try {
    port = OpenPort(*chosen);
  } catch (const std::exception& error) {
    PrintDone(TPrintError{ExceptionKind(error), error.what()});
    return;
  }
  // A null port is reported as a Bluetooth error, whatever the printer's kind.
  if (!port) {
    PrintDone(TPrintError{kBluetoothError, TranslateText("Принтер недоступен")});
    return;
  }
  // The job holds the port through a shared_ptr and its own copies of the bytes and time-outs, so
  // the worker reads no member of the flow. On an exception the port is closed before the error is
  // returned.
  FPanel.RunPrintJob(
      [port, bytes = std::move(bytes),
       timeouts = FSources.Timeouts]() -> std::optional<TPrintError> {
        try {
          return PrintStream(*port, bytes, timeouts);
        } catch (const std::exception& error) {
          port->Close();
          return TPrintError{ExceptionKind(error), error.what()};
        }
      },
      [this](const std::optional<TPrintError>& error) { PrintDone(error); });
}

void TPrinterFlow::PrintDone(const std::optional<TPrintError>& error) {
  FPrinting = false;
  // The overlay stays up while a search is still out.
  if (!FSearching) FPanel.ShowWait(false);
  if (error) {
    FMessages.ShowMessage(PrintErrorText(*error));
  } else {
    FMessages.ShowMessage(TranslateText("Документ отправлен на печать."));
  }
}

}  // namespace fiscora
