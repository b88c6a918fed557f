/*
 * Implements IBluetooth on Qt Bluetooth and reads the paired devices from BlueZ over the system
 * bus. TQtBluetooth owns the local adapter, one discovery agent at a time and a single-shot timer.
 * Whichever comes first reports the discovery, once, through Finish or Fail: the agent's end,
 * cancel or error signal, or the timer. Each client socket is a TQtBluetoothPort that connects and
 * writes on the worker thread that calls it, waiting in local event loops with limits taken from
 * TPrintTimeouts. Open must succeed before SendAll, and Close or the destructor ends the
 * connection.
 */
#include "viewer/bluetooth_qt.h"

#include <sys/socket.h>

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "lang/translate.h"

namespace fiscora {

namespace {

// Looks up the translation of `pattern` and fills its placeholders with `values` in order, as the
// error messages below use it.
std::string Text(std::string_view pattern, const std::vector<std::string>& values) {
  return FillPlaceholders(TranslateText(pattern), values, TMissingValue::Keep);
}

// The paired devices of the adapter with `adapterAddress`, read from BlueZ's
// object tree on the system bus, in the tree's order. Empty without BlueZ.
std::vector<TBluetoothDevice> BluezPairedDevices(const QString& adapterAddress) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.bluez", "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
  // Blocks this thread for at most 2000 ms. Any reply other than a normal one with arguments, such
  // as a time-out or no BlueZ service on the bus, gives an empty list.
  const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};

  struct TFound {
    QString Path;
    QVariantMap Properties;
  };
  std::vector<TFound> adapters;
  std::vector<TFound> devices;
  // The reply maps each object path to a map from interface name to that interface's properties.
  // Each object is sorted by whether it offers the adapter interface or the device interface.
  const QDBusArgument objects = reply.arguments().at(0).value<QDBusArgument>();
  objects.beginMap();
  while (!objects.atEnd()) {
    objects.beginMapEntry();
    QDBusObjectPath path;
    objects >> path;
    objects.beginMap();
    while (!objects.atEnd()) {
      objects.beginMapEntry();
      QString name;
      QVariantMap properties;
      objects >> name >> properties;
      objects.endMapEntry();
      if (name == "org.bluez.Adapter1") adapters.push_back({path.path(), properties});
      if (name == "org.bluez.Device1") devices.push_back({path.path(), properties});
    }
    objects.endMap();
    objects.endMapEntry();
  }
  objects.endMap();

  // The last adapter whose Address matches, ignoring case, wins. When none matches, the path stays
  // empty and the adapter filter below is skipped, so the paired devices of every adapter are
  // returned.
  QString adapterPath;
  for (const TFound& adapter : adapters) {
    if (adapter.Properties.value("Address").toString().compare(adapterAddress,
                                                               Qt::CaseInsensitive) == 0) {
      adapterPath = adapter.Path;
    }
  }
  std::vector<TBluetoothDevice> paired;
  for (const TFound& device : devices) {
    const QVariantMap& p = device.Properties;
    // Unpaired devices are dropped. A device whose Adapter property names another object path is
    // dropped only when a matching adapter was found.
    if (!p.value("Paired").toBool()) continue;
    if (!adapterPath.isEmpty() &&
        p.value("Adapter").value<QDBusObjectPath>().path() != adapterPath) {
      continue;
    }
    paired.push_back(
        {p.value("Name").toString().toStdString(), p.value("Address").toString().toStdString()});
  }
  return paired;
}

// An RFCOMM client socket used for one print on a worker thread, which waits in
// local event loops for the socket's signals.
class TQtBluetoothPort : public IPrinterPort {
 public:
  // Holds only what connecting needs. The socket itself is made in Open, on the thread that calls
  // it, so its signals reach that thread's local event loops.
  TQtBluetoothPort(TBluetoothDevice device, QString service, bool authenticate, bool encrypt)
      : FDevice(std::move(device)),
        FService(std::move(service)),
        FAuthenticate(authenticate),
        FEncrypt(encrypt) {}
  ~TQtBluetoothPort() override { Close(); }

