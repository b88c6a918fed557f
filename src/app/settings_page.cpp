/*
 * Builds the connection page inside a scroll box: a group with scheme, host and port, a PIN group,
 * and the check button. It then wires every field to two reactions. Each change of scheme, host,
 * port or PIN re-evaluates the check button through CheckButtonEnabled and emits
 * ConnectionChanged. A scheme change also rewrites the port first. ConnectionSettings and
 * AccessPin read the widgets live, so a call sees whatever is typed when it starts. The check
 * button sends the PIN to the Ping endpoint through the page host.
 */
#include "app/settings_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/settings_rules.h"
#include "widgets/digits_edit.h"
#include "widgets/ui_text.h"

namespace fiscora {

TFiscoraSettingsPage::TFiscoraSettingsPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabFiscoraSettings", "Настройки кассового ядра", parent) {
  QWidget* content = AddScrollBox("vsbFiscoraSettings", "FiscoraSettingsContent")->widget();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(20, 4, 20, 4);
  layout->setSpacing(14);

  gbConnection = new QGroupBox(content);
  gbConnection->setObjectName(QStringLiteral("gbConnection"));
  auto* row = new QHBoxLayout(gbConnection);
  row->setSpacing(6);
  cbHTTPScheme = new QComboBox(gbConnection);
  cbHTTPScheme->setObjectName(QStringLiteral("cbHTTPScheme"));
  for (const char* scheme : kSchemeItems) cbHTTPScheme->addItem(QString::fromLatin1(scheme));
  cbHTTPScheme->setCurrentIndex(0);
  cbHTTPScheme->setFixedWidth(77);
  edFiscoraHost = new QLineEdit(QString::fromLatin1(kDefaultHost), gbConnection);
  edFiscoraHost->setObjectName(QStringLiteral("edFiscoraHost"));
  edFiscoraHost->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
  auto* separator = new QLabel(QStringLiteral(":"), gbConnection);  // not a word to translate
  separator->setObjectName(QStringLiteral("lblPortSeparator"));
  edFiscoraPort = new TDigitsEdit("edFiscoraPort", gbConnection);
  edFiscoraPort->setText(QString::fromLatin1(kDefaultPort));
  edFiscoraPort->setFixedWidth(57);
  row->addWidget(cbHTTPScheme);
  row->addWidget(edFiscoraHost, 1);
  row->addWidget(separator);
  row->addWidget(edFiscoraPort);
  layout->addWidget(gbConnection);

  gbAccessPin = new QGroupBox(content);
  gbAccessPin->setObjectName(QStringLiteral("gbAccessPin"));
  auto* pin_row = new QHBoxLayout(gbAccessPin);
  edAccessPin = new TDigitsEdit("edAccessPin", gbAccessPin);
  // The PIN is masked as typed, and the hints ask on-screen keyboards for digits without
  // prediction.
  edAccessPin->setEchoMode(QLineEdit::Password);
  edAccessPin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                   Qt::ImhNoPredictiveText);
  pin_row->addWidget(edAccessPin);
  layout->addWidget(gbAccessPin);

  btnCheckConnectionToFiscora = new QPushButton(content);
  btnCheckConnectionToFiscora->setObjectName(QStringLiteral("btnCheckConnectionToFiscora"));
  // Starts disabled because the PIN field starts empty, so CheckButtonEnabled would give false;
  // the first textChanged of any field re-evaluates it.
  btnCheckConnectionToFiscora->setEnabled(false);
  btnCheckConnectionToFiscora->setCursor(Qt::PointingHandCursor);
  layout->addSpacing(4);
  layout->addWidget(btnCheckConnectionToFiscora);
  layout->addStretch(1);
  // Group titles, button text and accessible names are empty until this first call, so the page is
  // built silently and then filled once.
  RetranslateUi();

  // Qt runs the slots of one signal in connection order, so the port is rewritten before the
  // scheme's own ConnectionChanged below. When the port text actually changes, that rewrite fires
  // the port's textChanged pair too. A scheme change that alters the port therefore emits
  // ConnectionChanged twice.
  connect(cbHTTPScheme, &QComboBox::currentIndexChanged, this, [this] { cbHTTPSchemeChange(); });
  for (QLineEdit* edit : {edFiscoraHost, edFiscoraPort, edAccessPin})
    connect(edit, &QLineEdit::textChanged, this, [this] { edFiscoraSettingsChange(); });
  connect(cbHTTPScheme, &QComboBox::currentIndexChanged, this,
          &TFiscoraSettingsPage::ConnectionChanged);
  for (QLineEdit* edit : {edFiscoraHost, edFiscoraPort, edAccessPin})
    connect(edit, &QLineEdit::textChanged, this, &TFiscoraSettingsPage::ConnectionChanged);
  connect(btnCheckConnectionToFiscora, &QPushButton::clicked, this,
          [this] { btnCheckConnectionToFiscoraClick(); });
}

void TFiscoraSettingsPage::RetranslateUi() {
  gbConnection->setTitle(UiText("Параметры подключения"));
  gbAccessPin->setTitle(UiText("ПИН-код администратора:"));
  btnCheckConnectionToFiscora->setText(UiText("Проверить соединение"));
  // The fields have no caption of their own: they are named after their group.
  cbHTTPScheme->setAccessibleName(UiText("Протокол"));
  edFiscoraHost->setAccessibleName(UiText("Адрес"));
  edFiscoraPort->setAccessibleName(UiText("Порт"));
  // Reuses the title set a few lines up, so this line has to stay after gbAccessPin->setTitle or
  // it would pick up the previous language.
  edAccessPin->setAccessibleName(gbAccessPin->title());
}

TConnectionSettings TFiscoraSettingsPage::ConnectionSettings() const {
  TConnectionSettings settings;
  // currentIndex is -1 only when nothing is selected; the scheme then keeps the
  // TConnectionSettings default.
  if (cbHTTPScheme->currentIndex() >= 0)
    settings.scheme = cbHTTPScheme->currentText().toStdString();
  // Host and port pass as typed, with no trimming or number check here; spaces in the host are
  // kept.
  settings.host = edFiscoraHost->text().toStdString();
  settings.port = edFiscoraPort->text().toStdString();
  return settings;
}

std::string TFiscoraSettingsPage::AccessPin() const {
  return edAccessPin->text().toStdString();
}

void TFiscoraSettingsPage::cbHTTPSchemeChange() {
  const std::string port = PortForScheme(cbHTTPScheme->currentIndex());
  // An index other than 0 or 1 gives an empty port and leaves the field untouched; for example,
  // choosing index 1 writes "8443".
  if (!port.empty()) edFiscoraPort->setText(QString::fromStdString(port));
}

void TFiscoraSettingsPage::edFiscoraSettingsChange() {
  btnCheckConnectionToFiscora->setEnabled(CheckButtonEnabled(edFiscoraHost->text().toStdString(),
                                                             edFiscoraPort->text().toStdString(),
                                                             edAccessPin->text().toStdString()));
}

void TFiscoraSettingsPage::btnCheckConnectionToFiscoraClick() {
  // The body carries only the PIN as {"pin": ...}; scheme, host and port are not put into it.
  Json request = Json::object();
  request["pin"] = AccessPin();
  StartServiceCall(Host(), endpoints::Ping, std::move(request));
}

}  // namespace fiscora
