#pragma once

// Starts fiscora-sim in-process on a free loopback port and talks to it over
// HTTP the way the configurator does.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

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
                const std::string& authorization = "Bearer kwyr") const;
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

// The money value of a TMoney JSON object.
double MoneyOf(const Json& money);

}  // namespace fiscora::sim::test