  std::optional<TPrintError> Open(const TPrintTimeouts& timeouts) override {
    // Drops any earlier socket, so a second Open starts a fresh connection.
    Close();
    FSocket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
    // There is no security unless it is asked for; authentication and encryption are added
    // independently, so both flags true asks for both.
    QBluetooth::SecurityFlags security = QBluetooth::Security::NoSecurity;
    if (FAuthenticate) security |= QBluetooth::Security::Authentication;
    if (FEncrypt) security |= QBluetooth::Security::Encryption;
    FSocket->setPreferredSecurityFlags(security);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool failed = false;
    // The loop ends on connect, on any socket error (marked as a failure) or when the connect
    // time-out runs out.
    QObject::connect(FSocket.get(), &QBluetoothSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(FSocket.get(), &QBluetoothSocket::errorOccurred, &loop, [&] {
      failed = true;
      loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    FSocket->connectToService(QBluetoothAddress(QString::fromStdString(FDevice.Address)),
                              QBluetoothUuid(FService), QIODevice::WriteOnly);
    // connectToService may already have connected or failed before it returns, and then the quit
    // has already happened. The loop is entered only when neither happened, since waiting then
    // would last the whole time-out.
    if (FSocket->state() != QBluetoothSocket::SocketState::ConnectedState &&
        FSocket->error() == QBluetoothSocket::SocketError::NoSocketError) {
      timer.start(static_cast<int>(timeouts.Connect.count()));
      loop.exec();
    }
    // The outcome is judged from the socket's state, not from which signal ended the loop. A
    // connected socket wins; a failure or a recorded error gives a Bluetooth error with the
    // socket's own text; anything else means the time-out ran out.
    if (FSocket->state() == QBluetoothSocket::SocketState::ConnectedState) return std::nullopt;
    const std::string where = FDevice.Name.empty() ? FDevice.Address : FDevice.Name;
    if (failed || FSocket->error() != QBluetoothSocket::SocketError::NoSocketError) {
      return TPrintError{kBluetoothError, Text("Не удалось подключиться к принтеру %s: %s",
                                               {where, FSocket->errorString().toStdString()})};
    }
    return TPrintError{kTimeoutError,
                       Text("Принтер %s не отвечает: подключение не установлено", {where})};
  }

  // Writes the whole buffer at once, then waits until the socket has passed all of it on. It fails
  // when there is no connection, when the link drops or when data stops moving.
  std::optional<TPrintError> SendAll(const std::vector<uint8_t>& bytes,
                                     const TPrintTimeouts& timeouts) override {
    const std::string where = FDevice.Name.empty() ? FDevice.Address : FDevice.Name;
    const std::string total = std::to_string(bytes.size());
    if (!FSocket || FSocket->state() != QBluetoothSocket::SocketState::ConnectedState) {
      return TPrintError{kBluetoothError, Text("Нет соединения с принтером %s", {where})};
    }
    const qint64 taken =
        FSocket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // A partial write is reported at once as a link error, with no wait.
    if (taken != qint64(bytes.size())) {
      return TPrintError{kBluetoothError, Text("Ошибка связи с принтером %s: %s",
                                               {where, FSocket->errorString().toStdString()})};
    }
    // Wait until the socket has handed every byte to the system, as long as
    // bytes keep moving.
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    bool lost = false;
    bool stalled = false;
    // Each batch written restarts the stall timer, so Stall bounds a pause, not the whole job.
    // With a 5000 ms stall, a job that moves some bytes every second runs as long as it needs.
    QObject::connect(FSocket.get(), &QBluetoothSocket::bytesWritten, &loop, [&] {
      stall.start(static_cast<int>(timeouts.Stall.count()));
      if (FSocket->bytesToWrite() == 0) loop.quit();
    });
    QObject::connect(FSocket.get(), &QBluetoothSocket::errorOccurred, &loop, [&] {
      lost = true;
      loop.quit();
    });
    QObject::connect(FSocket.get(), &QBluetoothSocket::disconnected, &loop, [&] {
      lost = true;
      loop.quit();
    });
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
      stalled = true;
      loop.quit();
    });
    // When nothing is left buffered there is nothing to wait for.
    if (FSocket->bytesToWrite() > 0) {
      stall.start(static_cast<int>(timeouts.Stall.count()));
      loop.exec();
    }
    // Bytes still buffered count as not sent. For a 1000-byte job with 250 left, the message says
    // 750 of 1000.
    const std::string sent = std::to_string(bytes.size() - size_t(FSocket->bytesToWrite()));
    // A lost connection is checked before a stall.
    if (lost) {
      return TPrintError{
          kConnectionLost,
          Text("Принтер %s разорвал соединение: передано %s из %s байт", {where, sent, total})};
    }
    if (stalled) {
      return TPrintError{kTimeoutError,
                         Text("Принтер %s перестал принимать данные: передано %s из %s байт",
                              {where, sent, total})};
    }
    // Let the system finish sending what it holds before the socket closes.
    const int fd = FSocket->socketDescriptor();
    // SO_LINGER makes closing the descriptor wait for queued data up to the given number of
    // seconds. That number is the stall time in whole seconds, at least 1: 2500 ms gives 2 s and
    // 500 ms gives 1 s.
    if (fd >= 0) {
      const linger wait{1, static_cast<int>(std::max<int64_t>(1, timeouts.Stall.count() / 1000))};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &wait, sizeof wait);
    }
    return std::nullopt;
  }

  void Close() override {
    if (!FSocket) return;
    // With no socket nothing happens, so repeated calls and the destructor's call do nothing more.
    FSocket->disconnectFromService();
    FSocket.reset();
  }

 private:
  TBluetoothDevice FDevice;
  QString FService;
  bool FAuthenticate;
  bool FEncrypt;
  std::unique_ptr<QBluetoothSocket> FSocket;
};

