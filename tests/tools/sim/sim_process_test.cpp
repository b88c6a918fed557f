// The real fiscora-sim program, killed or stopped; HTTPS and the answer delay.

#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "model/json_text.h"
#include "support/sim_test_client.h"

namespace fiscora::sim::test {
namespace {

// Passing 0 for both ports turns HTTPS off, so only an HTTP address is printed. The port actually
// bound is then read back from the program's own output.
TEST(SimProgram, PrintsItsPortServesAndStopsOnSigterm) {
  SimProcess sim({"--host", "127.0.0.1", "--port", "0", "--https-port", "0"});
  ASSERT_GT(sim.pid(), 0);
  const std::regex served(R"(serving http://127\.0\.0\.1:(\d+))");
  // The output is collected until "PIN" appears, and the wait is bounded at 10 s. The "serving"
  // line must already be in the collected text by then.
  const std::string out = sim.ReadUntil(std::regex("PIN"), std::chrono::seconds(10));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, served)) << out;
  const int port = std::stoi(m[1]);
  EXPECT_EQ(out.find("https://"), std::string::npos) << "HTTPS is off with --https-port 0";

  httplib::Client cli("127.0.0.1", port);
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(10, 0);
  // One authorised /Ping on the printed port must answer response_code 0. That proves the port in
  // the output is the one being served.
  const auto res = cli.Post("/Ping", httplib::Headers{{"Authorization", "Bearer kwyr"}},
                            R"({"pin":"1234"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(json::parse(res->body).at("response_code"), 0);

  // SIGTERM must end the program with exit status 0 and a "stopping" line, not with the signal's
  // status.
  ASSERT_EQ(kill(sim.pid(), SIGTERM), 0);
  EXPECT_EQ(sim.Wait(std::chrono::seconds(10)), 0);
  EXPECT_NE(sim.ReadUntil(std::regex("stopping"), std::chrono::seconds(2)).find("stopping"),
            std::string::npos);
}

// Killed at any moment, the program loses nothing it answered. Each round
// deposits 1 tiyn at a time, with a Z report now and then (which, once ten
// shifts are kept, writes the data file anew), and is killed with SIGKILL while
// calls are under way; the next round finds every answered deposit, and the
// documents of the open shift agree with the register's counters.
TEST(SimProgram, NothingAnsweredIsLostWhenKilled) {
  using namespace std::chrono_literals;
  // One data file is shared by all 26 rounds. Each new process loads whatever the previously
  // killed one left on disk.
  const TempDataFile file("killed.json");
  const httplib::Headers authorization{{"Authorization", "Bearer kwyr"}};
  const std::string deposit = R"({"kkm_ofd_id":100101,"pin":"1111","operation":0,"sum":0.01})";
  const std::string z = R"({"kkm_ofd_id":100101,"pin":"1111","report_type":0})";
  const std::string x = R"({"kkm_ofd_id":100101,"pin":"1111","report_type":1})";
  // The fixed seed makes the number of calls per round the same on every run, so a failing round
  // can be repeated.
  std::mt19937 random(20240801);
  // Each deposit is 0.01, so kept counts whole tiyn and equals the deposit count, because Z
  // reports move no cash.
  int64_t kept = 0;  // deposits kept so far
  for (int round = 1; round <= 26; ++round) {
    SimProcess sim({"--port", "0", "--https-port", "0", "--data", file.path});
    const int port = sim.ServedPort(10s);
    ASSERT_GT(port, 0) << "round " << round << ": " << sim.ReadUntil(std::regex("$^"), 0ms);
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(5s);
    cli.set_read_timeout(10s);

    // What the rounds before answered is there; the call under way when the
    // program was killed may be there too.
    const auto list =
        cli.Post("/GetKKMList", authorization, R"({"pin":"1234"})", "application/json");
    ASSERT_TRUE(list) << "round " << round;
    const Json reg = json::parse(list->body).at("response_data")[0];
    // cash_sum arrives as a double in tenge. Multiplying by 100 and rounding to the nearest
    // integer gives whole tiyn, so a value read as 0.0700000001 still counts as 7.
    const auto cash = static_cast<int64_t>(std::llround(reg.at("cash_sum").get<double>() * 100));
    EXPECT_GE(cash, kept) << "round " << round << ": answered deposits were lost";
    // At most one extra is allowed: the deposit under way at the kill may have been stored without
    // its answer arriving.
    EXPECT_LE(cash, kept + 1) << "round " << round;
    // Taking the stored value keeps a stored-but-unanswered deposit counted in the rounds after
    // it.
    kept = cash;
    // Only deposits are made inside a shift, so the X report's deposit count plus one must equal
    // the register's next document number.
    if (reg.at("shift_state") == 1) {
      const auto report = cli.Post("/ZXReport", authorization, x, "application/json");
      ASSERT_TRUE(report);
      const Json body = json::parse(report->body).at("response_data").at("body");
      EXPECT_EQ(body.at("money_placementsList")[0].at("operations_count").get<int>() + 1,
                reg.at("shift_document_number").get<int>())
          << "round " << round << ": the shift's documents and its counters disagree";
    }
    // The last round only verifies the file; it neither sends calls nor kills the process.
    if (round == 26) break;

    // Between 2 and 14 answered calls per round move the kill point around, including just after a
    // Z report (every sixth call).
    const int calls = std::uniform_int_distribution<int>(2, 14)(random);
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    // The thread sends calls back to back and leaves at the first failed call, which is how it
    // notices the kill.
    std::thread caller([&] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(10s);
      for (int i = 0; !stop; ++i) {
        // i = 5, 11, 17, … send a Z report instead of a deposit.
        const bool closing = i % 6 == 5;
        const auto res = c.Post(closing ? "/ZXReport" : "/MoneyPlacement", authorization,
                                closing ? z : deposit, "application/json");
        if (!res || res->status != 200) break;
        // kept grows only after an answer arrives, so a deposit without an answer can only be the
        // one extra the next round tolerates.
        if (!closing) ++kept;
        ++answered;
      }
    });
    // Polling every 1 ms lets the kill follow soon after the wanted count, while the thread is
    // still sending. The 20 s limit bounds a stuck round.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (answered < calls && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(kill(sim.pid(), SIGKILL), 0);
    // Wait is expected to report death by SIGKILL as 128 plus the signal number.
    EXPECT_EQ(sim.Wait(10s), 128 + SIGKILL);
    stop = true;
    caller.join();
    // This is checked after the join, so a round that was killed before reaching its call count
    // fails instead of testing too little.
    ASSERT_GE(answered.load(), calls) << "round " << round;
  }
}

