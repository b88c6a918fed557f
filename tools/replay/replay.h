#pragma once

// fiscora-replay: replays a session recorded by the configurator's call journal
// (a HAR file) against a cash core and tells, call by call, whether it still
// answers the same way.
//
//   fiscora-replay SESSION.har --base URL [--pin PIN] [--admin-pin PIN] [--operator-pin PIN]
//                  [--ignore KEY_OR_PATH]... [--strict] [--junit FILE]
//                  [--timeout SECONDS] [--total-timeout SECONDS]
//
// Exit status: 0 when every call matched; 1 when a call did not (or the run ran
// out of time); 2 when the session cannot be read, the command line is wrong, a
// masked PIN has no option to fill it, or the JUnit report cannot be written.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "api/http_runner.h"
#include "api/service_call.h"
#include "compare.h"
#include "har.h"
#include "junit.h"

namespace fiscora::replay {

inline constexpr int kExitPassed = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUnusable = 2;

// Time allowed to connect to the service (the configurator's own), unless the
// call's time-out is shorter.
inline constexpr double kConnectSeconds = 10;
inline constexpr double kDefaultCallSeconds = 20;
inline constexpr double kDefaultRunSeconds = 3600;

struct TReplayOptions {
  std::string har;
  std::string base;                      // "http://127.0.0.1:8080", without a trailing "/"
  std::optional<std::string> pin;        // the cashier's, for masked PINs of operator calls
  std::optional<std::string> admin_pin;  // for masked PINs of administrator calls
  // For masked "access_pin" values (a cashier's own PIN, sent when saving one).
  std::optional<std::string> operator_pin;
  std::vector<std::string> ignore;
  bool strict = false;
  std::string junit;
  double call_seconds = kDefaultCallSeconds;
  double run_seconds = kDefaultRunSeconds;
};

// Parses the arguments (without the program name). False with a one-line reason
// in `error`, or with `help` set for -h/--help.
bool ParseArguments(const std::vector<std::string>& args, TReplayOptions& options,
                    std::string& error, bool& help);

std::string UsageText();

// The request headers a replay sends, from the recorded ones: all but those the
// HTTP client sets itself from the request or the connection (Host,
// Content-Length, Connection, Keep-Alive, Proxy-Connection, Transfer-Encoding,
// TE, Trailer, Upgrade, Expect) and Accept-Encoding (the runner does not unpack
// compressed answers, and the recorded answer is the unpacked one). False with
// the reason when the recorded headers cannot be sent as they were (a name given
// twice, an empty value the runner leaves out, a value the JSON reader rewrote
// as a date).
bool HeadersToSend(const std::vector<THarHeader>& recorded, Json& headers, std::string& problem);

// The body to send: the recorded text read as JSON, written back exactly as it
// was recorded (false with the reason when it cannot be: the runner writes JSON
// the configurator's way, compact and pure ASCII).
bool BodyToSend(const std::string& text, Json& body, std::string& problem);

// The whole program: the call lines and the closing line go to `out`, refusals
// to `err`; returns the exit status. `exchange` replaces the HTTP runner in tests.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const TExchange& exchange = {});

}  // namespace fiscora::replay
