#pragma once

// Servers on 127.0.0.1 that tests start for the code under test to talk to.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fiscora::testing {

// An httplib server (plain or TLS) at a port the system chooses, listening on its
// own thread for the life of the object. Add the handlers, then Start().
template <class ServerT>
class TLoopbackServer {
 public:
  template <class... A>
  explicit TLoopbackServer(A&&... args) : server(std::forward<A>(args)...) {}
  ~TLoopbackServer() { Stop(); }

  // False when no port could be bound or the server did not start listening.
  bool Start() {
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return false;
    thread_ = std::thread([this] { server.listen_after_bind(); });
    // The port takes connections already, but Stop() only ends a running loop.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return server.is_running();
  }
  void Stop() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
  }

  ServerT server;
  int port = 0;

 private:
  std::thread thread_;
};

// A bare TCP server that records each request as received and answers with a
// fixed text, for what an HTTP library would not accept or not show (a method
// named "post", a proxy request line, an odd status line).
class TRawServer {
 public:
  explicit TRawServer(std::string reply);
  ~TRawServer();
  std::vector<std::string> Requests();
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  int port = 0;

 private:
  void Run();
  std::string reply_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A loopback port that nobody listens on.
int UnusedPort();

}  // namespace fiscora::testing
