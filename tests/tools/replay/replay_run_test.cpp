// The program's run: what it sends, what it prints, its exit statuses, its
// time-outs and its JUnit report.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/json_text.h"
#include "replay.h"
#include "support/loopback.h"
#include "support/test_folder.h"
#include "tools/replay/har_fixture.h"
#include "tools/replay/program.h"

namespace fiscora::replay {
namespace {

namespace fs = std::filesystem;
using test::HarEntry;
using test::HarText;

// An answer with a one-element list; one case changes its local_name "A" to make a mismatch.
const char* kOk = R"({"response_code":0,"response_data":[{"id":1,"local_name":"A"}]})";

class ReplayRun : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = fiscora::test::FreshTestFolder("fiscora_replay_run"); }
  void TearDown() override { fs::remove_all(folder_); }

  // Written in binary mode so the file holds exactly the bytes HarText produced.
  std::string Session(const std::vector<Json>& entries) {
    const fs::path file = folder_ / "session.har";
    std::ofstream(file, std::ios::binary) << HarText(entries);
    return file.string();
  }

  // Runs the program with a stand-in for the HTTP runner that answers each path
  // from `answers` (status 0 with a transport message for a path it lacks).
  int Run(std::vector<std::string> args,
          const std::map<std::string, TCustomHTTPResponse>& answers) {
    std::ostringstream out, err;
    calls_ = 0;
    const TExchange exchange = [&](Json& descriptor, TCustomHTTPResponse& response) {
      ++calls_;
      const std::string url = descriptor["url"];
      const auto found = answers.find(url.substr(url.find('/', 8)));
      if (found == answers.end()) {
        // Only the status text is set; the expected lines show such a call as status 0 with this
        // text in brackets.
        response.status_text = "Couldn't connect to server";
        return;
      }
      response = found->second;
    };
    // Passing `exchange` lets the run go through without any network.
    const int status = replay::Run(args, out, err, exchange);
    out_ = out.str();
    err_ = err.str();
    return status;
  }

  fs::path folder_;
  std::string out_;
  std::string err_;
  // Counts exchanges since the last Run, so a test can check how many calls were really sent.
  int calls_ = 0;
};

TEST_F(ReplayRun, ExitStatusesAndLines) {
  const std::string session =
      Session({HarEntry("/Ping", R"({"pin":"1234"})", 200, R"({"response_code":0})"),
               HarEntry("/GetKKMList", R"({"pin":"1234"})", 200, kOk)});
  // The base ends in a slash, yet the answers are found under "/Ping", so the path is joined to it
  // without a doubled slash.
  const std::vector<std::string> base = {session, "--base", "http://core.test:8080/"};
  const struct {
    const char* name;
    std::map<std::string, TCustomHTTPResponse> answers;
    int status;
    std::string out;
  } cases[] = {
      {"every call matches",
       {{"/Ping", {200, "OK", R"({"response_code":0})"}}, {"/GetKKMList", {200, "OK", kOk}}},
       0,
       "1 /Ping ok\n2 /GetKKMList ok\n2 passed, 0 failed\n"},
      {"a kept member differs",
       {{"/Ping", {200, "OK", R"({"response_code":0})"}},
        {"/GetKKMList",
         {200, "OK", R"({"response_code":0,"response_data":[{"id":1,"local_name":"B"}]})"}}},
       1,
       "1 /Ping ok\n2 /GetKKMList: response_data[0].local_name: recorded \"A\", now \"B\"\n"
       "1 passed, 1 failed\n"},
      {"another status and result code",
       {{"/Ping",
         {403, "Forbidden", R"({"response_code":5,"response_data":"invalid_access_code"})"}},
        {"/GetKKMList",
         {200, "OK", R"({"response_code":5,"response_data":"invalid_access_code"})"}}},
       1,
       "1 /Ping: status: recorded 200, now 403 (\"invalid_access_code\")\n"
       "2 /GetKKMList: response_code: recorded 0, now 5 (\"invalid_access_code\")\n"
       "0 passed, 2 failed\n"},
      {"the service cannot be reached",
       {},
       1,
       "1 /Ping: status: recorded 200, now 0 (Couldn't connect to server)\n"
       "2 /GetKKMList: status: recorded 200, now 0 (Couldn't connect to server)\n"
       "0 passed, 2 failed\n"},
      {"an answer that is no JSON any more",
       {{"/Ping", {200, "OK", "<html>"}}, {"/GetKKMList", {200, "OK", kOk}}},
       1,
       "1 /Ping: (answer): recorded {\"response_code\":0}, now not JSON \"<html>\"\n"
       "2 /GetKKMList ok\n1 passed, 1 failed\n"},
  };
  // Every case expects both calls to be sent even when the first fails. The status is 0 when all
  // match and 1 otherwise, and nothing is written to the error stream.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(base, c.answers), c.status);
    EXPECT_EQ(out_, c.out);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(calls_, 2);
  }
}

