#pragma once

// The journal as HAR 1.2 (HTTP Archive), for HAR viewers, bug reports and the
// replay tool. Plain C++, no Qt.
//
// Each entry holds the request exactly as sent (URL, headers with Authorization,
// the body's text) and the answer as received (status, reason, headers, body), its
// start with milliseconds and zone offset, and its timings. Members of our own, as
// HAR allows them with a leading "_": on the entry "_transportError" (status 0:
// why no answer came) and "_responseCode" (the envelope's "response_code" when the
// answer had one); on a "postData" or "content" whose body the journal keeps cut,
// "_truncated" with the size of the whole body.

#include <chrono>
#include <string>
#include <string_view>

#include "journal/call_journal.h"

namespace fiscora {

inline constexpr const char* kHarCreatorName = "Fiscora Configurator";
// What stands for a PIN ("pin", "access_pin") where PINs are not kept.
inline constexpr const char* kMaskedPin = "****";

struct THarOptions {
  // Unless set, every "pin" and "access_pin" in request and answer bodies becomes "****".
  bool keep_pins = false;
  std::string creator_version;
};

// HAR 1.2 of `entries` in the order the calls were started, indented. UTF-8 (pure
// ASCII: other characters are \u escapes), written with the project's JSON writer.
std::string WriteHar(const TJournalEntries& entries, const THarOptions& options);

// `body` with the value of every member "pin" or "access_pin" (ASCII letter case
// aside), at any depth, replaced by "****" (an empty text or null stays: it tells
// nothing, and the body is replayed as sent); every other byte stays as it was. A
// body cut short is masked as far as it goes.
std::string MaskPin(std::string_view body);

// The HAR timings of a call in milliseconds; -1 for a phase that does not apply.
// `connect` includes `ssl`; `total` is the sum of the others but `ssl`.
struct THarTimings {
  double blocked = -1, dns = -1, connect = -1, ssl = -1, send = 0, wait = 0, receive = 0;
  double total = 0;
};
THarTimings HarTimings(const TExchangeTimes& times);

// A moment as ISO 8601 local time with milliseconds and the zone's offset:
// "2024-05-01T14:03:05.123+05:00".
std::string IsoDateTime(std::chrono::system_clock::time_point moment);

}  // namespace fiscora
