// Connections that send their request slowly: the request must arrive whole
// within the request deadline however its bytes trickle in, over HTTP and over
// TLS, on a first request or on a kept-alive connection; a slow request that
// arrives in time is answered.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/sim_test_client.h"

namespace fiscora::sim::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr auto kDeadline = 1500ms;  // the service's request deadline in these tests
constexpr auto kInterval = 300ms;   // one byte this often: never silent long enough to be dropped

const std::string kPing =
    "POST /Ping HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer kwyr\r\n"
    "Content-Type: application/json\r\nContent-Length: 14\r\n\r\n{\"pin\":\"1234\"}";

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A client over plain TCP or TLS that sends a byte string and watches for the
// service's answer or its closing the connection.
class Client {
 public:
  Client(int port, bool tls) : fd_(Connect(port)) {
    if (fd_ < 0 || !tls) return;
    ctx_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    if (SSL_connect(ssl_) != 1) fd_ = -1;
  }
  ~Client() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(const std::string& bytes) {
    if (bytes.empty()) return true;
    if (ssl_) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Takes what has arrived into `received`; false once the service has closed.
  bool Open() {
    pollfd p{fd_, POLLIN, 0};
    while ((ssl_ && SSL_pending(ssl_) > 0) || poll(&p, 1, 0) > 0) {
      char buf[4096];
      const int n = ssl_ ? SSL_read(ssl_, buf, sizeof buf)
                         : static_cast<int>(recv(fd_, buf, sizeof buf, MSG_DONTWAIT));
      if (n <= 0) return false;
      received.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // Reads until a whole answer of `count` answers has come, for at most 5 s.
  bool AwaitAnswers(size_t count) {
    const auto end = SteadyClock::now() + 5s;
    while (SteadyClock::now() < end) {
      if (!Open()) return false;
      size_t whole = 0, at = 0;
      while ((at = received.find("\r\n\r\n", at)) != std::string::npos) {
        ++whole;
        at += 4;
      }
      if (whole >= count) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  std::string received;

 private:
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

struct TrickleCase {
  const char* name;
  bool to_https;         // to the HTTPS port
  bool tls;              // speaking TLS; otherwise the bytes go as they are
  std::string whole;     // a whole request first, answered before the rest is sent
  std::string at_once;   // then sent at once
  std::string trickled;  // then a byte every kInterval
  bool answered;         // the trickled request arrives in time and is answered
};

struct Outcome {
  bool connected = false;
  bool closed = false;
  bool answered = false;
  SteadyClock::duration held{};  // from the request's first byte to the close
};

Outcome Trickle(int port, const TrickleCase& c) {
  Outcome out;
  Client client(port, c.tls);
  out.connected = client.connected();
  if (!out.connected) return out;
  if (!c.whole.empty() && (!client.Send(c.whole) || !client.AwaitAnswers(1))) return out;
  client.received.clear();
  const auto start = SteadyClock::now();
  bool sent = client.Send(c.at_once);
  for (size_t i = 0; sent && client.Open() && SteadyClock::now() - start < kDeadline + 5s; ++i) {
    if (i < c.trickled.size()) sent = client.Send(c.trickled.substr(i, 1));
    if (client.received.rfind("HTTP/1.1 200", 0) == 0) break;  // answered
    std::this_thread::sleep_for(kInterval);
  }
  out.answered = client.received.rfind("HTTP/1.1 200", 0) == 0;
  out.closed = !client.Open() || !sent;
  out.held = SteadyClock::now() - start;
  return out;
}

TEST(SimConnections, ARequestThatTricklesInIsDroppedAtTheRequestDeadline) {
  ServerOptions o = TestOptions();
  o.https_port = -1;
  o.request_deadline_ms = static_cast<int>(kDeadline.count());
  SimFixture sim(o);
  ASSERT_TRUE(sim.started()) << sim.error();
  const int http = sim.port();
  const int https = sim.server().https_port();

  const std::string body_head =
      "POST /Ping HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer kwyr\r\n"
      "Content-Type: application/json\r\nContent-Length: 64\r\n\r\n";
  // The opening of a TLS handshake record of 512 bytes that never comes whole.
  const std::string handshake_head("\x16\x03\x01\x02\x00", 5);
  const TrickleCase cases[] = {
      {"the request line and headers a byte at a time", false, false, "", "", kPing, false},
      {"the headers at once, the body a byte at a time", false, false, "", body_head,
       std::string(64, ' '), false},
      {"a second request on a kept-alive connection", false, false, kPing, "", kPing, false},
      {"over TLS, the request a byte at a time", true, true, "", "", kPing, false},
      {"a TLS handshake a byte at a time", true, false, "", handshake_head, std::string(512, 'x'),
       false},
      {"a slow request that arrives whole in time", false, false, "",
       kPing.substr(0, kPing.size() - 3), kPing.substr(kPing.size() - 3), true},
  };
  // All at once, each on its own connection.
  std::vector<Outcome> outcomes(std::size(cases));
  std::vector<std::thread> clients;
  for (size_t i = 0; i < std::size(cases); ++i) {
    clients.emplace_back(
        [&, i] { outcomes[i] = Trickle(cases[i].to_https ? https : http, cases[i]); });
  }
  for (auto& t : clients) t.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TrickleCase& c = cases[i];
    const Outcome& out = outcomes[i];
    ASSERT_TRUE(out.connected) << c.name;
    const auto held_ms = std::chrono::duration_cast<std::chrono::milliseconds>(out.held).count();
    if (c.answered) {
      EXPECT_TRUE(out.answered) << c.name << ": held " << held_ms << " ms";
      continue;
    }
    EXPECT_FALSE(out.answered) << c.name;
    EXPECT_TRUE(out.closed) << c.name << ": still open after " << held_ms << " ms";
    // Dropped for the deadline, not for silence: not before it, and soon after.
    EXPECT_GE(out.held, kDeadline - 300ms) << c.name;
    EXPECT_LT(out.held, kDeadline + 3s) << c.name;
  }
}

}  // namespace
}  // namespace fiscora::sim::test
