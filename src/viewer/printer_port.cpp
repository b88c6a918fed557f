#include "viewer/printer_port.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "lang/translate.h"

namespace fiscora {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait for the last bytes looks at the queue again.
constexpr milliseconds kDrainPoll{20};

std::string Text(std::string_view pattern, const std::vector<std::string>& values) {
  return FillPlaceholders(TranslateText(pattern), values, TMissingValue::Keep);
}

std::string SystemReason(int error) {
  return std::strerror(error);
}

int PollMs(milliseconds left) {
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, 60000));
}

milliseconds Left(Clock::time_point since, milliseconds limit) {
  return limit - std::chrono::duration_cast<milliseconds>(Clock::now() - since);
}

int SocketError(int socket) {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

bool IsDropped(int error) {
  return error == EPIPE || error == ECONNRESET || error == ECONNABORTED || error == ENODEV ||
         error == ENOTCONN || error == ESHUTDOWN;
}

// Blocks SIGPIPE in the calling thread while a device file is written, so a
// reader that goes away ends in EPIPE instead of ending the program; a SIGPIPE
// raised meanwhile is taken off the thread before the old mask comes back.
class TSigpipeBlock {
 public:
  TSigpipeBlock() {
    sigemptyset(&FSet);
    sigaddset(&FSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &FSet, &FOld);
    sigset_t pending;
    sigemptyset(&pending);
    FWasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  ~TSigpipeBlock() {
    if (!FWasPending) {
      const timespec zero{0, 0};
      while (sigtimedwait(&FSet, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TSigpipeBlock(const TSigpipeBlock&) = delete;
  TSigpipeBlock& operator=(const TSigpipeBlock&) = delete;

 private:
  sigset_t FSet;
  sigset_t FOld;
  bool FWasPending = false;
};

// Writes every byte to a non-blocking descriptor, waiting while it cannot take
// more, for at most the stall time without progress. `where` names the printer
// in messages; `written` counts what was handed over.
std::optional<TPrintError> WriteAll(int fd, bool socket, const std::vector<uint8_t>& bytes,
                                    milliseconds stall, const std::string& where, size_t& written) {
  written = 0;
  Clock::time_point progress = Clock::now();
  while (written < bytes.size()) {
    const size_t left = bytes.size() - written;
    const ssize_t n = socket ? ::send(fd, bytes.data() + written, left, MSG_NOSIGNAL)
                             : ::write(fd, bytes.data() + written, left);
    if (n > 0) {
      written += static_cast<size_t>(n);
      progress = Clock::now();
      continue;
    }
    const int error = n < 0 ? errno : EIO;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      const milliseconds wait = Left(progress, stall);
      if (wait.count() <= 0) {
        return TPrintError{kTimeoutError,
                           Text("Принтер %s перестал принимать данные: передано %s из %s байт",
                                {where, std::to_string(written), std::to_string(bytes.size())})};
      }
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, PollMs(wait)) < 0 && errno != EINTR) {
        return TPrintError{kSocketError,
                           Text("Ошибка связи с принтером %s: %s", {where, SystemReason(errno)})};
      }
      continue;  // an error shows up in the next write
    }
    if (IsDropped(error)) {
      return TPrintError{kConnectionLost,
                         Text("Принтер %s разорвал соединение: передано %s из %s байт",
                              {where, std::to_string(written), std::to_string(bytes.size())})};
    }
    return TPrintError{socket ? kSocketError : kDeviceError,
                       Text("Ошибка связи с принтером %s: %s", {where, SystemReason(error)})};
  }
  return std::nullopt;
}

// Waits until the bytes still queued towards the printer (`unsent`) are gone,
// failing when none move on for the stall time or the connection breaks.
// `events` gives what to wake up for while waiting; `broken` reports a broken
// connection.
template <typename Events, typename Unsent, typename Broken>
std::optional<TPrintError> Drain(int fd, Events events, milliseconds stall,
                                 const std::string& where, size_t total, Unsent unsent,
                                 Broken broken) {
  Clock::time_point progress = Clock::now();
  int last = -1;
  for (;;) {
    if (std::optional<TPrintError> error = broken()) return error;
    const int queued = unsent();
    if (queued <= 0) return std::nullopt;
    if (last < 0 || queued < last) {
      last = queued;
      progress = Clock::now();
    }
    const milliseconds wait = Left(progress, stall);
    if (wait.count() <= 0) {
      return TPrintError{kTimeoutError,
                         Text("Принтер %s перестал принимать данные: передано %s из %s байт",
                              {where, std::to_string(total - static_cast<size_t>(queued)),
                               std::to_string(total)})};
    }
    pollfd p{fd, events(), 0};
    ::poll(&p, 1, PollMs(std::min(wait, kDrainPoll)));
  }
}

}  // namespace

std::string ExceptionKind(const std::exception& error) {
  if (auto* own = dynamic_cast<const TPrinterException*>(&error)) return own->Kind();
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "EOutOfMemory";
  return "Exception";
}

std::optional<TPrintError> PrintStream(IPrinterPort& port, const std::vector<uint8_t>& bytes,
                                       const TPrintTimeouts& timeouts) {
  std::optional<TPrintError> error = port.Open(timeouts);
  if (!error) error = port.SendAll(bytes, timeouts);
  port.Close();
  return error;
}

// ---------------------------------------------------------------------------
// Network printers

TNetworkPrinterPort::TNetworkPrinterPort(std::string host, uint16_t port)
    : FHost(std::move(host)), FPort(port) {}

TNetworkPrinterPort::~TNetworkPrinterPort() {
  Close();
}

std::string TNetworkPrinterPort::Where() const {
  const bool v6 = FHost.find(':') != std::string::npos;
  return (v6 ? "[" + FHost + "]" : FHost) + ":" + std::to_string(FPort);
}

std::optional<TPrintError> TNetworkPrinterPort::Open(const TPrintTimeouts& timeouts) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(FPort);
  const int resolved = ::getaddrinfo(FHost.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0 || found == nullptr) {
    return TPrintError{
        kSocketError,
        Text("Принтер %s не найден: %s",
             {Where(), resolved == EAI_SYSTEM ? SystemReason(errno) : gai_strerror(resolved)})};
  }
  const Clock::time_point start = Clock::now();
  std::optional<TPrintError> failure;
  for (addrinfo* a = found; a != nullptr && FSocket < 0; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = TPrintError{kSocketError, Text("Не удалось подключиться к принтеру %s: %s",
                                               {Where(), SystemReason(errno)})};
      continue;
    }
    int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS || error == EINTR) {
      pollfd p{fd, POLLOUT, 0};
      int ready = 0;
      do {
        ready = ::poll(&p, 1, PollMs(Left(start, timeouts.Connect)));
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) {
        ::close(fd);
        failure = TPrintError{
            kTimeoutError, Text("Принтер %s не отвечает: подключение не установлено", {Where()})};
        break;  // the time for the connection is used up
      }
      error = ready < 0 ? errno : SocketError(fd);
    }
    if (error != 0) {
      ::close(fd);
      failure = TPrintError{kSocketError, Text("Не удалось подключиться к принтеру %s: %s",
                                               {Where(), SystemReason(error)})};
      continue;
    }
    FSocket = fd;
  }
  ::freeaddrinfo(found);
  if (FSocket >= 0) return std::nullopt;
  return failure;
}