// Every case below is refused with kExitUnusable before any call goes out, and nothing is printed
// on the standard output.
TEST_F(ReplayRun, WhatCannotBeUsedEndsWithOneLineAndStatus2BeforeAnythingIsSent) {
  const std::string masked =
      Session({HarEntry("/Ping", R"({"pin":"****"})", 200, "{}"),
               HarEntry("/TradeOperation", R"({"kkm_ofd_id":100101,"pin":"****"})", 200, "{}")});
  const std::string odd_path = (folder_ / "odd.har").string();
  std::ofstream(odd_path) << HarText({HarEntry("/Custom", R"({"pin":"****"})", 200, "{}")});
  const std::string broken = (folder_ / "broken.har").string();
  std::ofstream(broken) << "{\"log\":{\"entries\":[";
  const std::string missing = (folder_ / "missing.har").string();
  const struct {
    std::vector<std::string> args;
    std::string err;  // its one line, without the program's name
  } cases[] = {
      {{masked, "--base", "http://x:1", "--admin-pin", "1234"},
       masked +
           ": call 2 (/TradeOperation) has a masked PIN: give the cashier's PIN with --pin PIN"},
      {{masked, "--base", "http://x:1", "--pin", "1111"},
       masked +
           ": call 1 (/Ping) has a masked PIN: give the administrator PIN with --admin-pin PIN"},
      {{odd_path, "--base", "http://x:1", "--pin", "1", "--admin-pin", "2"},
       odd_path + ": call 1 (/Custom) has a masked PIN and is none of the service's calls, so "
                  "neither --pin nor --admin-pin applies to it"},
      {{broken, "--base", "http://x:1"},
       broken + ": not a HAR file: Unexpected end of input. (Line: 1 Col: 20)"},
      {{missing, "--base", "http://x:1"}, missing + ": No such file or directory"},
      {{masked},
       "--base URL is needed (the cash core to replay against, e.g. http://127.0.0.1:8080)"},
      {{masked, "--base", "ftp://x"},
       "--base must be an http:// or https:// address without a query, not \"ftp://x\""},
      {{masked, "--base", "http://x:1", "--timeout", "0"},
       "--timeout takes a number of seconds above 0 and up to 86400, not \"0\""},
      {{masked, "--base", "http://x:1", "--ignore", "a..b"},
       "--ignore takes a key or a path such as response_data[*].cash_sum, not \"a..b\""},
      {{masked, "--base", "http://x:1", "--pin"}, "--pin needs a value"},
      {{masked, "--base", "http://x:1", "--colour"}, "unknown option --colour"},
      {{masked, masked, "--base", "http://x:1"}, "give one session file, not 2"},
  };
  // Only the first line of the error stream is compared, and each line starts with the program's
  // name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(Run(c.args, {}), kExitUnusable);
    EXPECT_EQ(calls_, 0);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_.substr(0, err_.find('\n') + 1), "fiscora-replay: " + c.err + "\n");
  }
  // --help is not an error: it exits with kExitPassed and prints the usage text to the standard
  // output.
  EXPECT_EQ(Run({"--help"}, {}), kExitPassed);
  EXPECT_EQ(out_, UsageText() + "\n");
}

