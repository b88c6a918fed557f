/*
 * Emulates a receipt printer for tests. DecodePrinterStream checks a byte stream for its fixed
 * layout and unpacks its 24-dot bands into a raster. Each emulator owns one reader thread running
 * Serve, which appends bytes under FMutex and notifies FChanged after each read. WaitForBytes and
 * WaitForJob sleep on the same condition variable. TTcpPrinter and TPipePrinter open the byte
 * source, and each calls Stop before closing it.
 */
#include "support/printer_emulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fiscora::testing {

std::optional<TCustomBitmapData> DecodePrinterStream(const std::vector<uint8_t>& bytes,
                                                     std::string& error) {
  size_t pos = 0;
  // has(n) holds when n bytes remain from pos; at() matches a byte sequence there without moving
  // pos.
  auto has = [&](size_t n) { return pos + n <= bytes.size(); };
  auto at = [&](std::initializer_list<uint8_t> expected) {
    if (!has(expected.size())) return false;
    return std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<long>(pos));
  };
  if (!at({0x1B, 0x33, 24})) {
    error = "the stream does not start with ESC 3 24";
    return std::nullopt;
  }
  pos += 3;
  TCustomBitmapData raster;
  int width = -1;
  while (has(2) && bytes[pos] == 0x1B && bytes[pos + 1] == 0x2A) {
    if (!at({0x1B, 0x2A, 33}) || !has(5)) {
      error = "a bit image at " + std::to_string(pos) + " is not ESC * 33";
      return std::nullopt;
    }
    // The band width is two little-endian bytes: 0x80 0x01 gives 128 + 256 = 384 columns.
    const int w = bytes[pos + 3] + 256 * bytes[pos + 4];
    if (width >= 0 && w != width) {
      error = "bands of different widths";
      return std::nullopt;
    }
    width = w;
    pos += 5;
    // Mode 33 sends three bytes per column, so 384 columns take 1152 bytes, followed by a line
    // feed.
    const size_t columns = 3 * static_cast<size_t>(w);
    if (!has(columns + 1) || bytes[pos + columns] != 0x0A) {
      error = "band " + std::to_string(raster.Height / 24) + " is cut short or has no line feed";
      return std::nullopt;
    }
    const size_t top = static_cast<size_t>(raster.Height);
    raster.Height += 24;
    raster.Dots.resize(static_cast<size_t>(raster.Height) * static_cast<size_t>(w), 0);
    for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
      for (size_t k = 0; k < 3; ++k) {
        const uint8_t b = bytes[pos + 3 * x + k];
        for (size_t i = 0; i < 8; ++i) {
          // The high bit is the top dot. Byte k of a column covers rows top+8k to top+8k+7, so k =
          // 1 with i = 0 sets row top+8.
          if (b & (0x80 >> i)) raster.Dots[(top + 8 * k + i) * static_cast<size_t>(w) + x] = 1;
        }
      }
    }
    pos += columns + 1;
  }
  // With no bands, width stays -1, and the raster is 0 by 0.
  raster.Width = std::max(width, 0);
  // The trailer must be exactly the last five bytes; any byte after it fails the decode.
  if (!at({0x1B, 0x33, 30, 0x0A, 0x0A}) || pos + 5 != bytes.size()) {
    error = "the stream does not end with ESC 3 30 and two line feeds";
    return std::nullopt;
  }
  return raster;
}

TPrinterEmulator::~TPrinterEmulator() = default;

