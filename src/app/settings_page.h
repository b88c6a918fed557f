#pragma once

// The first page of the main window, "Настройки кассового ядра": where the cash-core
// service is reached (scheme, host, port), the administrator PIN, and the
// connection check. Nothing typed here is kept between runs.

#include <string>

#include "widgets/page.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace fiscora {

class TFiscoraSettingsPage : public TPage {
  Q_OBJECT
 public:
  explicit TFiscoraSettingsPage(IPageHost& host, QWidget* parent = nullptr);

  // What every call reads when it starts.
  TConnectionSettings ConnectionSettings() const;
  std::string AccessPin() const;

  void RetranslateUi() override;

  // Event handlers.
  void cbHTTPSchemeChange();
  void edFiscoraSettingsChange();  // host, port and PIN share it
  void btnCheckConnectionToFiscoraClick();

 signals:
  // The scheme, host, port or PIN changed: what was loaded from the service
  // before may come from another service, or be out of reach of this PIN.
  void ConnectionChanged();

 private:
  QGroupBox* gbConnection = nullptr;
  QComboBox* cbHTTPScheme = nullptr;
  QLineEdit* edFiscoraHost = nullptr;
  QLineEdit* edFiscoraPort = nullptr;
  QGroupBox* gbAccessPin = nullptr;
  QLineEdit* edAccessPin = nullptr;
  QPushButton* btnCheckConnectionToFiscora = nullptr;
};

}  // namespace fiscora
