// The journal as HAR 1.2: against a fixture, against the format's required
// members and types, the PIN mask, the timings and the start's time stamp.

#include "journal/har_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "model/json_text.h"
#include "support/scoped_time_zone.h"

namespace fiscora {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// Makes a system_clock time point from milliseconds since the Unix epoch; negative values give
// moments before the epoch.
system_clock::time_point At(int64_t unix_ms) {
  return system_clock::time_point(milliseconds(unix_ms));
}

// Three calls as the journal keeps them: an https check, a sale refused with a
// cut answer, and a report that found no service.
TJournalEntries SampleEntries() {
  // The entries come back as ping, sale, report, while the sale has sequence 1 and the earliest
  // start, so the writer's oldest-first order is really exercised.
  TCallRecord ping;
  ping.sequence = 2;
  ping.started = At(1714554185123);  // 2024-05-01 09:03:05.123 UTC
  ping.path = "/Ping";
  ping.sent = true;
  ping.url = "https://127.0.0.1:8443/Ping";
  ping.request_headers = {{"Host", "127.0.0.1:8443"},
                          {"Content-Type", "application/json"},
                          {"Accept", "application/json"},
                          {"Authorization", "Bearer kwyr"},
                          {"Content-Length", "14"}};
  ping.request_head_size = 152;
  ping.request_body = KeepBody(R"({"pin":"1234"})");
  ping.status = 200;
  ping.status_text = "OK";
  ping.response_http_version = "HTTP/1.1";
  ping.response_headers = {{"Content-Type", "application/json"}, {"Content-Length", "42"}};
  ping.response_head_size = 76;
  ping.response_body = KeepBody(R"({"response_code":0,"response_data":"pong"})");
  ping.response_code = 0;
  // These marks are the https case of the timings test below: 0.1 ms lookup, 2.2 connect with 2.0
  // of it TLS, 0.2 send, 8 wait and 0.5 receive, 11 ms in all.
  ping.times = {true, 100, 300, 2300, 2500, 10500, 11000};

  TCallRecord sale;
  sale.sequence = 1;
  sale.started = At(1714554180000);
  sale.path = "/TradeOperation";
  sale.sent = true;
  sale.url = "http://127.0.0.1:8080/TradeOperation";
  sale.request_headers = {{"Host", "127.0.0.1:8080"},
                          {"Content-Type", "application/json"},
                          {"Accept", "application/json"},
                          {"Authorization", "Bearer kwyr"},
                          {"Content-Length", "82"}};
  sale.request_head_size = 160;
  sale.request_body = KeepBody(
      R"({"kkm_ofd_id":"100101","pin":"1111","name":"\u041c\u043e\u043b\u043e\u043a\u043e"})");
  sale.status = 200;
  sale.status_text = "OK";
  sale.response_http_version = "HTTP/1.1";
  sale.response_headers = {{"Content-Type", "application/json; charset=utf-8"}};
  sale.response_head_size = 64;
  // Text and size are set by hand: the kept text stops inside a string while size claims 2000000
  // bytes, so the entry counts as cut without building a large body.
  sale.response_body.text = R"({"response_code":58,"response_data":"Недостаточно наличных)";
  sale.response_body.size = 2000000;
  sale.response_code = 58;
  sale.times = {true, 50, 150, 0, 400, 3400, 9400};

  TCallRecord report;
  report.sequence = 3;
  report.started = At(1714554190500);
  // The report was never sent and has no status or answer; it keeps a transport error and only the
  // lookup mark and the total.
  report.path = "/ZXReport";
  report.url = "http://127.0.0.1:9/ZXReport";
  report.request_headers = {{"Content-Type", "application/json"},
                            {"Accept", "application/json"},
                            {"Authorization", "Bearer kwyr"}};
  report.request_body = KeepBody(R"({"kkm_ofd_id":"100101","pin":"1111","report_type":1})");
  report.transport_error =
      "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server";
  report.times = {true, 40, 0, 0, 0, 0, 250};

  return {std::make_shared<const TCallRecord>(ping), std::make_shared<const TCallRecord>(sale),
          std::make_shared<const TCallRecord>(report)};
}

