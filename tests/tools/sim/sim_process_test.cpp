// The real fiscora-sim program, HTTPS and the answer delay.

#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "model/json_text.h"
#include "support/sim_test_client.h"

namespace fiscora::sim::test {
namespace {

TEST(SimProgram, PrintsItsPortServesAndStopsOnSigterm) {
  SimProcess sim({"--host", "127.0.0.1", "--port", "0", "--https-port", "0"});
  ASSERT_GT(sim.pid(), 0);
  const std::regex served(R"(serving http://127\.0\.0\.1:(\d+))");
  const std::string out = sim.ReadUntil(std::regex("PIN"), std::chrono::seconds(10));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, served)) << out;
  const int port = std::stoi(m[1]);
  EXPECT_EQ(out.find("https://"), std::string::npos) << "HTTPS is off with --https-port 0";

  httplib::Client cli("127.0.0.1", port);
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(10, 0);
  const auto res = cli.Post("/Ping", httplib::Headers{{"Authorization", "Bearer kwyr"}},
                            R"({"pin":"1234"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(json::parse(res->body).at("response_code"), 0);

  ASSERT_EQ(kill(sim.pid(), SIGTERM), 0);
  EXPECT_EQ(sim.Wait(std::chrono::seconds(10)), 0);
  EXPECT_NE(sim.ReadUntil(std::regex("stopping"), std::chrono::seconds(2)).find("stopping"),
            std::string::npos);
}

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
  ASSERT_GT(sim.server().https_port(), 0);

  httplib::SSLClient cli("127.0.0.1", sim.server().https_port());
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(10, 0);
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
  EXPECT_FALSE(strict.Post("/Ping", R"({"pin":"1234"})", "application/json"));
}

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
