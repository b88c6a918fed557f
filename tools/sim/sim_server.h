#pragma once

// The HTTP (and optionally HTTPS) frame around SimService.

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "sim_service.h"

namespace fiscora::sim {

// Connections: how many may wait to be accepted, how many are served at once
// (each on its own thread) and how many calls are answered at once; how long a
// connection may stay silent before its request is complete (or before it sends
// one), how long a whole request may take to arrive however its bytes trickle
// in, and how long an answer may wait for the client to take it. Clients that
// stall or send slowly hold up only their own connection, and not for long.
inline constexpr int kListenBacklog = 512;
inline constexpr int kConnectionThreads = 256;
inline constexpr int kCallsAtOnce = 64;
inline constexpr int kReadDeadlineSeconds = 2;
inline constexpr int kRequestDeadlineSeconds = 10;
inline constexpr int kWriteDeadlineSeconds = 5;
inline constexpr int kRequestsPerConnection = 5;
inline constexpr size_t kMaxRequestBytes = size_t{4} * 1024 * 1024;
// After 5 wrong PINs in a row from one address, each further call from it waits
// this long before its PIN is checked.
inline constexpr int kWrongPinDelayMs = 1000;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;        // 0: a free port
  int https_port = 8443;  // 0: no HTTPS; -1: a free port
  std::string admin_pin = "1234";
  std::string data_file;
  int latency_ms = 0;
  int wrong_pin_delay_ms = kWrongPinDelayMs;
  int request_deadline_ms = kRequestDeadlineSeconds * 1000;
  bool allow_non_loopback = false;
  Clock clock;  // empty: the system clock
};

// Parses the command line; false with `error` (or `help` set) when it cannot run.
bool ParseOptions(int argc, char** argv, ServerOptions& options, std::string& error, bool& help);
std::string UsageText();

bool IsLoopbackHost(const std::string& host);

class SimServer {
 public:
  explicit SimServer(ServerOptions options);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Binds the ports and starts serving in background threads.
  bool Start(std::string& error);
  void Stop();

  int http_port() const { return http_port_; }
  int https_port() const { return https_port_; }  // 0 when HTTPS is off
  SimService& service() { return *service_; }

 private:
  struct Impl;
  ServerOptions options_;
  std::unique_ptr<SimService> service_;
  std::unique_ptr<Impl> impl_;
  int http_port_ = 0;
  int https_port_ = 0;
};

}  // namespace fiscora::sim