std::string Fixture(const char* name) {
  // Read in binary so the comparison with the written HAR is byte for byte. A missing file gives
  // an empty text, and the comparison then fails.
  std::ifstream in(std::string(FISCORA_JOURNAL_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- HAR 1.2: the members each object must have, of their types -----------------

class THarCheck {
 public:
  // Problems are collected as text instead of failing at once, so a test can compare the exact
  // list that a broken document produces.
  std::vector<std::string> problems;

  void Log(const Json& har) {
    // Checks the top level and the creator, then each entry; it stops early only when entries is
    // not an array.
    Object(har, "", {"log"});
    const Json& log = M(har, "log");
    Object(log, "log", {"version", "creator", "entries"});
    String(log, "log", "version");
    Object(M(log, "creator"), "log.creator", {"name", "version"});
    String(M(log, "creator"), "log.creator", "name");
    String(M(log, "creator"), "log.creator", "version");
    if (!M(log, "entries").is_array()) return Problem("log.entries is not an array");
    for (size_t i = 0; i < M(log, "entries").size(); ++i)
      Entry(M(log, "entries")[i], "log.entries[" + std::to_string(i) + "]");
  }

 private:
  // A member, or null when there is none.
  static const Json& M(const Json& v, const char* name) {
    // A static null is returned for a missing member or for a value that is not an object, so
    // nested M calls never throw and the later checks report null as the wrong type.
    static const Json none;
    return v.is_object() && v.contains(name) ? v[name] : none;
  }
  void Problem(std::string text) { problems.push_back(std::move(text)); }

  // Holds the required members; has no others but those given or custom ("_...").
  void Object(const Json& v, const std::string& at, std::vector<std::string> required,
              std::vector<std::string> optional = {}) {
    if (!v.is_object()) return Problem(at + " is not an object");
    for (const auto& name : required)
      if (!v.contains(name)) Problem(at + " lacks \"" + name + "\"");
    for (const auto& item : v.items()) {
      // A member is known if either list names it; otherwise its name must start with an
      // underscore, HAR's mark for custom members.
      const bool known = std::count(required.begin(), required.end(), item.key()) +
                             std::count(optional.begin(), optional.end(), item.key()) >
                         0;
      if (!known && item.key().rfind('_', 0) != 0)
        Problem(at + " has a member HAR does not know: \"" + item.key() + "\"");
    }
  }
  void String(const Json& v, const std::string& at, const char* name) {
    // Only a present member is type-checked. A missing required member is already reported by
    // Object, and an optional one may be absent.
    if (v.contains(name) && !v[name].is_string()) Problem(at + "." + name + " is not a string");
  }
  void Integer(const Json& v, const std::string& at, const char* name) {
    if (v.contains(name) && !v[name].is_number_integer())
      Problem(at + "." + name + " is not an integer");
  }
  void NameValues(const Json& v, const std::string& at) {
    if (!v.is_array()) return Problem(at + " is not an array");
    for (const Json& pair : v) {
      // Each pair needs a name and a value and may carry only a comment besides.
      Object(pair, at + "[]", {"name", "value"}, {"comment"});
      String(pair, at + "[]", "name");
      String(pair, at + "[]", "value");
    }
  }
  void Entry(const Json& e, const std::string& at) {
    Object(e, at, {"startedDateTime", "time", "request", "response", "cache", "timings"},
           {"pageref", "serverIPAddress", "connection", "comment"});
    String(e, at, "startedDateTime");
    // Exactly three fractional digits are required, and the zone is Z or a signed hours:minutes
    // offset, so a time without a zone fails.
    static const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))");
    if (!M(e, "startedDateTime").is_string() ||
        !std::regex_match(M(e, "startedDateTime").get<std::string>(), iso))
      Problem(at + ".startedDateTime is not ISO 8601 with milliseconds and a zone");
    // A missing or non-numeric time is reported the same way as a negative one.
    if (!M(e, "time").is_number() || M(e, "time").get<double>() < 0)
      Problem(at + ".time is no duration");

    const Json& q = M(e, "request");
    const std::string rq = at + ".request";
    Object(q, rq,
           {"method", "url", "httpVersion", "cookies", "headers", "queryString", "headersSize",
            "bodySize"},
           {"postData", "comment"});
    for (const char* s : {"method", "url", "httpVersion"}) String(q, rq, s);
    if (!M(q, "cookies").is_array()) Problem(rq + ".cookies is not an array");
    NameValues(M(q, "headers"), rq + ".headers");
    NameValues(M(q, "queryString"), rq + ".queryString");
    Integer(q, rq, "headersSize");
    Integer(q, rq, "bodySize");
    // postData is optional in HAR, so it is checked only when present, while content below is
    // required.
    if (q.is_object() && q.contains("postData")) {
      Object(M(q, "postData"), rq + ".postData", {"mimeType"}, {"params", "text", "comment"});
      String(M(q, "postData"), rq + ".postData", "mimeType");
      String(M(q, "postData"), rq + ".postData", "text");
    }

    const Json& a = M(e, "response");
    const std::string rs = at + ".response";
    Object(a, rs,
           {"status", "statusText", "httpVersion", "cookies", "headers", "content", "redirectURL",
            "headersSize", "bodySize"},
           {"comment"});
    Integer(a, rs, "status");
    for (const char* s : {"statusText", "httpVersion", "redirectURL"}) String(a, rs, s);
    if (!M(a, "cookies").is_array()) Problem(rs + ".cookies is not an array");
    NameValues(M(a, "headers"), rs + ".headers");
    Integer(a, rs, "headersSize");
    Integer(a, rs, "bodySize");
    Object(M(a, "content"), rs + ".content", {"size", "mimeType"},
           {"compression", "text", "encoding", "comment"});
    Integer(M(a, "content"), rs + ".content", "size");
    String(M(a, "content"), rs + ".content", "mimeType");
    String(M(a, "content"), rs + ".content", "text");

    // cache must be an object, but its members are not checked.
    if (!M(e, "cache").is_object()) Problem(at + ".cache is not an object");
    const Json& t = M(e, "timings");
    Object(t, at + ".timings", {"send", "wait", "receive"},
           {"blocked", "dns", "connect", "ssl", "comment"});
    // Traced on the https entry: 0.1 + 2.2 + 0.2 + 8 + 0.5 = 11, which equals time. ssl's 2.0 is
    // skipped because connect already holds it, and -1 values add nothing.
    double sum = 0;
    for (const auto& item : t.items()) {
      if (item.key() == "comment") continue;
      if (!item.value().is_number()) {
        Problem(at + ".timings." + item.key() + " is not a number");
        continue;
      }
      const double value = item.value().get<double>();
      const bool required = item.key() == "send" || item.key() == "wait" || item.key() == "receive";
      // Required phases must be 0 or more. Optional ones may also be exactly -1, HAR's value for a
      // phase that does not apply, but no other negative number.
      if (value < (required ? 0 : -1) || (value < 0 && value != -1))
        Problem(at + ".timings." + item.key() + " is out of range");
      if (value > 0 && item.key() != "ssl") sum += value;  // ssl is part of connect
    }
    // The comparison allows a difference of 0.001, so fractions that do not add up exactly in
    // binary still pass.
    if (M(e, "time").is_number() && std::abs(sum - M(e, "time").get<double>()) > 0.001)
      Problem(at + ".time is not the sum of its timings");
  }
};

TEST(Har, MatchesTheFixtureAndHasEveryMemberHarRequires) {
  // Fixes the local zone so that startedDateTime in the output, and so the fixture, does not
  // depend on the machine's zone; ALMT-5 is five hours east of UTC.
  test::ScopedTimeZone almaty("ALMT-5");
  // The first option, false, masks PINs; the masking test shows this by setting it to true.
  const std::string har = WriteHar(SampleEntries(), {false, "0.1"});
  EXPECT_EQ(har, Fixture("journal.har"));

  const Json parsed = json::parse(har);
  THarCheck check;
  check.Log(parsed);
  EXPECT_TRUE(check.problems.empty()) << ::testing::PrintToString(check.problems);
  // The check sees a member missing, a wrong type and a timing out of range.
  Json broken = parsed;
  // Entry 1 is the ping after sorting. Erasing cookies gives two problems, since the missing
  // member is then also read as null, which is not an array.
  broken["log"]["entries"][1]["request"].erase("cookies");
  broken["log"]["entries"][1]["response"]["status"] = "200";
  // With wait at -1 the sum loses its 8 ms and becomes 3, so time 11 no longer matches either.
  broken["log"]["entries"][1]["timings"]["wait"] = -1;
  THarCheck broken_check;
  broken_check.Log(broken);
  EXPECT_EQ(broken_check.problems,
            (std::vector<std::string>{"log.entries[1].request lacks \"cookies\"",
                                      "log.entries[1].request.cookies is not an array",
                                      "log.entries[1].response.status is not an integer",
                                      "log.entries[1].timings.wait is out of range",
                                      "log.entries[1].time is not the sum of its timings"}));

  // Pure ASCII; the oldest call first, whatever order the entries came in.
  EXPECT_EQ(har.find_first_of(std::string("\x80\xff", 2)), std::string::npos);
  const Json& entries = parsed["log"]["entries"];
  ASSERT_EQ(entries.size(), 3u);
  // The sale has the earliest start, so it comes first, though it was second in the input.
  EXPECT_EQ(entries[0]["request"]["url"], "http://127.0.0.1:8080/TradeOperation");
  // The ping's UTC start is shifted five hours into the fixed zone, and its milliseconds are kept.
  EXPECT_EQ(entries[1]["startedDateTime"], "2024-05-01T14:03:05.123+05:00");
  EXPECT_EQ(entries[0]["response"]["content"]["text"],
            R"({"response_code":58,"response_data":"Недостаточно наличных)");
  // The cut text is written as kept, and the whole size goes into the custom _truncated member.
  EXPECT_EQ(entries[0]["response"]["content"]["_truncated"], 2000000);
  EXPECT_EQ(entries[0]["_responseCode"], 58);
  // The unsent report shows status 0, no _responseCode because it has none, and its transport
  // error; _transportError is absent where there was no error.
  EXPECT_EQ(entries[2]["response"]["status"], 0);
  EXPECT_FALSE(entries[2].contains("_responseCode"));
  EXPECT_EQ(entries[2]["_transportError"],
            "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server");
  EXPECT_FALSE(entries[1].contains("_transportError"));
}

TEST(Har, PinsAreMaskedUnlessKept) {
  const TJournalEntries entries = SampleEntries();
  // Both outputs come from the same entries and differ only in the option that keeps PINs.
  const Json masked = json::parse(WriteHar(entries, {false, "0.1"}));
  const Json kept = json::parse(WriteHar(entries, {true, "0.1"}));
  EXPECT_EQ(masked["log"]["entries"][1]["request"]["postData"]["text"], R"({"pin":"****"})");
  EXPECT_EQ(kept["log"]["entries"][1]["request"]["postData"]["text"], R"({"pin":"1234"})");
  // Nothing else changes: the Authorization header, the answers, the sizes sent.
  Json unmasked = masked;
  // Copying the kept postData texts into the masked document must make the two equal, which proves
  // the mask touched nothing outside those texts.
  for (size_t i = 0; i < 3; ++i)
    unmasked["log"]["entries"][i]["request"]["postData"]["text"] =
        kept["log"]["entries"][i]["request"]["postData"]["text"];
  EXPECT_EQ(unmasked, kept);

  // An answer's PINs (a cashier list) are masked the same way.
  auto listed = std::make_shared<TCallRecord>(*entries[0]);
  listed->response_body =
      KeepBody(R"({"response_code":0,"response_data":[{"access_pin":"1111"}]})");
  const Json answer = json::parse(WriteHar({listed}, {false, "0.1"}));
  EXPECT_EQ(answer["log"]["entries"][0]["response"]["content"]["text"],
            R"({"response_code":0,"response_data":[{"access_pin":"****"}]})");
}

TEST(Har, TheMaskReplacesOnlyThePinsValueByteForByte) {
  struct Case {
    std::string body;
    std::string masked;
  };
  // The key names pin and access_pin are matched without regard to case, at any depth, and a
  // number becomes the text "****". An empty text, null, values that merely read pin, non-objects
  // and text that is not JSON are left as they are.
  const Case cases[] = {
      {R"({"pin":"1234"})", R"({"pin":"****"})"},
      {R"({"kkm_ofd_id":"100101","pin":"98765","sum":1.50})",
       R"({"kkm_ofd_id":"100101","pin":"****","sum":1.50})"},
      // A cashier's "access_pin" and a "pin" at any depth, in objects inside lists too.
      {R"({"access_pin":"2222","op":{"pin":"5"},"pin":"1234"})",
       R"({"access_pin":"****","op":{"pin":"****"},"pin":"****"})"},
      {R"({"response_code":0,"response_data":[{"uid":"a","Access_PIN":"1111"},)"
       R"({"uid":"b","access_pin":2222,"roles":[{"x":[]}]}]})",
       R"({"response_code":0,"response_data":[{"uid":"a","Access_PIN":"****"},)"
       R"({"uid":"b","access_pin":"****","roles":[{"x":[]}]}]})"},
      // A key-like text in a list or as a value is no key.
      {R"({"a":["pin","access_pin"],"b":"pin","c":{"d":"access_pin"}})",
       R"({"a":["pin","access_pin"],"b":"pin","c":{"d":"access_pin"}})"},
      {R"({"op":{"access_pin":"22)", R"({"op":{"access_pin":"****")"},
      // An empty or absent PIN (the cashier of a sale) stays as sent.
      {R"({"operator":{"code":0,"access_pin":""},"pin":null,"x":{"pin":"1"}})",
       R"({"operator":{"code":0,"access_pin":""},"pin":null,"x":{"pin":"****"}})"},
      // A "pin" inside a text, escapes and spaces are not touched.
      {R"({ "name" : "\"pin\":\"1\"" , "PIN" : 1234 , "x":"\u0410"})",
       R"({ "name" : "\"pin\":\"1\"" , "PIN" : "****" , "x":"\u0410"})"},
      {R"({"p\u0069n":"77","t":[1,{"a":"]"}]})", R"({"p\u0069n":"****","t":[1,{"a":"]"}]})"},
      {R"({"pin":"12)", R"({"pin":"****")"},  // cut in the middle of the value
      {R"({"a":"b","pin)", R"({"a":"b","pin)"},
      {"", ""},
      {"[\"pin\",\"1\"]", "[\"pin\",\"1\"]"},
      {"not json", "not json"},
  };
  // A value cut off is masked and gets its closing quote, while a body cut inside a key stays
  // unchanged.
  for (const Case& c : cases) EXPECT_EQ(MaskPin(c.body), c.masked) << c.body;
}

