#pragma once

// The stand-in cash core: answers the service's paths with the response
// envelope {"response_code", "response_data"}. Transport-free, so tests and the
// HTTP frame call the same entry point. Thread-safe: calls are serialised.

#include <memory>
#include <mutex>
#include <string>

#include "model/json_types.h"
#include "sim_clock.h"
#include "sim_state.h"

namespace fiscora::sim {

struct SimAnswer {
  int status = 200;
  std::string body;  // the envelope as JSON text
};

struct ServiceConfig {
  std::string admin_pin = "1234";
  std::string data_file;  // empty: state lives in memory only
  Clock clock;            // empty: the system clock
};

class SimService {
 public:
  // Loads the data file (or seeds the demo state and writes it). Null and
  // `error` set when an existing data file cannot be used.
  static std::unique_ptr<SimService> Open(ServiceConfig config, std::string& error);

  // One request: method, path, the Authorization header and the body text.
  SimAnswer Handle(const std::string& method, const std::string& path,
                   const std::string& authorization, const std::string& body);

  // A copy of the current state (for tests and diagnostics).
  State Snapshot() const;

  static const char* kAuthorization;  // the only accepted Authorization header

 private:
  SimService(ServiceConfig config, State state);

  ServiceConfig config_;
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace fiscora::sim