std::optional<TPrintError> TNetworkPrinterPort::SendAll(const std::vector<uint8_t>& bytes,
                                                        const TPrintTimeouts& timeouts) {
  if (FSocket < 0) {
    return TPrintError{kSocketError, Text("Нет соединения с принтером %s", {Where()})};
  }
  size_t written = 0;
  if (auto error = WriteAll(FSocket, true, bytes, timeouts.Stall, Where(), written)) return error;

  // Every byte is with the system now; wait until the printer has acknowledged
  // them all. Whatever the printer sends back is read and dropped meanwhile.
  bool peerClosed = false;
  const int fd = FSocket;
  const size_t total = bytes.size();
  auto unsent = [fd] {
    int queued = 0;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : 0;
  };
  // A reset empties the queue, so the connection is checked before the queue.
  auto broken = [&]() -> std::optional<TPrintError> {
    int error = 0;
    if (!peerClosed) {
      char sink[512];
      for (;;) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n == 0) peerClosed = true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) error = errno;
        break;
      }
    }
    if (error == 0) error = SocketError(fd);
    if (error == 0) return std::nullopt;
    const int queued = unsent();
    return TPrintError{
        IsDropped(error) ? kConnectionLost : kSocketError,
        IsDropped(error) ? Text("Принтер %s разорвал соединение: передано %s из %s байт",
                                {Where(), std::to_string(total - static_cast<size_t>(queued)),
                                 std::to_string(total)})
                         : Text("Ошибка связи с принтером %s: %s", {Where(), SystemReason(error)})};
  };
  // Once the printer has said it sends no more, only errors wake the wait.
  auto events = [&]() -> short { return peerClosed ? 0 : POLLIN | POLLRDHUP; };
  return Drain(fd, events, timeouts.Stall, Where(), total, unsent, broken);
}

