/*
 * Both members of TNoBluetooth that cannot return an empty answer throw a Bluetooth printer error
 * saying no adapter was found, so a search or a print fails at once.
 */
#include "viewer/bluetooth.h"

#include "lang/translate.h"

namespace fiscora {

void TNoBluetooth::StartDiscovery(int) {
  throw TPrinterException(kBluetoothError, TranslateText("Адаптер Bluetooth не найден"));
}

std::unique_ptr<IPrinterPort> TNoBluetooth::CreateClientSocket(const TBluetoothDevice&,
                                                               const std::string&, bool, bool) {
  throw TPrinterException(kBluetoothError, TranslateText("Адаптер Bluetooth не найден"));
}

}  // namespace fiscora
