#pragma once

// Sending the printer byte stream: one connection per print, opened, fed with
// the whole stream and closed on a worker thread. A print counts as done only
// when every byte has left for the printer; a printer that drops the connection
// or stops reading ends in an error with a stable kind name. Plain C++ (POSIX).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fiscora {

// Kinds of print failures, shown as "Error: [kind] message".
inline constexpr const char* kSocketError = "ESocketError";        // no such host, refused
inline constexpr const char* kTimeoutError = "ETimeout";           // no answer, stopped reading
inline constexpr const char* kConnectionLost = "EConnectionLost";  // dropped midway
inline constexpr const char* kDeviceError = "EDeviceError";        // device file failures
inline constexpr const char* kBluetoothError = "EBluetoothError";  // Bluetooth platform failures

// Why a print (or a printer search) failed.
struct TPrintError {
  std::string Kind;
  std::string Message;
};

// A failure a platform part reports by throwing on the user-interface thread.
class TPrinterException : public std::runtime_error {
 public:
  TPrinterException(std::string kind, const std::string& message)
      : std::runtime_error(message), FKind(std::move(kind)) {}
  const std::string& Kind() const { return FKind; }

 private:
  std::string FKind;
};

// The kind shown for a caught exception: a TPrinterException's own kind,
// "EOutOfMemory" for std::bad_alloc, "Exception" for anything else.
std::string ExceptionKind(const std::exception& error);

struct TPrintTimeouts {
  // Longest wait for the connection to open.
  std::chrono::milliseconds Connect{10000};
  // Longest wait during which not a single byte moves on towards the printer.
  std::chrono::milliseconds Stall{10000};
};

// One connection to one printer for one print, used by a single worker thread.
class IPrinterPort {
 public:
  virtual ~IPrinterPort() = default;
  virtual std::optional<TPrintError> Open(const TPrintTimeouts& timeouts) = 0;
  // Hands over the whole stream and returns once every byte has left for the
  // printer, or with the failure.
  virtual std::optional<TPrintError> SendAll(const std::vector<uint8_t>& bytes,
                                             const TPrintTimeouts& timeouts) = 0;
  virtual void Close() = 0;
};

// One print: open, send the whole stream, then close. Nothing is reported as
// done before the last byte has left.
std::optional<TPrintError> PrintStream(IPrinterPort& port, const std::vector<uint8_t>& bytes,
                                       const TPrintTimeouts& timeouts);

// A network receipt printer taking raw bytes over TCP (usually port 9100).
// "Left" means the printer has acknowledged the byte.
class TNetworkPrinterPort : public IPrinterPort {
 public:
  TNetworkPrinterPort(std::string host, uint16_t port);
  ~TNetworkPrinterPort() override;
  std::optional<TPrintError> Open(const TPrintTimeouts& timeouts) override;
  std::optional<TPrintError> SendAll(const std::vector<uint8_t>& bytes,
                                     const TPrintTimeouts& timeouts) override;
  void Close() override;

 private:
  std::string Where() const;
  std::string FHost;
  uint16_t FPort;
  int FSocket = -1;
};

// A printer reached through a device file: a USB printer-class device
// (/dev/usb/lp0) or anything else that takes the stream by writing, such as a
// named pipe. "Left" means the device took the byte over (for a pipe: the
// reader read it).
class TDevicePrinterPort : public IPrinterPort {
 public:
  explicit TDevicePrinterPort(std::string path);
  ~TDevicePrinterPort() override;
  std::optional<TPrintError> Open(const TPrintTimeouts& timeouts) override;
  std::optional<TPrintError> SendAll(const std::vector<uint8_t>& bytes,
                                     const TPrintTimeouts& timeouts) override;
  void Close() override;

 private:
  std::string FPath;
  int FFile = -1;
};

}  // namespace fiscora
