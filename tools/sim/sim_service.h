#pragma once

// The stand-in cash core: answers the service's paths with the response
// envelope {"response_code", "response_data"}. Transport-free, so tests and the
// HTTP frame call the same entry point. Thread-safe: calls that change the state
// are serialised, reading calls run side by side.

#include <memory>
#include <shared_mutex>
#include <string>

#include "model/json_types.h"
#include "sim_clock.h"
#include "sim_data_file.h"
#include "sim_state.h"

namespace fiscora::sim {

// Size limits of a ticket: a real shop's ticket always fits, and what the
// service keeps stays bounded.
inline constexpr int kMaxTicketPositions = 1000;  // lines of a ticket, of any type
inline constexpr int kMaxListEntries = 32;        // taxes, payments or extra attributes of one list

// What a call found of the PIN it carried.
enum class PinCheck {
  kNotChecked,  // refused before, or a call the PIN was not looked at for
  kRight,
  kWrong,
};

struct SimAnswer {
  int status = 200;
  std::string body;  // the envelope as JSON text
  PinCheck pin = PinCheck::kNotChecked;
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

  // A copy of the registers, operators and the rest, without the documents.
  State Snapshot() const;

  static const char* kAuthorization;  // the only accepted Authorization header

 private:
  SimService(ServiceConfig config, std::unique_ptr<DataFile> file, State state, Journals journals);

  ServiceConfig config_;
  std::unique_ptr<DataFile> file_;  // null: the state lives in memory only
  mutable std::shared_mutex mutex_;
  State state_;
  Journals journals_;
};

}  // namespace fiscora::sim