TEST_F(ReplayRun, CallsThatCannotBeSentAsRecordedAreFailedAndNotSent) {
  // Each entry below breaks one rule for sending as recorded; only the last /Ping is fully
  // sendable.
  Json truncated = HarEntry("/SaveKKM", R"({"pin":"1234","id":0)", 200, "{}");
  truncated["request"]["postData"]["_truncated"] = 3145728;
  Json get = HarEntry("/GetKKMList", R"({"pin":"1234"})", 200, "{}");
  get["request"]["method"] = "GET";
  Json twice = HarEntry("/GetKKMList", R"({"pin":"1234"})", 200, "{}");
  // A second header that differs only in letter case counts as the same header twice, so header
  // names are compared without case.
  twice["request"]["headers"].push_back({{"name", "authorization"}, {"value", "Bearer other"}});
  Json cut_answer = HarEntry("/GetKKMList", R"({"pin":"1234"})", 200, "{\"response_");
  cut_answer["response"]["content"]["_truncated"] = 2097152;
  // The first /Ping body has a space after the colon. "{\"pin\":" takes bytes 0 to 6, so the
  // compact text the runner writes first differs at byte 7.
  const std::string session =
      Session({HarEntry("/Ping", R"({"pin": "1234"})", 200, "{}"), truncated, get, twice,
               cut_answer, HarEntry("/Ping", R"({"pin":"1234"})", 200, "{}")});
  EXPECT_EQ(Run({session, "--base", "http://x:1"},
                {{"/Ping", {200, "OK", "{}"}}, {"/GetKKMList", {200, "OK", "{}"}}}),
            kExitFailed);
  // The cut answer's call is still sent, but it fails because its recorded answer cannot be
  // compared.
  EXPECT_EQ(out_,
            "1 /Ping: not sent: the recorded body cannot be sent byte for byte: the HTTP runner "
            "writes JSON compact and pure ASCII, and would differ from byte 7 on\n"
            "2 /SaveKKM: not sent: the recorded request body was cut (the call sent 3145728 "
            "bytes), so it cannot be sent byte for byte\n"
            "3 /GetKKMList: not sent: only POST calls are replayed, this one is GET\n"
            "4 /GetKKMList: not sent: the recorded request has the header authorization twice\n"
            "5 /GetKKMList: the recorded answer was cut (it had 2097152 bytes), so it cannot be "
            "compared\n"
            "6 /Ping ok\n"
            "1 passed, 5 failed\n");
  EXPECT_EQ(calls_, 2);  // the cut answer's call and the last one
}

TEST_F(ReplayRun, ACashiersMaskedPinIsFilledFromItsOptionAndAMaskedAnswerMatchesAnything) {
  // Saving a cashier: the administrator's "pin" and the cashier's own "access_pin"
  // masked, in the request and in the answer that echoes the cashier.
  const std::string session = Session({HarEntry(
      "/SaveOperator",
      R"({"uid":"","name":"Asel","op":{"access_pin":"****"},"access_pin":"****","pin":"****"})",
      200, R"({"response_code":0,"response_data":{"uid":"u1","access_pin":"****"}})")});
  std::vector<std::string> sent;
  // Records each body as json::write gives it and answers with the real access_pin "3333"; the
  // recorded "****" in the answer must match it.
  const TExchange exchange = [&sent](Json& descriptor, TCustomHTTPResponse& response) {
    sent.push_back(json::write(descriptor["body"]));
    response.status_code = 200;
    response.status_text = "OK";
    response.response_body =
        R"({"response_code":0,"response_data":{"uid":"u1","access_pin":"3333"}})";
  };
  std::ostringstream out, err;
  // Without --operator-pin the run is refused with status 2, and the exchange is never reached.
  EXPECT_EQ(
      replay::Run({session, "--base", "http://x:1", "--admin-pin", "1234"}, out, err, exchange),
      kExitUnusable);
  EXPECT_EQ(err.str(), "fiscora-replay: " + session +
                           ": call 1 (/SaveOperator) has a masked cashier's PIN (access_pin): "
                           "give it with --operator-pin PIN\n");
  EXPECT_TRUE(sent.empty());

  std::ostringstream out2, err2;
  EXPECT_EQ(replay::Run(
                {session, "--base", "http://x:1", "--admin-pin", "1234", "--operator-pin", "3333"},
                out2, err2, exchange),
            kExitPassed)
      << out2.str() << err2.str();
  // Both access_pin members, nested and top-level, get the --operator-pin value; "pin" takes the
  // administrator PIN for /SaveOperator.
  EXPECT_EQ(sent, std::vector<std::string>{R"({"uid":"","name":"Asel","op":{"access_pin":"3333"},)"
                                           R"("access_pin":"3333","pin":"1234"})"});
  EXPECT_EQ(out2.str(), "1 /SaveOperator ok\n1 passed, 0 failed\n");
}

