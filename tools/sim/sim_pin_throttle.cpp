/*
 * Counts wrong PINs per address and spaces out the checks of an address that has reached
 * kFreeWrongPins. Admit hands out a wait and reserves the next slot, EndWait releases the shared
 * count of waiting calls, and Record updates the count after the check. One mutex guards both.
 */
#include "sim_pin_throttle.h"

#include <algorithm>

namespace fiscora::sim {

std::optional<std::chrono::milliseconds> PinThrottle::Admit(const std::string& address,
                                                            TimePoint now) {
  using std::chrono::milliseconds;
  std::lock_guard lock(mutex_);
  const auto it = addresses_.find(address);
  if (delay_ <= milliseconds(0) || it == addresses_.end() || it->second.wrong < kFreeWrongPins) {
    return milliseconds(0);
  }
  // With a 1000 ms delay and next at now+1500, the wait is 1500 ms and next moves to now+2500; a
  // second call at that moment would wait 2500 ms, over two delays, and is refused.
  const TimePoint slot = std::max(now + delay_, it->second.next);
  const auto wait = std::chrono::ceil<milliseconds>(slot - now);
  if (wait > 2 * delay_ || waiting_ >= kMaxWaiting) return std::nullopt;
  it->second.next = slot + delay_;
  ++waiting_;
  return wait;
}

void PinThrottle::EndWait() {
  std::lock_guard lock(mutex_);
  if (waiting_ > 0) --waiting_;
}

void PinThrottle::Record(const std::string& address, PinCheck pin, TimePoint now) {
  if (pin == PinCheck::kNotChecked) return;
  std::lock_guard lock(mutex_);
  if (pin == PinCheck::kRight) {
    addresses_.erase(address);
    return;
  }
  if (!addresses_.contains(address) && addresses_.size() >= kMaxAddresses) {
    const auto oldest = std::min_element(
        addresses_.begin(), addresses_.end(),
        [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    addresses_.erase(oldest);
  }
  Address& a = addresses_[address];
  // Capped, so the count never grows past the threshold.
  a.wrong = std::min(a.wrong + 1, kFreeWrongPins);
  a.last = now;
}

}  // namespace fiscora::sim
