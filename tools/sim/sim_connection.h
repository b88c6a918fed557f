#pragma once

// Connections of the stand-in service, served with deadlines that the HTTP
// library alone does not keep: a request must arrive whole within a deadline,
// however slowly its bytes trickle in, and connections are served by threads
// started as they are needed, up to a limit, so that clients that send slowly
// hold up only their own connection.

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fiscora::sim {

struct ConnectionLimits {
  std::chrono::milliseconds silence{2000};         // no byte of a request for this long: dropped
  std::chrono::milliseconds request{10000};        // a whole request, from when it is awaited
  std::chrono::milliseconds idle{2000};            // waiting for the next request on a connection
  std::chrono::milliseconds answer_silence{5000};  // the client takes nothing of the answer
  int requests_per_connection = 5;
};

// The bytes of one connection for the HTTP library, read under the deadlines.
// Every wait also ends when the server stops listening.
class ConnectionStream : public httplib::Stream {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  ConnectionStream(int sock, const ConnectionLimits& limits, const std::atomic<int>& listening);

  // Waits for the first byte of the next request; false when none comes in time.
  virtual bool AwaitRequest();
  // The next request must arrive whole within the request deadline from now.
  void BeginRequest();
  // A read came to nothing (silence, the deadline, the client gone): whatever
  // was answered, the connection serves no further request.
  bool broken() const { return broken_; }

  bool is_readable() const override;
  bool is_writable() const override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override { return sock_; }

 protected:
  // Waits until the socket is ready for `events` or `until` passes.
  bool WaitFor(short events, TimePoint until) const;
  // When a read must have come: the silence limit or the request deadline.
  TimePoint ReadUntil() const;
  TimePoint WriteUntil() const;
  // Waits for a byte to read; false, and the connection broken, when none comes.
  bool AwaitRead(short events);

  int sock_;
  const ConnectionLimits& limits_;
  const std::atomic<int>& listening_;
  TimePoint deadline_;
  bool broken_ = false;
};

// A plain TCP connection.
class PlainStream : public ConnectionStream {
 public:
  using ConnectionStream::ConnectionStream;
  bool AwaitRequest() override;
  bool is_readable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;

 private:
  char buffer_[4096];
  size_t begin_ = 0, end_ = 0;  // what is read but not taken
};

// A TLS connection; the socket is non-blocking throughout, so that a record
// sent in pieces holds no read beyond the deadlines.
class TlsStream : public ConnectionStream {
 public:
  TlsStream(int sock, SSL* ssl, const ConnectionLimits& limits, const std::atomic<int>& listening);
  // The TLS handshake, within the request deadline.
  bool Accept();
  bool AwaitRequest() override;
  bool is_readable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;

 private:
  SSL* ssl_;
};

// Serves the requests of a connection one after another until it closes, a
// limit is passed or the server stops. `serve` answers one request, as the
// library's process_request does.
bool ServeRequests(
    ConnectionStream& stream, const ConnectionLimits& limits,
    const std::function<bool(bool close_connection, bool& connection_closed)>& serve);

// Threads for connections: one is started when a connection finds none free, up
// to `limit`; beyond that connections wait for a thread. Threads stay for the
// next connections until the server stops.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(size_t limit) : limit_(limit) {}
  ~ConnectionThreads() override;
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void Work();

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace fiscora::sim
