// The real fiscora-sim program under load, over loopback only: a burst of
// simultaneous callers, clients that stall half-way through a request, clients
// that trickle their request in, and the largest tickets it accepts.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "sim_service.h"
#include "support/sim_test_client.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FISCORA_SIM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FISCORA_SIM_SANITIZED 1
#endif
#endif

namespace fiscora::sim::test {
namespace {

using namespace std::chrono_literals;

const httplib::Headers kAuthorization{{"Authorization", "Bearer kwyr"}};

class SimLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(sim_.pid(), 0);
    port_ = sim_.ServedPort(10s);
    ASSERT_GT(port_, 0) << sim_.ReadUntil(std::regex("$^"), 0ms);
  }

  // A client that gives up after `limit` at every step (connect, send, wait).
  httplib::Client Client(std::chrono::seconds limit) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_connection_timeout(limit);
    cli.set_read_timeout(limit);
    cli.set_write_timeout(limit);
    return cli;
  }

  SimProcess sim_{{"--host", "127.0.0.1", "--port", "0", "--https-port", "0"}};
  int port_ = 0;
};

TEST_F(SimLoad, TwoHundredSimultaneousCallsAreAllAnswered) {
  constexpr int kCallers = 200;
  std::latch start(kCallers);
  std::vector<std::string> outcome(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      httplib::Client cli = Client(20s);
      start.arrive_and_wait();
      const auto res = cli.Post("/Ping", kAuthorization, R"({"pin":"1234"})", "application/json");
      outcome[i] = res ? std::to_string(res->status) : httplib::to_string(res.error());
    });
  }
  for (auto& t : callers) t.join();
  int answered = 0;
  std::string failures;
  for (const auto& o : outcome) {
    if (o == "200") {
      ++answered;
    } else {
      failures += o + "; ";
    }
  }
  EXPECT_EQ(answered, kCallers) << failures;
}

// A connection that sent the first part of a request: by default the headers
// and part of the body.
int OpenHalfSentRequest(
    int port, const std::string& head =
                  "POST /Ping HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer kwyr\r\n"
                  "Content-Type: application/json\r\nContent-Length: 64\r\n\r\n{\"pin\":") {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes the connection; false when it is still open at `end`.
bool ClosedByPeer(int fd, std::chrono::steady_clock::time_point end) {
  char buf[1024];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return true;  // end of stream or reset
  }
  return false;
}

TEST_F(SimLoad, ClientsThatStallHalfWayHoldUpNoOtherCall) {
  constexpr int kStalled = 16;
  std::vector<int> stalled;
  for (int i = 0; i < kStalled; ++i) {
    const int fd = OpenHalfSentRequest(port_);
    ASSERT_GE(fd, 0) << "connection " << i;
    stalled.push_back(fd);
  }
  // While they hang, every other call is answered within a second.
  for (int i = 0; i < 20; ++i) {
    httplib::Client cli = Client(1s);
    const auto res = cli.Post("/Ping", kAuthorization, R"({"pin":"1234"})", "application/json");
    ASSERT_TRUE(res) << "call " << i << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200) << "call " << i;
  }
  // The service drops the stalled requests after its short read deadline.
  const auto end = std::chrono::steady_clock::now() + 15s;
  for (int fd : stalled) {
    EXPECT_TRUE(ClosedByPeer(fd, end)) << "a stalled request is still held";
    close(fd);
  }
}

// Clients that send their request one byte every 1.5 s, never silent long
// enough to be dropped for silence, hold up no other call: the service does not
// give all its threads to them, and drops each at its request deadline.
TEST_F(SimLoad, TricklingClientsHoldUpNoOtherCall) {
  constexpr int kTricklers = 70;
  const std::string request =
      "POST /Ping HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer kwyr\r\n"
      "Content-Type: application/json\r\nContent-Length: 14\r\n\r\n{\"pin\":\"1234\"}";
  const size_t head = request.find("Authorization");  // sent at once, the rest a byte at a time
  std::vector<int> tricklers;
  for (int i = 0; i < kTricklers; ++i) {
    const int fd = OpenHalfSentRequest(port_, request.substr(0, head));
    ASSERT_GE(fd, 0) << "connection " << i;
    tricklers.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (size_t at = head; !stop && at < request.size(); ++at) {
      for (int fd : tricklers) send(fd, &request[at], 1, MSG_NOSIGNAL);
      for (int i = 0; i < 30 && !stop; ++i) std::this_thread::sleep_for(50ms);
    }
  });
  // While they trickle, every other call is answered within a second.
  std::this_thread::sleep_for(200ms);
  std::vector<std::string> outcomes;
  for (int i = 0; i < 10; ++i) {
    httplib::Client cli = Client(1s);
    const auto res = cli.Post("/Ping", kAuthorization, R"({"pin":"1234"})", "application/json");
    outcomes.push_back(res ? std::to_string(res->status) : httplib::to_string(res.error()));
    std::this_thread::sleep_for(200ms);
  }
  stop = true;
  trickle.join();
  for (int fd : tricklers) close(fd);
  for (size_t i = 0; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i], "200") << "call " << i;
}

