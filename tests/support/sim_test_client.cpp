#include "support/sim_test_client.h"

#include <httplib.h>

#include <cstdlib>
#include <ctime>

#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora::sim::test {

namespace {
// Documents carry local time: the tests expect the register's time zone
// whatever the environment sets.
const bool kAlmatyTime = [] {
  setenv("TZ", "Asia/Almaty", 1);
  tzset();
  return true;
}();
}  // namespace

int64_t Reply::code() const {
  const Json* c = json::FindKey(envelope, "response_code");
  return c && c->is_number_integer() ? c->get<int64_t>() : -1;
}

const Json& Reply::data() const {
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
  auto shared = ms;
  return [shared] {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(shared->load()));
  };
}

ServerOptions TestOptions() {
  ServerOptions o;
  o.host = "127.0.0.1";
  o.port = 0;
  o.https_port = 0;
  return o;
}

SimFixture::SimFixture(ServerOptions options) {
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
  if (!res) return r;
  r.status = res->status;
  try {
    r.envelope = json::parse(res->body);
  } catch (const std::exception&) {
    r.envelope = Json();
  }
  return r;
}
}  // namespace

Reply SimFixture::PostRaw(const std::string& path, const std::string& body,
                          const std::string& authorization) const {
  httplib::Client cli("127.0.0.1", port());
  cli.set_connection_timeout(5, 0);
  cli.set_read_timeout(10, 0);
  httplib::Headers headers;
  if (!authorization.empty()) headers.emplace("Authorization", authorization);
  return ToReply(cli.Post(path.c_str(), headers, body, "application/json"));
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
  body["pin"] = "1234";
  return Post(path, body);
}

double MoneyOf(const Json& money) {
  return static_cast<double>(money.at("bills").get<uint64_t>()) +
         money.at("coins").get<uint32_t>() / 100.0;
}

}  // namespace fiscora::sim::test
