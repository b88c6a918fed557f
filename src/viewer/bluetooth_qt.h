#pragma once

// Bluetooth on Qt Bluetooth (BlueZ on Linux): the adapter, its paired devices,
// classic discovery with a time-out and RFCOMM client sockets.

#include <memory>

#include "viewer/bluetooth.h"

namespace fiscora {

// The real Bluetooth access object. Create and use it on the user-interface
// thread; its client sockets run on the worker thread that opens them.
std::unique_ptr<IBluetooth> CreateQtBluetooth();

}  // namespace fiscora