TEST(Har, TimingsAddUpAndTheUnreachedPhaseTakesTheRest) {
  struct Case {
    const char* label;
    TExchangeTimes times;
    THarTimings expected;
  };
  // Marks count from the start and are divided by 1000; each phase is the gap between two marks.
  // Traced for https: lookup 100, connect 2300 − 100 = 2200 (holding TLS 2300 − 300 = 2000), send
  // 2500 − 2300 = 200, wait 8000 and receive 500, giving 0.1, 2.2, 2.0, 0.2, 8 and 0.5, with a
  // total of 11.
  const Case cases[] = {
      {"https", {true, 100, 300, 2300, 2500, 10500, 11000}, {-1, 0.1, 2.2, 2.0, 0.2, 8, 0.5, 11}},
      {"http, no name to resolve",
       {true, 0, 150, 0, 400, 3400, 9400},
       {-1, 0, 0.15, -1, 0.25, 3, 6, 9.4}},
      {"refused connection", {true, 40, 0, 0, 0, 0, 250}, {-1, 0.04, 0.21, -1, 0, 0, 0, 0.25}},
      {"no answer in time",
       {true, 40, 90, 0, 100, 0, 20000000},
       {-1, 0.04, 0.05, -1, 0.01, 19999.9, 0, 20000}},
      {"not measured", {false, 0, 0, 0, 0, 0, 1500}, {-1, -1, -1, -1, 0, 1.5, 0, 1.5}},
  };
  // Without TLS the TLS mark is 0, so ssl is -1 and connect ends at its own mark. When the
  // connection fails, connect takes the rest, 250 − 40 = 210. When no answer comes, wait takes it,
  // 20000000 − 100 = 19999900. An unmeasured call puts the whole total in wait.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const THarTimings t = HarTimings(c.times);
    EXPECT_DOUBLE_EQ(t.blocked, c.expected.blocked);
    EXPECT_DOUBLE_EQ(t.dns, c.expected.dns);
    EXPECT_DOUBLE_EQ(t.connect, c.expected.connect);
    EXPECT_DOUBLE_EQ(t.ssl, c.expected.ssl);
    EXPECT_DOUBLE_EQ(t.send, c.expected.send);
    // wait comes from subtraction and division, so 19999.9 is compared with a tolerance instead of
    // exactly.
    EXPECT_NEAR(t.wait, c.expected.wait, 1e-9);
    EXPECT_DOUBLE_EQ(t.receive, c.expected.receive);
    EXPECT_DOUBLE_EQ(t.total, c.expected.total);
  }
}

TEST(Har, StartsAreLocalTimeWithTheZonesOffset) {
  // The zones follow POSIX TZ rules, where the sign is inverted: ALMT-5 gives +05:00 and NST3:30
  // gives -03:30, half-hour offsets included.
  const system_clock::time_point moment = At(1714554185123);
  struct Case {
    const char* zone;
    const char* text;
  };
  for (const Case& c : {Case{"UTC0", "2024-05-01T09:03:05.123+00:00"},
                        Case{"ALMT-5", "2024-05-01T14:03:05.123+05:00"},
                        Case{"NST3:30", "2024-05-01T05:33:05.123-03:30"}}) {
    test::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(IsoDateTime(moment), c.text) << c.zone;
  }
  test::ScopedTimeZone utc("UTC0");
  // One millisecond before the epoch shows .999 of the previous second, so the fraction is taken
  // by flooring, not by truncating toward zero.
  EXPECT_EQ(IsoDateTime(At(-1)), "1969-12-31T23:59:59.999+00:00");
}

}  // namespace
}  // namespace fiscora