// A position as a shop sends it: a long Cyrillic name, a marking code, a
// barcode, VAT included and an extra attribute.
TSimpleItem ShopPosition(int n) {
  TSimpleItem item;
  item.type = proto::ticket::TItemTypeEnum::ITEM_TYPE_COMMODITY;
  auto& c = item.commodity;
  c.name = "Молоко ультрапастеризованное 3,2 %, 1 л, позиция №" + std::to_string(n);
  c.section_code = std::to_string(1 + n % 9);
  c.quantity = 1.5;
  c.price = 489.9;
  c.sum = 734.85;
  c.taxes.push_back(TSimpleTax{100, 12, 78.73, true});
  c.excise_stamp =
      "0104600439931256215Qbag!\x1d"
      "93Zjqw" +
      std::to_string(100000 + n);
  c.product_id = "SKU-" + std::to_string(100000 + n);
  c.barcode = "4600439931256";
  c.measure_unit_code = "796";
  c.auxiliary.push_back(TSimplePair{"batch", "A-17/" + std::to_string(n)});
  return item;
}

// Resident and peak memory of a process, in KiB, from /proc.
struct Memory {
  long rss = -1;
  long peak = -1;
};
Memory MemoryOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  Memory m;
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream in(line);
    std::string key;
    long kib = 0;
    in >> key >> kib;
    if (key == "VmRSS:") m.rss = kib;
    if (key == "VmHWM:") m.peak = kib;
  }
  return m;
}

TEST_F(SimLoad, TenTicketsOfTheLargestSizeKeepTheMemoryUnder100MB) {
#ifdef FISCORA_SIM_SANITIZED
  GTEST_SKIP() << "the sanitizers shadow every byte (AddressSanitizer also keeps freed memory "
                  "in quarantine), so resident memory says nothing about the service's own use";
#endif
  TSimpleTicketRequest ticket;
  ticket.kkm_ofd_id = 100101;
  ticket.pin = "1111";
  ticket.is_printable = true;
  ticket.operation = proto::common::TOperationTypeEnum::OPERATION_SELL;
  for (int n = 1; n <= kMaxTicketPositions; ++n) ticket.items.push_back(ShopPosition(n));
  ticket.payments.push_back(
      TSimplePayment{proto::common::TPaymentTypeEnum::PAYMENT_CASH, 734.85 * kMaxTicketPositions});
  const std::string body = json::ToText(ticket);

  for (int i = 1; i <= 10; ++i) {
    httplib::Client cli = Client(60s);
    const auto res = cli.Post("/TradeOperation", kAuthorization, body, "application/json");
    ASSERT_TRUE(res) << "ticket " << i << ": " << httplib::to_string(res.error());
    ASSERT_EQ(res->status, 200) << "ticket " << i << ": " << res->body.substr(0, 300);
    const Json answer = json::parse(res->body);
    ASSERT_EQ(answer.at("response_data").at("body").at("itemsList").size(),
              static_cast<size_t>(kMaxTicketPositions));
  }
  // All of them are still there for copies.
  httplib::Client cli = Client(60s);
  const auto copy = cli.Post("/GetDocument", kAuthorization,
                             R"({"kkm_ofd_id":100101,"pin":"1111","fr_shift_number":1,)"
                             R"("shift_document_number":10})",
                             "application/json");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->status, 200);

  // Resident now and at its peak: under 100 MB all along.
  const Memory m = MemoryOf(sim_.pid());
  ASSERT_GT(m.rss, 0);
  EXPECT_LT(m.rss, 100 * 1024) << "resident KiB after 10 tickets of " << kMaxTicketPositions
                               << " positions";
  EXPECT_LT(m.peak, 100 * 1024) << "peak resident KiB";
}

}  // namespace
}  // namespace fiscora::sim::test
