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

// A child process running fiscora-sim with its stdout on a pipe.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv{const_cast<char*>(FISCORA_SIM_BINARY)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(FISCORA_SIM_BINARY, argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~SimProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // Reads output until `pattern` matches or the time is up; returns the text read.
  std::string ReadUntil(const std::regex& pattern, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!std::regex_search(text_, pattern) && std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      text_.append(buf, static_cast<size_t>(n));
    }
    return text_;
  }

  // Waits for the process to end; the exit status, or -1 on a time-out.
  int Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string text_;
};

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
