#pragma once

// A Bluetooth platform for the tests: adapter state, paired devices and
// discovery are set and driven by the test; client sockets reach an emulated
// printer on 127.0.0.1, so a Bluetooth print takes the real print path.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/bluetooth.h"

namespace fiscora::testing {

// What the double holds and records; shared between the test and the access
// objects the factory creates.
struct TBluetoothState {
  int Created = 0;
  bool Enabled = false;
  bool Adapter = true;
  std::vector<TBluetoothDevice> Paired;
  // Thrown by the named member when set.
  std::optional<TPrinterException> PairedFailure;
  std::optional<TPrinterException> DiscoveryFailure;
  // Time-outs of the discoveries started.
  std::vector<int> Discoveries;
  IBluetooth::TDiscoveryEnd OnEnd;
  IBluetooth::TDiscoveryFailure OnFailure;

  struct TSocket {
    TBluetoothDevice Device;
    std::string Service;
    bool Authenticate;
    bool Encrypt;
  };
  std::vector<TSocket> Sockets;
  // Where client sockets connect to.
  uint16_t PrinterPort = 0;
};

class TBluetoothDouble : public IBluetooth {
 public:
  explicit TBluetoothDouble(std::shared_ptr<TBluetoothState> state) : FState(std::move(state)) {}
  void SetDiscoveryHandlers(TDiscoveryEnd onEnd, TDiscoveryFailure onFailure) override {
    FState->OnEnd = std::move(onEnd);
    FState->OnFailure = std::move(onFailure);
  }
  bool Enabled() override { return FState->Enabled; }
  void SetEnabled(bool enabled) override { FState->Enabled = enabled; }
  bool HasCurrentAdapter() override { return FState->Adapter; }
  std::vector<TBluetoothDevice> PairedDevices() override {
    if (FState->PairedFailure) throw *FState->PairedFailure;
    return FState->Paired;
  }
  void StartDiscovery(int timeoutMs) override {
    if (FState->DiscoveryFailure) throw *FState->DiscoveryFailure;
    FState->Discoveries.push_back(timeoutMs);
  }
  std::unique_ptr<IPrinterPort> CreateClientSocket(const TBluetoothDevice& device,
                                                   const std::string& serviceUuid,
                                                   bool authenticate, bool encrypt) override {
    FState->Sockets.push_back({device, serviceUuid, authenticate, encrypt});
    return std::make_unique<TNetworkPrinterPort>("127.0.0.1", FState->PrinterPort);
  }

 private:
  std::shared_ptr<TBluetoothState> FState;
};

inline TBluetoothFactory BluetoothDoubleFactory(std::shared_ptr<TBluetoothState> state) {
  return [state]() -> std::unique_ptr<IBluetooth> {
    ++state->Created;
    return std::make_unique<TBluetoothDouble>(state);
  };
}

}  // namespace fiscora::testing