TEST_F(ReplayRun, TheRecordedBodyAndHeadersArriveByteForByteWithThePinFilledIn) {
  // A sale as the configurator writes it (letters above ASCII as \u escapes, a
  // position named like a time), its PIN masked, with headers the journal saw on
  // the wire and one of the user's.
  const std::string recorded =
      R"({"kkm_ofd_id":100101,"pin":"****","is_printable":true,"items":[{"type":1,)"
      R"("commodity":{"name":"\u0425\u043b\u0435\u0431 \"\u0411\u043e\u0440\u043e\u0434\u0438)"
      R"(\u043d\u0441\u043a\u0438\u0439\"","price":180.5,"quantity":2}},)"
      R"({"type":1,"commodity":{"name":"12:30:00","price":1,"quantity":1}}],)"
      R"("date_time":"1899-12-30T00:00:00.000"})";
  Json sale = HarEntry("/TradeOperation", recorded, 200, R"({"response_code":0})");
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"Accept-Encoding", "gzip, deflate"},
                                                        {"Connection", "keep-alive"},
                                                        {"X-Request-Source", "till 3"}}) {
    sale["request"]["headers"].push_back({{"name", name}, {"value", value}});
  }
  const std::string session = Session({sale});
  const std::string answer = R"({"response_code":0})";
  // A raw server sends this one fixed answer and keeps each request's bytes exactly as they
  // arrived.
  testing::TRawServer server(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
  std::ostringstream out, err;
  // No exchange is given here, so the call goes through the program's own HTTP runner.
  EXPECT_EQ(replay::Run({session, "--base", server.Url(""), "--pin", "1111"}, out, err),
            kExitPassed)
      << out.str() << err.str();

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& wire = requests[0];
  const size_t head_end = wire.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  std::string sent = recorded;
  // The recorded body has a single "****", so one replace gives the bytes that should arrive,
  // escapes and key order unchanged.
  sent.replace(sent.find("****"), 4, "1111");
  EXPECT_EQ(wire.substr(head_end + 4), sent);

  std::vector<std::string> lines;
  std::istringstream head(wire.substr(0, head_end));
  // Splits the head into lines, dropping the CR of each CRLF.
  for (std::string line; std::getline(head, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "POST /TradeOperation HTTP/1.1");
  const std::vector<std::string> headers(lines.begin() + 1, lines.end());
  auto count = [&](const std::string& line) {
    return std::count(headers.begin(), headers.end(), line);
  };
  // Host is rewritten to the test server's port, and the journal's port appears in no header.
  EXPECT_EQ(count("Host: 127.0.0.1:" + std::to_string(server.port)), 1);
  EXPECT_EQ(count("Content-Type: application/json"), 1);
  EXPECT_EQ(count("Accept: application/json"), 1);
  EXPECT_EQ(count("Authorization: Bearer kwyr"), 1);
  EXPECT_EQ(count("X-Request-Source: till 3"), 1);
  EXPECT_EQ(count("Content-Length: " + std::to_string(sent.size())), 1);
  // The recorded Accept-Encoding and Connection headers are dropped; the user's X-Request-Source
  // is kept.
  for (const std::string& h : headers) {
    EXPECT_EQ(h.find("Accept-Encoding"), std::string::npos) << h;
    EXPECT_EQ(h.find("keep-alive"), std::string::npos) << h;
    EXPECT_EQ(h.find("8080"), std::string::npos) << h;
  }
  // Six lines: Host, Content-Type, Accept, Authorization, X-Request-Source and Content-Length.
  EXPECT_EQ(headers.size(), 6u) << wire;
}

// A service that answers only after it is released (or after five seconds).
class TSlowService {
 public:
  TSlowService() {
    // Polls released_ every 10 ms for up to 500 turns, so a request waits at most about 5 s.
    loopback_.server.Post("/ZXReport", [this](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < 500 && !released_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content(R"({"response_code":0})", "application/json");
    });
    started_ = loopback_.Start();
  }
  // Releasing first lets waiting handlers return. loopback_ is declared after released_ and so is
  // destroyed before it, so the server stops while the flag still exists.
  ~TSlowService() { released_ = true; }
  bool started() const { return started_; }
  std::string Base() const { return loopback_.Url(""); }

 private:
  std::atomic<bool> released_{false};
  bool started_ = false;
  testing::TLoopbackServer<httplib::Server> loopback_;  // stops before released_ goes
};

// The first run sets a 0.2 s time-out for each call: each call fails with status 0, and all three
// are still tried. The second run sets a 0.3 s time-out for the whole run: the call under way is
// stopped and the rest are not sent.
TEST_F(ReplayRun, ACallThatTakesTooLongFailsAndTheRunStopsWhenItsTimeRunsOut) {
  TSlowService slow;
  ASSERT_TRUE(slow.started());
  const Json report = HarEntry("/ZXReport", R"({"pin":"1111"})", 200, R"({"response_code":0})");
  const std::string session = Session({report, report, report});
  std::ostringstream out, err;
  EXPECT_EQ(replay::Run({session, "--base", slow.Base(), "--timeout", "0.2"}, out, err),
            kExitFailed);
  std::istringstream lines(out.str());
  std::string line;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    // Only the start of each line is checked, because the bracketed reason comes from the HTTP
    // runner.
    EXPECT_EQ(line.rfind(std::to_string(i) + " /ZXReport: status: recorded 200, now 0 (", 0), 0u)
        << line;
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "0 passed, 3 failed");
  EXPECT_EQ(err.str(), "");

  std::ostringstream out2, err2;
  const std::string junit = (folder_ / "report.xml").string();
  EXPECT_EQ(
      replay::Run({session, "--base", slow.Base(), "--total-timeout", "0.3", "--junit", junit},
                  out2, err2),
      kExitFailed);
  EXPECT_EQ(out2.str(),
            "1 /ZXReport: stopped: the run's time-out of 0.3 s ran out during this call\n"
            "2 /ZXReport: not sent: the run's time-out of 0.3 s ran out\n"
            "3 /ZXReport: not sent: the run's time-out of 0.3 s ran out\n"
            "0 passed, 3 failed\n");
  // The whole-run time-out adds exactly one line to the error stream; the per-call time-out in the
  // first run adds none.
  EXPECT_EQ(
      err2.str(),
      "fiscora-replay: the run stopped when its time-out of 0.3 s (--total-timeout) ran out\n");
  const std::string xml = test::ReadWhole(junit);
  // The suite is named after the session file's name alone, not its full path, and counts the
  // unsent calls as failures.
  EXPECT_NE(xml.find(R"(<testsuite name="session.har" tests="3" failures="3")"), std::string::npos)
      << xml;
}