class TQtBluetooth : public IBluetooth {
 public:
  // The timer is the discovery's own limit. When it fires, the agent is stopped and the devices
  // found so far are reported.
  TQtBluetooth() : FLocal(std::make_unique<QBluetoothLocalDevice>()) {
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
      if (FAgent) FAgent->stop();
      Finish();
    });
  }

  // Replaces both handlers; later discoveries report to the new ones.
  void SetDiscoveryHandlers(TDiscoveryEnd onEnd, TDiscoveryFailure onFailure) override {
    FOnEnd = std::move(onEnd);
    FOnFailure = std::move(onFailure);
  }

  bool Enabled() override {
    // Any host mode other than powered off counts as enabled.
    return FLocal->isValid() && FLocal->hostMode() != QBluetoothLocalDevice::HostPoweredOff;
  }

  void SetEnabled(bool enabled) override {
    if (!FLocal->isValid()) return;
    if (enabled) {
      FLocal->powerOn();
    } else {
      FLocal->setHostMode(QBluetoothLocalDevice::HostPoweredOff);
    }
  }

  bool HasCurrentAdapter() override {
    // Needs both a valid local device and at least one adapter listed by the system.
    return FLocal->isValid() && !QBluetoothLocalDevice::allDevices().isEmpty();
  }

  std::vector<TBluetoothDevice> PairedDevices() override {
    if (!FLocal->isValid()) return {};
    // The adapter's address picks which BlueZ adapter's paired devices come back.
    return BluezPairedDevices(FLocal->address().toString());
  }

  void StartDiscovery(int timeoutMs) override {
    if (!FLocal->isValid()) {
      throw TPrinterException(kBluetoothError, TranslateText("Адаптер Bluetooth не найден"));
    }
    // An earlier agent is cut off from this object before it is stopped, so its end or cancel
    // signals cannot report into the new discovery. It is deleted later from the event loop rather
    // than at once.
    if (FAgent) {
      FAgent->disconnect();
      FAgent->stop();
      FAgent.release()->deleteLater();
    }
    FAgent = std::make_unique<QBluetoothDeviceDiscoveryAgent>(FLocal->address());
    QBluetoothDeviceDiscoveryAgent* agent = FAgent.get();
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, agent, [this] { Finish(); });
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::canceled, agent, [this] { Finish(); });
    // Errors raised during start are left to the check after start; later errors end the discovery
    // through Fail.
    QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, agent, [this, agent] {
      if (FStarting) return;  // reported by StartDiscovery itself
      Fail(agent->errorString().toStdString());
    });
    agent->setLowEnergyDiscoveryTimeout(timeoutMs);
    // FStarting brackets start, so an error it signals at once is thrown to the caller and does
    // not also reach the failure handler. This keeps to one outcome per started discovery.
    FStarting = true;
    agent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    FStarting = false;
    if (agent->error() != QBluetoothDeviceDiscoveryAgent::NoError) {
      throw TPrinterException(kBluetoothError, agent->errorString().toStdString());
    }
    // Set only after a successful start, so Finish and Fail ignore an agent that never started.
    // kDiscoveryTimeoutMs here gives ten seconds.
    FDiscovering = true;
    FTimer.start(timeoutMs);
  }

  std::unique_ptr<IPrinterPort> CreateClientSocket(const TBluetoothDevice& device,
                                                   const std::string& serviceUuid,
                                                   bool authenticate, bool encrypt) override {
    // The device and the service are copied into the port; nothing connects until Open.
    return std::make_unique<TQtBluetoothPort>(device, QString::fromStdString(serviceUuid),
                                              authenticate, encrypt);
  }

 private:
  // FDiscovering makes Finish and Fail a once-only pair. The first to run clears it and stops the
  // timer, so a cancel that follows the timer's stop, or an end after a failure, reports nothing.
  void Finish() {
    if (!FDiscovering) return;
    FDiscovering = false;
    FTimer.stop();
    std::vector<TBluetoothDevice> found;
    if (FAgent) {
      // Devices are reported in the agent's order; a name may be empty, and the address is given
      // as text.
      for (const QBluetoothDeviceInfo& info : FAgent->discoveredDevices()) {
        found.push_back({info.name().toStdString(), info.address().toString().toStdString()});
      }
    }
    if (FOnEnd) FOnEnd(found);
  }

  void Fail(const std::string& message) {
    if (!FDiscovering) return;
    FDiscovering = false;
    FTimer.stop();
    // The agent's own error text becomes the message, under the Bluetooth error code.
    if (FOnFailure) FOnFailure(TPrintError{kBluetoothError, message});
  }

  std::unique_ptr<QBluetoothLocalDevice> FLocal;
  std::unique_ptr<QBluetoothDeviceDiscoveryAgent> FAgent;
  QTimer FTimer;
  TDiscoveryEnd FOnEnd;
  TDiscoveryFailure FOnFailure;
  bool FStarting = false;
  bool FDiscovering = false;
};

}  // namespace

// Each call makes a separate access object with its own adapter handle and its own discovery
// state.
std::unique_ptr<IBluetooth> CreateQtBluetooth() {
  return std::make_unique<TQtBluetooth>();
}

}  // namespace fiscora