// A non-loopback host exits with status 1 and mentions "loopback". An unparsable port exits with
// status 2 and prints the usage text.
TEST(SimProgram, RefusesANonLoopbackAddressAndBadOptions) {
  SimProcess open_host({"--host", "0.0.0.0", "--port", "0", "--https-port", "0"});
  EXPECT_EQ(open_host.Wait(std::chrono::seconds(10)), 1);
  EXPECT_NE(open_host.ReadUntil(std::regex("loopback"), std::chrono::seconds(2)).find("loopback"),
            std::string::npos);

  SimProcess bad({"--port", "http"});
  EXPECT_EQ(bad.Wait(std::chrono::seconds(10)), 2);
  EXPECT_NE(bad.ReadUntil(std::regex("Usage"), std::chrono::seconds(2)).find("Usage"),
            std::string::npos);
}

TEST(SimHttps, ServesTheSameServiceOverTlsWithASelfSignedCertificate) {
  ServerOptions o = TestOptions();
  o.https_port = -1;  // a free port
  SimFixture sim(o);
  ASSERT_TRUE(sim.started()) << sim.error();
  // The server object reports the port it actually bound, which must be positive once -1 was
  // resolved.
  ASSERT_GT(sim.server().https_port(), 0);

  httplib::SSLClient cli("127.0.0.1", sim.server().https_port());
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(10, 0);
  // With verification off, the self-signed certificate is accepted, so the same handlers must
  // answer over TLS; /GetOFDList lists two entries.
  cli.enable_server_certificate_verification(false);
  const auto res = cli.Post("/GetOFDList", httplib::Headers{{"Authorization", "Bearer kwyr"}},
                            R"({"pin":"1234"})", "application/json");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(json::parse(res->body).at("response_data").size(), 2u);

  // With verification the self-signed certificate is not trusted.
  httplib::SSLClient strict("127.0.0.1", sim.server().https_port());
  strict.set_connection_timeout(5, 0);
  strict.enable_server_certificate_verification(true);
  // The call fails before any HTTP status exists, so the result converts to false rather than
  // carrying a code.
  EXPECT_FALSE(strict.Post("/Ping", R"({"pin":"1234"})", "application/json"));
}

// Two calls in a row at 300 ms each take at least 600 ms. The second is refused with 403, so
// refusals are delayed as well.
TEST(SimLatency, EveryAnswerIsDelayed) {
  ServerOptions o = TestOptions();
  o.latency_ms = 300;
  SimFixture sim(o);
  ASSERT_TRUE(sim.started()) << sim.error();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sim.Admin("/Ping").status, 200);
  EXPECT_EQ(sim.PostRaw("/Ping", "{}", "").status, 403);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
}

}  // namespace
}  // namespace fiscora::sim::test