void TPrinterEmulator::Stop() {
  {
    std::lock_guard lock(FMutex);  // no waiter can miss the flag
    FStop.store(true);
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TPrinterEmulator::Release() {
  std::lock_guard lock(FMutex);
  FReleased = true;
  FChanged.notify_all();
}

std::optional<std::vector<uint8_t>> TPrinterEmulator::WaitForBytes(
    size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(FMutex);
  // The returned copy holds everything read so far, which can be more than count.
  if (!FChanged.wait_for(lock, timeout, [&] { return FReceived.size() >= count; })) {
    return std::nullopt;
  }
  return FReceived;
}

std::optional<std::vector<uint8_t>> TPrinterEmulator::WaitForJob(
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(FMutex);
  if (!FChanged.wait_for(lock, timeout, [&] { return FEnded; })) return std::nullopt;
  return FReceived;
}

void TPrinterEmulator::Serve(int& fd) {
  {
    std::unique_lock lock(FMutex);
    // Hold waits for Release or Stop. NeverRead waits only for Stop, after which the read loop is
    // skipped and the job just ends.
    if (FBehaviour.Hold) FChanged.wait(lock, [&] { return FReleased || FStop.load(); });
    if (FBehaviour.NeverRead) FChanged.wait(lock, [&] { return FStop.load(); });
  }
  std::vector<uint8_t> buffer(4096);
  size_t got = 0;
  while (!FStop.load()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    // The read is capped so it never passes CloseAfter: with CloseAfter 10000 and got 8192, it
    // asks for 1808.
    const size_t want = std::min(buffer.size(), FBehaviour.CloseAfter - got);
    const ssize_t n = ::read(fd, buffer.data(), want);
    // The pipe is non-blocking, so EAGAIN means nothing is ready yet, not an end.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;  // the sender closed or reset
    got += static_cast<size_t>(n);
    {
      std::lock_guard lock(FMutex);
      FReceived.insert(FReceived.end(), buffer.begin(), buffer.begin() + n);
    }
    FChanged.notify_all();
    if (got >= FBehaviour.CloseAfter) {
      ::close(fd);  // hangs up with the rest unread
      // Setting -1 tells the caller the descriptor is already closed, so it is not closed twice.
      fd = -1;
      break;
    }
  }
  std::lock_guard lock(FMutex);
  // FEnded is set on every exit, stopping included, so WaitForJob also wakes after Stop.
  FEnded = true;
  FChanged.notify_all();
}

TTcpPrinter::TTcpPrinter(TPrinterBehaviour behaviour) : TPrinterEmulator(behaviour) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FListen < 0) throw std::runtime_error("no socket for the printer emulator");
  // The buffer size is set on the listening socket before listen, for the connection accepted from
  // it.
  if (behaviour.ReceiveBuffer > 0) {
    ::setsockopt(FListen, SOL_SOCKET, SO_RCVBUF, &behaviour.ReceiveBuffer,
                 sizeof behaviour.ReceiveBuffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(FListen, 1) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(FListen);
    throw std::runtime_error("the printer emulator cannot listen");
  }
  FPort = ntohs(address.sin_port);
  FThread = std::thread([this] {
    int connection = -1;
    // Only the first connection is accepted and served. The 20 ms poll lets a stop end the wait.
    while (!Stopping() && connection < 0) {
      pollfd p{FListen, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) connection = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // Stopped before anyone connected; FEnded stays false.
    if (connection < 0) return;
    Serve(connection);
    if (connection >= 0) ::close(connection);
  });
}

TTcpPrinter::~TTcpPrinter() {
  // Stop joins the thread before FListen closes, because the thread polls it.
  Stop();
  ::close(FListen);
}

TPipePrinter::TPipePrinter(std::string path, TPrinterBehaviour behaviour)
    : TPrinterEmulator(behaviour), FPath(std::move(path)) {
  if (::mkfifo(FPath.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + FPath);
  // Open for reading and writing, so the pipe never reads as ended while no
  // sender has it open; the printer is then its only reader.
  FPipe = ::open(FPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (FPipe < 0) throw std::runtime_error("cannot open " + FPath);
  // Serve may set FPipe to -1 when it hangs up, which the destructor checks.
  FThread = std::thread([this] { Serve(FPipe); });
}

TPipePrinter::~TPipePrinter() {
  // The reader thread is joined before the pipe is closed and its path unlinked.
  Stop();
  if (FPipe >= 0) ::close(FPipe);
  ::unlink(FPath.c_str());
}

TTempFolder::TTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fiscora_print_XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, hence the writable string.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  FPath = pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(FPath, ec);
}

}  // namespace fiscora::testing