TEST_F(ReplayRun, TheJUnitReportIsWrittenOrItsFailureSaid) {
  const std::string session =
      Session({HarEntry("/Ping", R"({"pin":"1234"})", 200, R"({"response_code":0})"),
               HarEntry("/GetKKMList", R"({"pin":"1234"})", 200, kOk)});
  const std::map<std::string, TCustomHTTPResponse> answers = {
      {"/Ping", {200, "OK", R"({"response_code":0})"}},
      {"/GetKKMList", {200, "OK", R"({"response_code":0,"response_data":[]})"}}};
  const std::string junit = (folder_ / "report.xml").string();
  // The report is written even though one call fails; an empty live list against a one-element
  // recorded list makes the mismatch message below.
  EXPECT_EQ(Run({session, "--base", "http://x:1", "--junit", junit}, answers), kExitFailed);
  const std::string xml = test::ReadWhole(junit);
  for (const char* part :
       {"<testsuites name=\"fiscora-replay\" tests=\"2\" failures=\"1\" errors=\"0\"",
        "<testsuite name=\"session.har\" tests=\"2\" failures=\"1\"",
        "<testcase classname=\"session.har\" name=\"1 /Ping\" time=\"",
        "<testcase classname=\"session.har\" name=\"2 /GetKKMList\" time=\"",
        "<failure message=\"response_data: recorded 1 element, now 0 elements\" "
        "type=\"mismatch\">response_data: recorded 1 element, now 0 elements</failure>"}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  }

  // A report that cannot be written: the calls are told all the same, then why.
  const std::string nowhere = (folder_ / "no-such-folder" / "report.xml").string();
  // The run ends with kExitUnusable even though every call matched: being unable to write the
  // report outranks the result of the calls.
  EXPECT_EQ(
      Run({session, "--base", "http://x:1", "--junit", nowhere},
          {{"/Ping", {200, "OK", R"({"response_code":0})"}}, {"/GetKKMList", {200, "OK", kOk}}}),
      kExitUnusable);
  EXPECT_EQ(out_, "1 /Ping ok\n2 /GetKKMList ok\n2 passed, 0 failed\n");
  EXPECT_EQ(err_.rfind("fiscora-replay: cannot write the JUnit report " + nowhere + ": ", 0), 0u)
      << err_;
  // The error stream holds exactly one line, the report failure after the calls.
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1);
}

}  // namespace
}  // namespace fiscora::replay
