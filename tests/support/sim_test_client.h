#pragma once

// Starts fiscora-sim in-process on a free loopback port and talks to it over
// HTTP the way the configurator does.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "model/json_types.h"
#include "sim_server.h"

namespace fiscora::sim::test {

struct Reply {
  int status = 0;
  Json envelope;  // the parsed body
  int64_t code() const;
  const Json& data() const;
  std::string text() const;  // "response_data" as text
};

// A settable clock: milliseconds since the Unix epoch.
struct TestClock {
  std::shared_ptr<std::atomic<int64_t>> ms;
  TestClock();
  Clock clock() const;
  void Advance(std::chrono::milliseconds d) { *ms += d.count(); }
};

class SimFixture {
 public:
  explicit SimFixture(ServerOptions options = {});
  ~SimFixture();

  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  int port() const { return server_->http_port(); }
  SimServer& server() { return *server_; }

  // POST with the configurator's Authorization header (or `authorization`).
  Reply Post(const std::string& path, const Json& body) const;
  Reply PostRaw(const std::string& path, const std::string& body,
                const std::string& authorization = "Bearer kwyr",
                const std::string& content_type = "application/json") const;
  Reply Get(const std::string& path) const;

  // Helpers for the common administrator call.
  Reply Admin(const std::string& path, Json body = Json::object()) const;

  TestClock test_clock;

 private:
  std::unique_ptr<SimServer> server_;
  bool started_ = false;
  std::string error_;
};

ServerOptions TestOptions();

// One POST over a new connection made from `source` (a loopback address such as
// 127.0.0.7), so that a test can call as several client addresses. Status 0
// when no answer comes within 20 s.
Reply PostFrom(int port, const std::string& source, const std::string& path,
               const std::string& body);

// A child process running the real fiscora-sim program with its output on a pipe.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Reads output until `pattern` matches or the time is up; returns the text read.
  std::string ReadUntil(const std::regex& pattern, std::chrono::milliseconds limit);
  // The HTTP port it prints once it serves; 0 when it does not within `limit`.
  int ServedPort(std::chrono::milliseconds limit);
  // Waits for the process to end; the exit status, or -1 on a time-out.
  int Wait(std::chrono::milliseconds limit);

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string text_;
};

// The money value of a TMoney JSON object.
double MoneyOf(const Json& money);

}  // namespace fiscora::sim::test
