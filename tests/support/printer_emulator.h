#pragma once

// A receipt printer for the tests: a loopback TCP server (a network printer)
// or a named pipe (standing in for a USB printer-class device) that reads the
// byte stream the way a printer does, and a decoder that turns the stream's
// bit-image bands back into the raster the printer would put on paper.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "viewer/printer_bytes.h"

namespace fiscora::testing {

using namespace std::chrono_literals;

// The raster a printer prints from `bytes`: ESC 3 24, bands of ESC * 33 with a
// line feed each, ESC 3 30 and two line feeds, nothing else. Height is a whole
// number of 24-row bands. Nothing (and `error` says why) for any other stream.
std::optional<TCustomBitmapData> DecodePrinterStream(const std::vector<uint8_t>& bytes,
                                                     std::string& error);

// How an emulated printer treats what it is sent.
struct TPrinterBehaviour {
  // Hangs up once it has read this many bytes.
  size_t CloseAfter = std::numeric_limits<size_t>::max();
  // Takes the connection but never reads (until the emulator ends).
  bool NeverRead = false;
  // Reads nothing until Release().
  bool Hold = false;
  // Socket receive buffer in bytes (0: the system's default). A small one is a
  // printer's small buffer: what it has not read cannot pile up in it.
  int ReceiveBuffer = 0;
};

// Shared by both emulators: the bytes read so far and the reader's state.
class TPrinterEmulator {
 public:
  virtual ~TPrinterEmulator();
  // Lets a held printer start reading.
  void Release();
  // Waits until the printer has read `count` bytes; nothing on time-out.
  std::optional<std::vector<uint8_t>> WaitForBytes(size_t count,
                                                   std::chrono::milliseconds timeout = 10s);
  // Waits until the sender has closed (or the printer has hung up); returns
  // everything read. Nothing on time-out.
  std::optional<std::vector<uint8_t>> WaitForJob(std::chrono::milliseconds timeout = 10s);

 protected:
  explicit TPrinterEmulator(TPrinterBehaviour behaviour) : FBehaviour(behaviour) {}
  // Reads from `fd` as the behaviour says until the sender closes, the printer
  // hangs up or the emulator stops; closes `fd` when hanging up.
  void Serve(int& fd);
  void Stop();
  bool Stopping() const { return FStop.load(); }

  TPrinterBehaviour FBehaviour;
  std::thread FThread;

 private:
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<uint8_t> FReceived;
  bool FReleased = false;
  bool FEnded = false;
};

// A network printer on 127.0.0.1 taking one connection.
class TTcpPrinter : public TPrinterEmulator {
 public:
  explicit TTcpPrinter(TPrinterBehaviour behaviour = {});
  ~TTcpPrinter() override;
  uint16_t Port() const { return FPort; }

 private:
  int FListen = -1;
  uint16_t FPort = 0;
};

// A named pipe at `path` with the printer reading from it. The pipe is open for
// reading as soon as the constructor returns.
class TPipePrinter : public TPrinterEmulator {
 public:
  TPipePrinter(std::string path, TPrinterBehaviour behaviour = {});
  ~TPipePrinter() override;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
  int FPipe = -1;
};

// A fresh folder under the system's temporary folder, removed with everything
// in it at the end.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

}  // namespace fiscora::testing
