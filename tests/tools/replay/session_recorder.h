#pragma once

// Records a session the way the configurator does: each call goes through the
// frame its pages use (StartServiceCall on a worker, the completion queued back
// to this thread), the call journal records it from the worker, and the
// journal's HAR writer saves the session, its PINs masked.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "api/http_runner.h"
#include "api/service_call.h"
#include "journal/call_journal.h"
#include "model/json_types.h"

namespace fiscora::replay::test {

class TSessionRecorder : public IServiceCallHost, public IMessageService {
 public:
  // The service as the settings page names it: "http://", host and port.
  TSessionRecorder(std::string host, int port);
  ~TSessionRecorder() override;

  // Sends `body` (holding "pin") to `path`, one of the service's calls, and waits
  // for its completion; returns the answer as the completion saw it (status 0
  // with the reason when the call could not be made or did not end in time).
  TCustomHTTPResponse Call(std::string_view path, const Json& body);

  // The session as the journal's "Сохранить как HAR" writes it, PINs masked.
  std::string Har() const;

  // What the frame said to the user, in order (a test may look at it).
  const std::vector<std::string>& Said() const { return messages_; }

  // IServiceCallHost
  TConnectionSettings ConnectionSettings() const override;
  std::string AccessPin() const override { return {}; }
  void ShowWait() override {}
  void HideWait() override {}
  IMessageService& Messages() override { return *this; }
  std::shared_ptr<TCallGate> CallGate() override { return gate_; }
  std::shared_ptr<ICallRecorder> CallRecorder() override { return journal_; }
  // IMessageService
  void ShowMessage(const std::string& text) override { messages_.push_back(text); }
  void ShowInformation(const std::string& text, std::function<void()> on_close) override;
  void ShowConfirmation(const std::string& text, std::function<void(bool)> on_close) override;

 private:
  // Runs the completions the workers queue, on this thread, until `done` holds;
  // false when it does not within the call's time (30 s).
  bool RunUntil(const std::function<bool()>& done);

  std::string host_;
  int port_;
  std::shared_ptr<TCallJournal> journal_ = std::make_shared<TCallJournal>();
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> tasks_;
  std::shared_ptr<TCallGate> gate_;
  std::vector<std::string> messages_;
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
