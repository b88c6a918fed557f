#pragma once

// Records a session the way the configurator's call journal saves it: each call
// is sent through the configurator's own frame (the request descriptor and the
// HTTP runner) and written as a HAR 1.2 entry, its PIN masked.

#include <string>
#include <string_view>
#include <vector>

#include "api/http_runner.h"
#include "model/json_types.h"

namespace fiscora::replay::test {

class TSessionRecorder {
 public:
  // The service as the settings page names it: "http://", host and port.
  TSessionRecorder(std::string host, int port) : host_(std::move(host)), port_(port) {}

  // Sends `body` (holding "pin") to `path` and records the call.
  TCustomHTTPResponse Call(std::string_view path, const Json& body);

  // The session as HAR text: the request headers that go over the wire (Host,
  // Content-Type, Accept, Authorization, Content-Length), each body as sent with
  // the value of "pin" replaced by "****", each answer as received.
  std::string Har() const;

 private:
  std::string host_;
  int port_;
  Json entries_ = Json::array();
};

// The "/TradeOperation" body of the ticket page for two goods (bread 2 × 180,
// milk 520.50) paid with 1,000 in cash on register `kkm_ofd_id`.
Json SaleRequest(const std::string& kkm_ofd_id, const std::string& cashier_pin);

// The tester's session in the configurator, on the stand-in service's demo data:
// the connection check, the register list, a new register saved (its operator,
// a factory number, the printers, the save and the list again), a sale on the
// new register, its copy, an X and a Z report. Administrator PIN `admin_pin`,
// cashier PIN `cashier_pin`. False with the reason when a step did not succeed.
bool RecordConfiguratorSession(TSessionRecorder& recorder, const std::string& admin_pin,
                               const std::string& cashier_pin, std::string& error);

}  // namespace fiscora::replay::test
