/*
 * Helpers for the simulator tests, which start the service and call it over real HTTP. SimFixture
 * builds a SimServer in-process and gives it the fixture's settable clock. Its Post, Get and Admin
 * open a new httplib client for each call, and ToReply turns the answer into a Reply: the raw
 * body, plus an envelope that is the parsed JSON, or null when the body is not JSON. PostFrom
 * writes the request by hand over a socket bound to a chosen source address. SimProcess forks and
 * execs the real binary and collects its stdout and stderr from one pipe.
 */
#include "support/sim_test_client.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora::sim::test {

namespace {
// Documents carry local time: the tests expect the register's time zone
// whatever the environment sets.
const bool kAlmatyTime = [] {
  // This runs during static initialization, before main starts any test; tzset applies the new TZ
  // to later local-time conversions.
  setenv("TZ", "Asia/Almaty", 1);
  tzset();
  return true;
}();
}  // namespace

int64_t Reply::code() const {
  // Gives -1 when response_code is absent or not an integer, as with a body that did not parse.
  const Json* c = json::FindKey(envelope, "response_code");
  return c && c->is_number_integer() ? c->get<int64_t>() : -1;
}

const Json& Reply::data() const {
  // A static null value, so the returned reference stays valid after the call.
  static const Json none;
  const Json* d = json::FindKey(envelope, "response_data");
  return d ? *d : none;
}

std::string Reply::text() const {
  return data().is_string() ? data().get<std::string>() : "";
}

TestClock::TestClock() : ms(std::make_shared<std::atomic<int64_t>>()) {
  // 2026-03-02 10:00:00 UTC: a fixed moment keeps documents comparable.
  *ms = int64_t{1772445600} * 1000;
}

Clock TestClock::clock() const {
  // The lambda copies the shared counter, so a clock handed to the server outlives this TestClock
  // and follows every Advance.
  auto shared = ms;
  return [shared] {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(shared->load()));
  };
}

ServerOptions TestOptions() {
  ServerOptions o;
  o.host = "127.0.0.1";
  // Port 0 lets the system pick a free port, which SimFixture::port reads back from the server.
  o.port = 0;
  o.https_port = 0;
  // Tests try wrong PINs on purpose; those of the slow-down set it themselves.
  o.wrong_pin_delay_ms = 0;
  return o;
}

TempDataFile::TempDataFile(const std::string& name)
    : path((std::filesystem::temp_directory_path() /
            ("fiscora-sim-" + std::to_string(getpid()) + "-" + name))
               .string()) {
  Remove();
}

TempDataFile::~TempDataFile() {
  Remove();
}

void TempDataFile::Remove() const {
  std::error_code ignored;
  // The error_code overload ignores a missing path, so removal never throws from the destructor;
  // remove_all clears a file or a folder alike.
  std::filesystem::remove_all(path, ignored);
  std::filesystem::remove_all(path + ".tmp", ignored);
}

ServerOptions WithDataFile(const std::string& path) {
  ServerOptions o = TestOptions();
  o.data_file = path;
  return o;
}

void WriteEarlierDataFile(const std::string& path, const State& state,
                          const std::vector<std::string>& document_lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Format 2 layout: a header line holding the state, then each document line written as given,
  // unchecked.
  out << "{\"format\":2,\"state\":" << json::ToText(state) << "}\n";
  for (const auto& line : document_lines) out << line << "\n";
}

Reply PostFrom(int port, const std::string& source, const std::string& path,
               const std::string& body) {
  Reply reply;
  // SOCK_CLOEXEC keeps this socket out of any child that SimProcess execs.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return reply;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  // Binding before connect fixes the source address. If `source` does not parse, the address stays
  // zeroed and the system chooses one.
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string request = "POST " + path +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer kwyr\r\n"
                              "Content-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  std::string answer;
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    // The request asks for Connection: close, so recv returns 0 once the server is done. Polling
    // every 100 ms lets the 20 s deadline end a silent server.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  const auto head_end = answer.find("\r\n\r\n");
  // Anything without a status line and a blank line after the headers stays a status-0 reply.
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) return reply;
  // "HTTP/1.1 " is 9 characters, so "HTTP/1.1 403 Forbidden" gives 403.
  reply.status = std::atoi(answer.c_str() + 9);
  reply.body = answer.substr(head_end + 4);
  try {
    reply.envelope = json::parse(answer.substr(head_end + 4));
  } catch (const std::exception&) {
    reply.envelope = Json();
  }
  return reply;
}

