#pragma once

// What the viewer asks of the Bluetooth platform: adapter state, paired
// devices, discovery with a time-out, and client sockets to a device's serial
// port service. The real implementation sits on Qt Bluetooth; tests use a
// double; without a Bluetooth stack TNoBluetooth stands in. Plain C++.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/printer_port.h"

namespace fiscora {

struct TBluetoothDevice {
  std::string Name;     // may be empty
  std::string Address;  // "00:11:22:33:44:55"
};

// The serial-port-profile service receipt printers offer over RFCOMM.
inline constexpr const char* kSerialPortService = "{00001101-0000-1000-8000-00805f9b34fb}";
// How long a printer search listens for devices.
inline constexpr int kDiscoveryTimeoutMs = 10000;

// The Bluetooth access object. Every member except the client socket's own use
// runs on the user-interface thread; members may throw TPrinterException.
class IBluetooth {
 public:
  using TDiscoveryEnd = std::function<void(const std::vector<TBluetoothDevice>& found)>;
  using TDiscoveryFailure = std::function<void(const TPrintError& error)>;

  virtual ~IBluetooth() = default;
  // Called on the user-interface thread when a discovery ends (with the devices
  // found, in the order found) or fails after it started. Exactly one of them
  // runs per started discovery, never from inside StartDiscovery.
  virtual void SetDiscoveryHandlers(TDiscoveryEnd onEnd, TDiscoveryFailure onFailure) = 0;
  virtual bool Enabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Whether the machine has a current adapter.
  virtual bool HasCurrentAdapter() = 0;
  // The current adapter's paired devices, in its order.
  virtual std::vector<TBluetoothDevice> PairedDevices() = 0;
  virtual void StartDiscovery(int timeoutMs) = 0;
  // A client socket to `device` for the service `serviceUuid`, not yet
  // connected. Opened, used and closed on a worker thread.
  virtual std::unique_ptr<IPrinterPort> CreateClientSocket(const TBluetoothDevice& device,
                                                           const std::string& serviceUuid,
                                                           bool authenticate, bool encrypt) = 0;
};

using TBluetoothFactory = std::function<std::unique_ptr<IBluetooth>()>;

// A machine without a Bluetooth stack: never enabled, no adapter.
class TNoBluetooth : public IBluetooth {
 public:
  void SetDiscoveryHandlers(TDiscoveryEnd, TDiscoveryFailure) override {}
  bool Enabled() override { return false; }
  void SetEnabled(bool) override {}
  bool HasCurrentAdapter() override { return false; }
  std::vector<TBluetoothDevice> PairedDevices() override { return {}; }
  void StartDiscovery(int) override;
  std::unique_ptr<IPrinterPort> CreateClientSocket(const TBluetoothDevice& device,
                                                   const std::string& serviceUuid,
                                                   bool authenticate, bool encrypt) override;
};

}  // namespace fiscora