void TNetworkPrinterPort::Close() {
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
}

// ---------------------------------------------------------------------------
// Device files

TDevicePrinterPort::TDevicePrinterPort(std::string path) : FPath(std::move(path)) {}

TDevicePrinterPort::~TDevicePrinterPort() {
  Close();
}

std::optional<TPrintError> TDevicePrinterPort::Open(const TPrintTimeouts&) {
  Close();
  FFile = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (FFile >= 0) return std::nullopt;
  return TPrintError{kDeviceError,
                     Text("Не удалось открыть принтер %s: %s", {FPath, SystemReason(errno)})};
}

std::optional<TPrintError> TDevicePrinterPort::SendAll(const std::vector<uint8_t>& bytes,
                                                       const TPrintTimeouts& timeouts) {
  if (FFile < 0) {
    return TPrintError{kDeviceError, Text("Принтер %s не открыт", {FPath})};
  }
  TSigpipeBlock sigpipe;
  size_t written = 0;
  if (auto error = WriteAll(FFile, false, bytes, timeouts.Stall, FPath, written)) return error;

  const int fd = FFile;
  const size_t total = bytes.size();
  const std::string where = FPath;
  auto lost = [&](int queued) {
    return TPrintError{
        kConnectionLost,
        Text("Принтер %s разорвал соединение: передано %s из %s байт",
             {where, std::to_string(total - static_cast<size_t>(queued)), std::to_string(total)})};
  };
  int probe = 0;
  if (::ioctl(fd, FIONREAD, &probe) == 0) {
    // A pipe: the bytes have left once the reader has read them all; a reader
    // that goes away (POLLERR) takes the unread rest with it.
    auto unsent = [fd] {
      int queued = 0;
      return ::ioctl(fd, FIONREAD, &queued) == 0 ? queued : 0;
    };
    auto broken = [&]() -> std::optional<TPrintError> {
      pollfd p{fd, 0, 0};
      const int queued = unsent();
      if (queued > 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP))) {
        return lost(queued);
      }
      return std::nullopt;
    };
    return Drain(
        fd, [] { return short{0}; }, timeouts.Stall, where, total, unsent, broken);
  }
  // A printer-class device: with O_NONBLOCK the driver keeps the last transfer
  // going after write returns and reports it finished by becoming writable.
  const Clock::time_point start = Clock::now();
  for (;;) {
    const milliseconds wait = Left(start, timeouts.Stall);
    if (wait.count() <= 0) {
      return TPrintError{kTimeoutError,
                         Text("Принтер %s перестал принимать данные: передано %s из %s байт",
                              {where, std::to_string(written), std::to_string(total)})};
    }
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, PollMs(wait));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP))) {
      return TPrintError{kConnectionLost, Text("Принтер %s отключился", {where})};
    }
    if (ready > 0 && (p.revents & POLLOUT)) return std::nullopt;
    if (ready < 0) {
      return TPrintError{kDeviceError,
                         Text("Ошибка связи с принтером %s: %s", {where, SystemReason(errno)})};
    }
  }
}

void TDevicePrinterPort::Close() {
  if (FFile >= 0) ::close(FFile);
  FFile = -1;
}

}  // namespace fiscora
