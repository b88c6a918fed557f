#pragma once

// Wrong PINs slow down the address they come from, so that PINs cannot be tried
// by the thousand: after kFreeWrongPins wrong PINs in a row from one address,
// each further call from it waits the delay before its PIN is checked, and its
// calls are checked one delay apart. A right PIN ends it. A call waits on its
// connection's thread, so the waits are bounded: a call that would wait more
// than two delays, or find kMaxWaiting calls already waiting, is refused at once
// with its PIN unchecked.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "sim_service.h"

namespace fiscora::sim {

class PinThrottle {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  static constexpr int kFreeWrongPins = 5;
  static constexpr size_t kMaxWaiting = 32;      // calls waiting at once, all addresses together
  static constexpr size_t kMaxAddresses = 4096;  // addresses remembered; the oldest go first

  explicit PinThrottle(std::chrono::milliseconds delay) : delay_(delay) {}

  // How long a call from `address` arriving at `now` waits before its PIN is
  // checked; none: it is refused at once. A wait above zero is ended with EndWait.
  std::optional<std::chrono::milliseconds> Admit(const std::string& address, TimePoint now);
  void EndWait();

  // What the call's PIN check found.
  void Record(const std::string& address, PinCheck pin, TimePoint now);

 private:
  struct Address {
    int wrong = 0;     // wrong PINs in a row
    TimePoint next{};  // the earliest moment of the next check
    TimePoint last{};  // the last wrong PIN
  };

  const std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::unordered_map<std::string, Address> addresses_;
  size_t waiting_ = 0;
};

}  // namespace fiscora::sim
