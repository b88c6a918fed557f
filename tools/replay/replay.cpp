/*
 * Runs a replay. Run parses the arguments, builds the compare rules with each --ignore, reads the
 * session, and refuses to start when a masked PIN has no option to fill it. It then passes each
 * entry in session order to ReplayCall. ReplayCall checks that the call can be sent byte for byte,
 * fills masked PINs, lets TFlowTracker swap in values that earlier live answers handed out, sends
 * through the given exchange or ExecuteHTTPRequest, and compares the answer with CompareCall.
 * TRunState carries the rules, the flow tracker, the renamed identifiers and the deadline from one
 * call to the next, so the calls must be replayed in order.
 */
#include "replay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <utility>

#include "api/service.h"
#include "common/file_io.h"
#include "flows.h"
#include "model/date_time.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/utf8.h"

namespace fiscora::replay {

namespace {

using Clock = std::chrono::steady_clock;

// Longest time-outs accepted on the command line.
constexpr double kMaxCallSeconds = 24 * 60 * 60;
// These limits are 24 hours per call and 7 days per run, both in seconds.
constexpr double kMaxRunSeconds = 7 * 24 * 60 * 60;

// Turns CR and LF into spaces, so each printed result stays on one line.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// %g prints the shortest form: 30 gives "30", 0.5 gives "0.5" and 604800 gives "604800".
std::string SecondsText(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", seconds);
  return buf;
}

// strtod must consume the whole text, so "10s" is refused because `end` stops at 's'. Values that
// are not finite, not above 0, or above `max` are also refused; "1.5" is accepted.
bool ReadSeconds(const std::string& name, const std::string& text, double max, double& out,
                 std::string& error) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value) || value <= 0 ||
      value > max) {
    error = name + " takes a number of seconds above 0 and up to " + SecondsText(max) + ", not \"" +
            text + "\"";
    return false;
  }
  out = value;
  return true;
}

bool ValidBase(const std::string& base) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::string s(scheme);
    if (base.compare(0, s.size(), s) == 0) {
      const std::string rest = base.substr(s.size());
      return !rest.empty() && rest.front() != '/' && rest.find_first_of("?# ") == std::string::npos;
    }
  }
  return false;
}

// The body's own "pin" member (names matched ignoring ASCII case), or null.
Json* PinMember(Json& body) {
  if (!body.is_object()) return nullptr;
  for (auto& [key, value] : body.items()) {
    if (json::KeyEquals(key, "pin")) return &value;
  }
  return nullptr;
}

// Only the exact mask text counts, so a real PIN or a value that is not text is left alone.
bool IsMasked(const Json* pin) {
  return pin != nullptr && pin->is_string() && pin->get_ref<const std::string&>() == kPinMask;
}

// Every masked PIN of the body but its own top-level "pin": a cashier's
// "access_pin" (filled with --operator-pin) and a "pin" inside (filled like the
// body's own), at any depth.
void NestedMaskedPins(Json& value, bool top, std::vector<Json*>& access_pins,
                      std::vector<Json*>& pins) {
  if (value.is_array()) {
    for (Json& element : value) NestedMaskedPins(element, false, access_pins, pins);
    return;
  }
  if (!value.is_object()) return;
  for (auto& [key, member] : value.items()) {
    if (IsMasked(&member)) {
      if (json::KeyEquals(key, "access_pin")) access_pins.push_back(&member);
      if (!top && json::KeyEquals(key, "pin")) pins.push_back(&member);
      continue;
    }
    NestedMaskedPins(member, false, access_pins, pins);
  }
}

// The endpoint a recorded call went to, by the path of its URL (query left out).
const TServiceEndpoint* EndpointOf(const THarEntry& entry) {
  return FindEndpoint(std::string_view(entry.path).substr(0, entry.path.find('?')));
}

// Before anything is sent: every masked PIN must have its option. The reason for
// the first one that does not, or nothing.
std::optional<std::string> MissingPin(const THarSession& session, const TReplayOptions& options) {
  for (const THarEntry& entry : session.entries) {
    if (entry.body.find(kPinMask) == std::string::npos) continue;
    Json body;
    try {
      body = json::parse(entry.body, json::DateTexts::Keep);
    } catch (const std::exception&) {
      continue;  // reported with the call
    }
    std::vector<Json*> access_pins, nested_pins;
    NestedMaskedPins(body, true, access_pins, nested_pins);
    const std::string call = "call " + std::to_string(entry.number) + " (" + entry.path + ")";
    if (!access_pins.empty() && !options.operator_pin) {
      return call + " has a masked cashier's PIN (access_pin): give it with --operator-pin PIN";
    }
    if (!IsMasked(PinMember(body)) && nested_pins.empty()) continue;
    const TServiceEndpoint* endpoint = EndpointOf(entry);
    if (endpoint == nullptr) {
      return call +
             " has a masked PIN and is none of the service's calls, so neither --pin nor "
             "--admin-pin applies to it";
    }
    if (endpoint->pin == TPinSource::Operator && !options.pin) {
      return call + " has a masked PIN: give the cashier's PIN with --pin PIN";
    }
    if (endpoint->pin == TPinSource::Administrator && !options.admin_pin) {
      return call + " has a masked PIN: give the administrator PIN with --admin-pin PIN";
    }
  }
  return std::nullopt;
}

