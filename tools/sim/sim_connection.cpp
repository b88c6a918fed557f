/*
 * Feeds each connection's bytes to the HTTP library under its own deadlines and runs connections
 * on a growing set of threads. ConnectionStream holds the socket, limits and request deadline, and
 * its waits poll in short slices that also watch the listening state. PlainStream and TlsStream
 * read and write through those waits, and a read that comes to nothing marks the stream broken.
 * ServeRequests resets the deadline before each request and stops on a broken stream.
 */
#include "sim_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace fiscora::sim {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits are cut into slices so that a stopping server is noticed soon.
constexpr std::chrono::milliseconds kWaitSlice{100};

// The address of either end of a socket, by getpeername or getsockname.
void AddressOf(int sock, int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) {
  // A failed lookup or an unknown address family leaves an empty address and port 0.
  sockaddr_storage addr{};
  socklen_t length = sizeof addr;
  char text[INET6_ADDRSTRLEN] = "";
  port = 0;
  if (name(sock, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
    if (addr.ss_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(addr);
      inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
      port = ntohs(v4.sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(addr);
      inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
      port = ntohs(v6.sin6_port);
    }
  }
  ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int sock, const ConnectionLimits& limits,
                                   const std::atomic<int>& listening)
    : sock_(sock),
      limits_(limits),
      listening_(listening),
      deadline_(SteadyClock::now() + limits.request) {}

bool ConnectionStream::WaitFor(short events, TimePoint until) const {
  for (;;) {
    if (listening_.load() < 0) return false;  // the server stops
    const auto now = SteadyClock::now();
    if (now >= until) return false;
    // Example: with 250 ms left the waits are 100, 100 and 50 ms. Rounding up with a floor of 1
    // keeps a remainder under a millisecond from polling with a zero timeout and spinning.
    const auto slice = std::min<SteadyClock::duration>(until - now, kWaitSlice);
    const int ms = static_cast<int>(
        std::max<int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
    pollfd p{sock_, events, 0};
    const int n = ::poll(&p, 1, ms);
    if (n > 0) return true;  // ready, or an error the next call reports
    if (n < 0 && errno != EINTR) return false;
  }
}

ConnectionStream::TimePoint ConnectionStream::ReadUntil() const {
  // Example: with 2000 ms of silence allowed but the request deadline 500 ms away, a read must
  // come within 500 ms.
  return std::min(SteadyClock::now() + limits_.silence, deadline_);
}

ConnectionStream::TimePoint ConnectionStream::WriteUntil() const {
  // Writes are bounded only by the answer silence counted from each wait, not by the request
  // deadline.
  return SteadyClock::now() + limits_.answer_silence;
}

bool ConnectionStream::AwaitRead(short events) {
  if (WaitFor(events, ReadUntil())) return true;
  broken_ = true;
  return false;
}

bool ConnectionStream::AwaitRequest() {
  // No byte within the idle limit ends the connection without marking it broken.
  return WaitFor(POLLIN, SteadyClock::now() + limits_.idle);
}

void ConnectionStream::BeginRequest() {
  deadline_ = SteadyClock::now() + limits_.request;
}

bool ConnectionStream::is_readable() const {
  return WaitFor(POLLIN, ReadUntil());
}

bool ConnectionStream::is_writable() const {
  return WaitFor(POLLOUT, WriteUntil());
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  AddressOf(sock_, ::getpeername, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  AddressOf(sock_, ::getsockname, ip, port);
}

// ---- Plain TCP ----

bool PlainStream::AwaitRequest() {
  // Bytes left in the buffer from the last read are the start of the next request, so no wait is
  // needed.
  return begin_ < end_ || ConnectionStream::AwaitRequest();
}

bool PlainStream::is_readable() const {
  return begin_ < end_ || ConnectionStream::is_readable();
}

ssize_t PlainStream::read(char* ptr, size_t size) {
  if (begin_ < end_) {
    const size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }
  for (;;) {
    if (!AwaitRead(POLLIN)) return -1;
    // Headers are read a byte at a time: they come through the buffer.
    const bool direct = size >= sizeof buffer_;
    const ssize_t n =
        ::recv(sock_, direct ? ptr : buffer_, direct ? size : sizeof buffer_, MSG_DONTWAIT);
    // The socket can still have nothing after poll reports it ready; the loop waits again under
    // the same deadlines. A return of 0 is the client closing.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) broken_ = true;
    if (n <= 0 || direct) return n;
    // A small read fills the buffer, and the recursive call then takes its share from it.
    begin_ = 0;
    end_ = static_cast<size_t>(n);
    return read(ptr, size);
  }
}

ssize_t PlainStream::write(const char* ptr, size_t size) {
  for (;;) {
    if (!WaitFor(POLLOUT, WriteUntil())) return -1;
    // MSG_NOSIGNAL makes a departed peer an error return instead of SIGPIPE. A partial send is
    // returned for the caller to go on.
    const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    return n;
  }
}

// ---- TLS ----

TlsStream::TlsStream(int sock, SSL* ssl, const ConnectionLimits& limits,
                     const std::atomic<int>& listening)
    : ConnectionStream(sock, limits, listening), ssl_(ssl) {
  // Without blocking, SSL_read and SSL_write report WANT_READ or WANT_WRITE instead of waiting, so
  // every wait goes through WaitFor.
  const int flags = ::fcntl(sock, F_GETFL);
  if (flags >= 0) ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
}

bool TlsStream::Accept() {
  for (;;) {
    const int n = SSL_accept(ssl_);
    if (n == 1) return true;
    const int error = SSL_get_error(ssl_, n);
    if (error == SSL_ERROR_WANT_READ) {
      if (!WaitFor(POLLIN, ReadUntil())) return false;
    } else if (error == SSL_ERROR_WANT_WRITE) {
      if (!WaitFor(POLLOUT, WriteUntil())) return false;
    } else {
      return false;
    }
  }
}

bool TlsStream::AwaitRequest() {
  return SSL_pending(ssl_) > 0 || ConnectionStream::AwaitRequest();
}

bool TlsStream::is_readable() const {
  return SSL_pending(ssl_) > 0 || ConnectionStream::is_readable();
}

ssize_t TlsStream::read(char* ptr, size_t size) {
  // SSL_read takes an int, so larger requests are cut to INT_MAX bytes.
  const int wanted = static_cast<int>(std::min<size_t>(size, INT_MAX));
  for (;;) {
    const int n = SSL_read(ssl_, ptr, wanted);
    if (n > 0) return n;
    const int error = SSL_get_error(ssl_, n);
    if (error == SSL_ERROR_WANT_READ) {
      if (!AwaitRead(POLLIN)) return -1;
    } else if (error == SSL_ERROR_WANT_WRITE) {
      if (!AwaitRead(POLLOUT)) return -1;
    } else {
      broken_ = true;
      // A clean TLS close reads as end of stream; every other failure reads as an error.
      return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
  }
}

ssize_t TlsStream::write(const char* ptr, size_t size) {
  const int wanted = static_cast<int>(std::min<size_t>(size, INT_MAX));
  for (;;) {
    // A write that has to wait is repeated with the same bytes, as TLS requires.
    const int n = SSL_write(ssl_, ptr, wanted);
    if (n > 0) return n;
    const int error = SSL_get_error(ssl_, n);
    if (error == SSL_ERROR_WANT_WRITE) {
      if (!WaitFor(POLLOUT, WriteUntil())) return -1;
    } else if (error == SSL_ERROR_WANT_READ) {
      // TLS may need to read before it can write; that wait uses the write limit.
      if (!WaitFor(POLLIN, WriteUntil())) return -1;
    } else {
      return -1;
    }
  }
}

// ---- Requests of a connection ----

bool ServeRequests(
    ConnectionStream& stream, const ConnectionLimits& limits,
    const std::function<bool(bool close_connection, bool& connection_closed)>& serve) {
  bool served = false;
  // `left == 1` tells `serve` to close the connection after this answer. A limit of zero or less
  // serves nothing and returns false.
  for (int left = limits.requests_per_connection; left > 0; --left) {
    if (!stream.AwaitRequest()) break;
    stream.BeginRequest();
    bool closed = false;
    served = serve(left == 1, closed);
    if (!served || closed || stream.broken()) break;
  }
  return served;
}

// ---- Threads ----

ConnectionThreads::~ConnectionThreads() {
  shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(fn));
  // A thread is started only when queued jobs outnumber idle threads and the limit allows.
  // Otherwise one waiting thread is woken and surplus jobs stay queued.
  if (jobs_.size() > idle_ && threads_.size() < limit_) {
    threads_.emplace_back([this] { Work(); });
  } else {
    ready_.notify_one();
  }
}

void ConnectionThreads::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Joining happens after the lock is released, since the workers need the mutex to see
    // `stopping_`. A second call finds no threads left.
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (auto& t : threads) t.join();
}

void ConnectionThreads::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
    --idle_;
    // Workers return only once the queue is empty, so jobs queued before shutdown still run.
    if (jobs_.empty()) return;  // stopping, with nothing left to serve
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // The job runs unlocked so that other threads can queue and take jobs meanwhile.
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace fiscora::sim
