#pragma once

// Starts fiscora-sim in-process on a free loopback port and talks to it over
// HTTP the way the configurator does.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_types.h"
#include "sim_server.h"
#include "sim_state.h"

namespace fiscora::sim::test {

struct Reply {
  int status = 0;
  Json envelope;     // the parsed body
  std::string body;  // the body as it came
  int64_t code() const;
  const Json& data() const;
  std::string text() const;  // "response_data" as text
};

// A settable clock: milliseconds since the Unix epoch.
struct TestClock {
  std::shared_ptr<std::atomic<int64_t>> ms;
  TestClock();
  Clock clock() const;
  void Advance(std::chrono::milliseconds d) { *ms += d.count(); }
};

class SimFixture {
 public:
  explicit SimFixture(ServerOptions options = {});
  ~SimFixture();

  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  int port() const { return server_->http_port(); }
  SimServer& server() { return *server_; }

  // POST with the configurator's Authorization header (or `authorization`).
  Reply Post(const std::string& path, const Json& body) const;
  Reply PostRaw(const std::string& path, const std::string& body,
                const std::string& authorization = "Bearer kwyr",
                const std::string& content_type = "application/json") const;
  Reply Get(const std::string& path) const;

  // Helpers for the common administrator call.
  Reply Admin(const std::string& path, Json body = Json::object()) const;

  TestClock test_clock;

 private:
  std::unique_ptr<SimServer> server_;
  bool started_ = false;
  std::string error_;
};

ServerOptions TestOptions();

// A data file path in the temporary folder. The file and its temporary sibling
// are removed before and after the test, whatever its outcome.
class TempDataFile {
 public:
  explicit TempDataFile(const std::string& name);
  ~TempDataFile();
  TempDataFile(const TempDataFile&) = delete;
  TempDataFile& operator=(const TempDataFile&) = delete;

  const std::string path;

 private:
  void Remove() const;
};

// Options of a service that keeps its state in `path`.
ServerOptions WithDataFile(const std::string& path);

// Writes `state` to `path` in the form the earlier version of the service wrote
// (format 2: the state on the first line, then the documents).
void WriteEarlierDataFile(const std::string& path, const State& state,
                          const std::vector<std::string>& document_lines = {});

// One POST over a new connection made from `source` (a loopback address such as
// 127.0.0.7), so that a test can call as several client addresses. Status 0
// when no answer comes within 20 s.
Reply PostFrom(int port, const std::string& source, const std::string& path,
               const std::string& body);

// A child process running the real fiscora-sim program with its output on a pipe.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Reads output until `pattern` matches or the time is up; returns the text read.
  std::string ReadUntil(const std::regex& pattern, std::chrono::milliseconds limit);
  // The HTTP port it prints once it serves; 0 when it does not within `limit`.
  int ServedPort(std::chrono::milliseconds limit);
  // Waits for the process to end; the exit status, or -1 on a time-out.
  int Wait(std::chrono::milliseconds limit);

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string text_;
};

// Ticket requests for register 100101 as the configurator composes them.
TSimpleItem Goods(
    const std::string& name, double quantity, double price, const std::string& section,
    proto::ticket::TItemTypeEnum type = proto::ticket::TItemTypeEnum::ITEM_TYPE_COMMODITY);
TSimpleItem Discount(double sum, proto::ticket::TItemTypeEnum type =
                                     proto::ticket::TItemTypeEnum::ITEM_TYPE_DISCOUNT);
TSimpleItem Markup(double sum);
TSimpleTicketRequest Ticket(
    const std::string& pin, proto::common::TOperationTypeEnum operation,
    std::vector<TSimpleItem> items,
    std::vector<std::pair<proto::common::TPaymentTypeEnum, double>> payments);

// The money value of a TMoney JSON object.
double MoneyOf(const Json& money);

}  // namespace fiscora::sim::test