// An answer's body as JSON, or nothing when it is not JSON (an empty body is {}).
std::optional<Json> AnswerJson(const std::string& text) {
  try {
    return json::parse(text, json::DateTexts::Keep);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Gives a copy of the top-level "response_code" of an object answer. It gives nothing for a
// non-object answer, an answer that is not JSON, or an answer without that member.
std::optional<Json> ResponseCode(const std::optional<Json>& answer) {
  if (!answer || !answer->is_object()) return std::nullopt;
  const Json* code = json::FindKey(*answer, "response_code");
  return code != nullptr ? std::optional<Json>(*code) : std::nullopt;
}

// What the live answer said besides its status, for the status line.
std::string LiveReason(const TCustomHTTPResponse& live, const std::optional<Json>& answer) {
  if (live.status_code == 0) return " (" + live.status_text + ")";
  if (answer && answer->is_object()) {
    const Json* data = json::FindKey(*answer, "response_data");
    if (data != nullptr && data->is_string()) return " (" + ShowValue(*data) + ")";
  }
  return live.status_text.empty() ? "" : " (" + live.status_text + ")";
}

// Sanitized first, then shown as a JSON string, so raw bytes are printed quoted and escaped.
std::string ShowText(const std::string& text) {
  return ShowValue(Json(SanitizeUtf8(text)));
}

// How the live answer differs from the recorded one, or nothing when it matches.
std::optional<std::string> CompareCall(const THarEntry& entry, const TCustomHTTPResponse& live,
                                       const TCompareRules& rules, TRenamedIdentifiers& renamed,
                                       const TSentByClient& sent_by_client) {
  const std::optional<Json> recorded_json = AnswerJson(entry.answer);
  const std::optional<Json> live_json =
      live.status_code == 0 ? std::nullopt : AnswerJson(live.response_body);
  if (entry.status != live.status_code) {
    return "status: recorded " + std::to_string(entry.status) + ", now " +
           std::to_string(live.status_code) + LiveReason(live, live_json);
  }
  if (live.status_code == 0) return std::nullopt;  // failed in transport both times
  if (entry.answer_truncated) {
    return "the recorded answer was cut (it had " + std::to_string(*entry.answer_truncated) +
           " bytes), so it cannot be compared";
  }
  std::optional<Json> recorded_code = ResponseCode(recorded_json);
  // When the recorded body has no response_code, the entry's "_responseCode" stands in. The code
  // is compared only when the live answer is JSON.
  if (!recorded_code && entry.response_code) recorded_code = Json(*entry.response_code);
  const std::optional<Json> live_code = ResponseCode(live_json);
  if (recorded_code && live_json && (!live_code || *live_code != *recorded_code)) {
    return "response_code: recorded " + ShowValue(*recorded_code) + ", now " +
           (live_code ? ShowValue(*live_code) : std::string("(missing)")) +
           LiveReason(live, live_json);
  }
  if (recorded_json && live_json) {
    if (auto d = CompareJson(*recorded_json, *live_json, rules, renamed, sent_by_client)) {
      return d->Text();
    }
    return std::nullopt;
  }
  // When neither answer is JSON, the texts are compared byte for byte.
  if (!recorded_json && !live_json) {
    if (entry.answer == live.response_body) return std::nullopt;
    return "(answer): recorded " + ShowText(entry.answer) + ", now " + ShowText(live.response_body);
  }
  return "(answer): recorded " +
         (recorded_json ? ShowValue(*recorded_json) : "not JSON " + ShowText(entry.answer)) +
         ", now " +
         (live_json ? ShowValue(*live_json) : "not JSON " + ShowText(live.response_body));
}

// options and exchange are references to Run's locals, so this state must not outlive Run. flows
// and renamed build up over the whole run.
struct TRunState {
  const TReplayOptions& options;
  const TExchange& exchange;
  TCompareRules rules;
  TFlowTracker flows;
  TRenamedIdentifiers renamed;
  Clock::time_point deadline;
  bool out_of_time = false;
};

// Sends one recorded call and compares its answer. The result's detail is empty
// when it matched.
TCallResult ReplayCall(TRunState& run, const THarEntry& entry) {
  TCallResult result;
  result.number = entry.number;
  result.path = entry.path;
  const auto started = Clock::now();
  const std::optional<Json> recorded_answer = AnswerJson(entry.answer);
  std::optional<Json> live_answer;
  // Every return goes through finish, which also passes the recorded answer to Learn. It does so
  // even for a call that was not sent, with live null, so later calls see where values came from.
  // A recorded answer that was cut is never learned.
  auto finish = [&](std::string detail) {
    result.passed = detail.empty();
    result.detail = OneLine(std::move(detail));
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (recorded_answer && !entry.answer_truncated) {
      run.flows.Learn(entry.number, *recorded_answer, live_answer ? &*live_answer : nullptr);
    }
    return result;
  };

  if (entry.method != "POST") {
    return finish("not sent: only POST calls are replayed, this one is " + entry.method);
  }
  if (entry.body_truncated) {
    return finish("not sent: the recorded request body was cut (the call sent " +
                  std::to_string(*entry.body_truncated) +
                  " bytes), so it cannot be sent byte for byte");
  }
  if (!entry.has_body) return finish("not sent: the recorded request has no body text");
  Json body;
  std::string problem;
  if (!BodyToSend(entry.body, body, problem)) return finish("not sent: " + problem);
  {
    std::vector<Json*> access_pins, pins;
    NestedMaskedPins(body, true, access_pins, pins);
    // The body's own masked "pin" joins the nested ones, and they all take the PIN of the
    // endpoint's source.
    if (Json* pin = PinMember(body); IsMasked(pin)) pins.push_back(pin);
    // The operator PIN is dereferenced without a check because MissingPin refused the run if any
    // access_pin lacked it.
    for (Json* access_pin : access_pins) *access_pin = *run.options.operator_pin;
    if (!pins.empty()) {
      const TServiceEndpoint* endpoint = EndpointOf(entry);  // checked before the run
      const std::string& value =
          endpoint->pin == TPinSource::Operator ? *run.options.pin : *run.options.admin_pin;
      for (Json* pin : pins) *pin = value;
    }
  }
  // Apply runs after the PINs are filled. Each replacement becomes a line "path: recorded -> live
  // (from call N)".
  for (const TFlow& flow : run.flows.Apply(entry.number, body)) {
    result.flows.push_back(OneLine(flow.path + ": " + ShowValue(flow.recorded) + " -> " +
                                   ShowValue(flow.live) + " (from call " +
                                   std::to_string(flow.from_call) + ")"));
  }
  Json headers = Json::object();
  if (!HeadersToSend(entry.headers, headers, problem)) {
    // Nothing is sent, so no flows are reported for this call.
    result.flows.clear();
    return finish("not sent: " + problem);
  }

  // The run's time-out bounds the answer's wait; connecting keeps its own bound.
  const double remaining = std::chrono::duration<double>(run.deadline - Clock::now()).count();
  // The connect time is also capped by kConnectSeconds. With --timeout 30 and 5 s left in the run,
  // respond is 5.
  const double connect = std::min({kConnectSeconds, run.options.call_seconds, remaining});
  const double respond = std::min(run.options.call_seconds, remaining);
  Json descriptor = Json::object();
  descriptor["url"] = run.options.base + entry.path;
  descriptor["method"] = "POST";
  descriptor["headers"] = std::move(headers);
  descriptor["body"] = std::move(body);
  // The floor of 0.001 keeps a positive time-out after the deadline has passed and `remaining` is
  // negative.
  descriptor["ConnectionTimeout"] = std::max(connect, 0.001);
  descriptor["ResponseTimeout"] = std::max(respond, 0.001);
  TCustomHTTPResponse live;
  if (run.exchange) {
    run.exchange(descriptor, live);
  } else {
    ExecuteHTTPRequest(descriptor, live);
  }
  // A call cut short by the run's time-out (the runner counts in milliseconds
  // and may end a wait a little early).
  if (live.status_code == 0 && respond < run.options.call_seconds &&
      Clock::now() + std::chrono::milliseconds(100) >= run.deadline) {
    run.out_of_time = true;
    return finish("stopped: the run's time-out of " + SecondsText(run.options.run_seconds) +
                  " s ran out during this call");
  }
  // The live answer is parsed only when transport succeeded, and finish passes it to Learn.
  if (live.status_code != 0) live_answer = AnswerJson(live.response_body);
  // Limits the check to values the client sent in this call or earlier ones.
  const TSentByClient sent_by_client = [&run, &entry](const Json& value, std::string_view key) {
    return run.flows.SentByClient(value, key, entry.number);
  };
  return finish(CompareCall(entry, live, run.rules, run.renamed, sent_by_client).value_or(""));
}

// Only '/' separates the parts of the path.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string UsageText() {
  return "usage: fiscora-replay SESSION.har --base URL [--pin PIN] [--admin-pin PIN]"
         " [--operator-pin PIN]"
         " [--ignore KEY_OR_PATH]... [--strict] [--junit FILE] [--timeout SECONDS]"
         " [--total-timeout SECONDS]";
}

// Options are given as "--name=value" or "--name value", and --strict takes no value. Any argument
// that does not start with "--", "-x" included, is positional. A later copy of an option overrides
// an earlier one, while --ignore adds up. Help stops parsing at once and returns false. For
// example, "--timeout=2.5" sets call_seconds to 2.5.
bool ParseArguments(const std::vector<std::string>& args, TReplayOptions& options,
                    std::string& error, bool& help) {
  help = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (name == "-h" || name == "--help") {
      help = true;
      return false;
    }
    if (name == "--strict") {
      options.strict = true;
      continue;
    }
    if (name.size() < 2 || name.compare(0, 2, "--") != 0) {
      positional.push_back(name);
      continue;
    }
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    static const std::vector<std::string> kValued = {
        "--base",   "--pin",   "--admin-pin", "--operator-pin",
        "--ignore", "--junit", "--timeout",   "--total-timeout"};
    if (std::find(kValued.begin(), kValued.end(), name) == kValued.end()) {
      error = "unknown option " + name;
      return false;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (name == "--base") {
      options.base = *value;
    } else if (name == "--pin" || name == "--admin-pin" || name == "--operator-pin") {
      if (value->empty()) {
        error = name + " needs a PIN";
        return false;
      }
      (name == "--pin"         ? options.pin
       : name == "--admin-pin" ? options.admin_pin
                               : options.operator_pin) = *value;
    } else if (name == "--ignore") {
      options.ignore.push_back(*value);
    } else if (name == "--junit") {
      if (value->empty()) {
        error = "--junit needs a file name";
        return false;
      }
      options.junit = *value;
    } else if (name == "--timeout") {
      if (!ReadSeconds(name, *value, kMaxCallSeconds, options.call_seconds, error)) return false;
    } else if (!ReadSeconds(name, *value, kMaxRunSeconds, options.run_seconds, error)) {
      return false;
    }
  }
  if (positional.size() != 1) {
    error = positional.empty() ? "no session file given"
                               : "give one session file, not " + std::to_string(positional.size());
    return false;
  }
  options.har = positional.front();
  while (!options.base.empty() && options.base.back() == '/') options.base.pop_back();
  if (options.base.empty()) {
    error = "--base URL is needed (the cash core to replay against, e.g. http://127.0.0.1:8080)";
    return false;
  }
  if (!ValidBase(options.base)) {
    error = "--base must be an http:// or https:// address without a query, not \"" + options.base +
            "\"";
    return false;
  }
  return true;
}

// Drops pseudo-headers and the listed transport headers, ignoring case. It refuses duplicates,
// empty values and values that read as dates, and stops at the first problem with `headers` partly
// filled.
bool HeadersToSend(const std::vector<THarHeader>& recorded, Json& headers, std::string& problem) {
  static const std::vector<std::string_view> kDropped = {
      "Host", "Content-Length", "Connection", "Keep-Alive", "Proxy-Connection", "Transfer-Encoding",
      "TE",   "Trailer",        "Upgrade",    "Expect",     "Accept-Encoding"};
  headers = Json::object();
  for (const THarHeader& h : recorded) {
    if (h.name.empty() || h.name.front() == ':') continue;  // HTTP/2 pseudo-headers
    if (std::any_of(kDropped.begin(), kDropped.end(),
                    [&](std::string_view d) { return json::KeyEquals(d, h.name); })) {
      continue;
    }
    if (json::FindKey(headers, h.name) != nullptr) {
      problem = "the recorded request has the header " + h.name + " twice";
      return false;
    }
    if (h.value.empty()) {
      problem = "the recorded header " + h.name +
                " is empty, and the HTTP runner sends no empty "
                "header";
      return false;
    }
    if (IsDateText(h.value)) {
      problem = "the recorded header " + h.name + " holds a date or time (" + h.value +
                "), which reading the session may have rewritten";
      return false;
    }
    headers[h.name] = h.value;
  }
  return true;
}

// The body is accepted only when json::write gives back exactly the recorded text, so what is sent
// matches the recording. For example, recorded {"a": 1} against written {"a":1} differs from byte
// 5 on.
bool BodyToSend(const std::string& text, Json& body, std::string& problem) {
  try {
    body = json::parse(text, json::DateTexts::Keep);
  } catch (const std::exception& e) {
    problem = std::string("the recorded body is not JSON: ") + e.what();
    return false;
  }
  if (!body.is_object()) {
    problem = "the recorded body is not a JSON object";
    return false;
  }
  std::string written;
  try {
    written = json::write(body);
  } catch (const std::exception& e) {
    problem = std::string("the recorded body cannot be written again: ") + e.what();
    return false;
  }
  if (written != text) {
    size_t at = 0;
    while (at < written.size() && at < text.size() && written[at] == text[at]) ++at;
    problem =
        "the recorded body cannot be sent byte for byte: the HTTP runner writes JSON "
        "compact and pure ASCII, and would differ from byte " +
        std::to_string(at) + " on";
    return false;
  }
  return true;
}

// Help exits with kExitPassed. Bad arguments, a bad --ignore, an unreadable session, a missing PIN
// or an unwritable JUnit report give kExitUnusable. Otherwise the exit is kExitFailed when any
// call failed or the run timed out.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const TExchange& exchange) {
  TReplayOptions options;
  std::string error;
  bool help = false;
  if (!ParseArguments(args, options, error, help)) {
    if (help) {
      out << UsageText() << "\n";
      return kExitPassed;
    }
    err << "fiscora-replay: " << OneLine(error) << "\n" << UsageText() << "\n";
    return kExitUnusable;
  }
  TCompareRules rules = MakeCompareRules(options.strict);
  for (const std::string& ignore : options.ignore) {
    if (!AddIgnore(rules, ignore)) {
      err << "fiscora-replay: --ignore takes a key or a path such as response_data[*].cash_sum, "
             "not \""
          << OneLine(ignore) << "\"\n";
      return kExitUnusable;
    }
  }

  const THarReadResult har = ReadHarFile(options.har);
  if (!har.ok) {
    err << "fiscora-replay: " << OneLine(options.har + ": " + har.error) << "\n";
    return kExitUnusable;
  }
  if (const std::optional<std::string> missing = MissingPin(har.session, options)) {
    err << "fiscora-replay: " << OneLine(options.har + ": " + *missing) << "\n";
    return kExitUnusable;
  }

  const auto started = Clock::now();
  // The deadline is the start time plus run_seconds, converted to the clock's duration.
  TRunState run{options,
                exchange,
                std::move(rules),
                {},
                {},
                started + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(options.run_seconds))};
  std::vector<TCallResult> results;
  size_t failed = 0;
  for (const THarEntry& entry : har.session.entries) {
    TCallResult result;
    // Once time runs out, every remaining entry is reported as not sent and counted as failed, so
    // the totals cover all entries.
    if (run.out_of_time || Clock::now() >= run.deadline) {
      run.out_of_time = true;
      result.number = entry.number;
      result.path = entry.path;
      result.detail =
          "not sent: the run's time-out of " + SecondsText(options.run_seconds) + " s ran out";
    } else {
      result = ReplayCall(run, entry);
    }
    failed += result.passed ? 0 : 1;
    // std::endl flushes each line, so progress shows while a long run is still going.
    out << result.number << " " << OneLine(result.path)
        << (result.passed ? " ok" : ": " + result.detail) << std::endl;
    results.push_back(std::move(result));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  out << (results.size() - failed) << " passed, " << failed << " failed" << std::endl;
  if (run.out_of_time) {
    err << "fiscora-replay: the run stopped when its time-out of "
        << SecondsText(options.run_seconds) << " s (--total-timeout) ran out\n";
  }

  if (!options.junit.empty()) {
    const std::string xml = JUnitXml(BaseName(options.har), results, seconds);
    // The report is written after the totals are printed, and failing to write it overrides the
    // run's result.
    if (!WriteFileAtomically(options.junit, xml, {}, error)) {
      err << "fiscora-replay: cannot write the JUnit report " << OneLine(options.junit) << ": "
          << OneLine(error) << "\n";
      return kExitUnusable;
    }
  }
  return failed == 0 && !run.out_of_time ? kExitPassed : kExitFailed;
}

}  // namespace fiscora::replay