SimFixture::SimFixture(ServerOptions options) {
  // Options that bring their own clock keep it; otherwise test_clock.Advance moves the server's
  // time.
  if (!options.clock) options.clock = test_clock.clock();
  server_ = std::make_unique<SimServer>(options);
  started_ = server_->Start(error_);
}

SimFixture::~SimFixture() {
  server_->Stop();
}

namespace {
Reply ToReply(const httplib::Result& res) {
  Reply r;
  // No connection or no answer leaves status 0 and a null envelope.
  if (!res) return r;
  r.status = res->status;
  r.body = res->body;
  try {
    r.envelope = json::parse(res->body);
  } catch (const std::exception&) {
    r.envelope = Json();
  }
  return r;
}
}  // namespace

Reply SimFixture::PostRaw(const std::string& path, const std::string& body,
                          const std::string& authorization, const std::string& content_type) const {
  httplib::Client cli("127.0.0.1", port());
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(10, 0);
  httplib::Headers headers;
  // An empty `authorization` sends no header at all, so a test can call without credentials.
  if (!authorization.empty()) headers.emplace("Authorization", authorization);
  return ToReply(cli.Post(path.c_str(), headers, body, content_type.c_str()));
}

Reply SimFixture::Post(const std::string& path, const Json& body) const {
  return PostRaw(path, json::write(body));
}

Reply SimFixture::Get(const std::string& path) const {
  httplib::Client cli("127.0.0.1", port());
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(10, 0);
  return ToReply(cli.Get(path.c_str(), httplib::Headers{{"Authorization", "Bearer kwyr"}}));
}

Reply SimFixture::Admin(const std::string& path, Json body) const {
  // Overwrites any pin the caller put in `body`.
  body["pin"] = "1234";
  return Post(path, body);
}

SimProcess::SimProcess(std::vector<std::string> args) {
  int fds[2];
  // When pipe fails, pid_ stays -1 and the destructor does nothing.
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Child side: stdout and stderr share the pipe's write end. Exit code 127 marks an exec that
    // failed.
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
  // The parent keeps only the read end, so read sees end of file once the child's copies close.
  close(fds[1]);
  out_ = fds[0];
}

SimProcess::~SimProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

std::string SimProcess::ReadUntil(const std::regex& pattern, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // text_ keeps everything read by earlier calls, so the pattern is checked against all output so
  // far; end of file stops early.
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

int SimProcess::ServedPort(std::chrono::milliseconds limit) {
  const std::regex served(R"(serving http://[^:]+:(\d+))");
  const std::string out = ReadUntil(std::regex("PIN"), limit);
  std::smatch m;
  return std::regex_search(out, m, served) ? std::stoi(m[1]) : 0;
}

int SimProcess::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      // A child killed by a signal reports 128 plus its number, so SIGKILL gives 137. exited_
      // stops the destructor from killing a pid that has already been reaped.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

TSimpleItem Goods(const std::string& name, double quantity, double price,
                  const std::string& section, proto::ticket::TItemTypeEnum type) {
  TSimpleItem item;
  item.type = type;
  item.commodity.name = name;
  item.commodity.quantity = quantity;
  item.commodity.price = price;
  // The sum is quantity times price in double, so 2 × 400.99 gives about 801.98, not an exact
  // decimal.
  item.commodity.sum = quantity * price;
  item.commodity.section_code = section;
  return item;
}

TSimpleItem Discount(double sum, proto::ticket::TItemTypeEnum type) {
  TSimpleItem item;
  item.type = type;
  item.discount.name = "Скидка";
  item.discount.sum = sum;
  return item;
}

TSimpleItem Markup(double sum) {
  TSimpleItem item;
  item.type = proto::ticket::TItemTypeEnum::ITEM_TYPE_MARKUP;
  item.markup.name = "Наценка";
  item.markup.sum = sum;
  return item;
}

TSimpleTicketRequest Ticket(
    const std::string& pin, proto::common::TOperationTypeEnum operation,
    std::vector<TSimpleItem> items,
    std::vector<std::pair<proto::common::TPaymentTypeEnum, double>> payments) {
  TSimpleTicketRequest t;
  t.kkm_ofd_id = 100101;
  t.pin = pin;
  t.is_printable = true;
  t.operation = operation;
  t.items = std::move(items);
  for (const auto& [type, sum] : payments) t.payments.push_back(TSimplePayment{type, sum});
  return t;
}

double MoneyOf(const Json& money) {
  // Bills plus coins in hundredths: bills 400 and coins 99 give 400.99. at() throws when either
  // key is missing.
  return static_cast<double>(money.at("bills").get<uint64_t>()) +
         money.at("coins").get<uint32_t>() / 100.0;
}

}  // namespace fiscora::sim::test
