// The background-call frame without a toolkit: the test's own thread plays the
// user-interface thread and runs the completions the gate queues for it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "api/service_call.h"

namespace fiscora {
namespace {

// The user-interface thread's queue: workers post, the test thread runs.
class TUiQueue {
 public:
  // Each post appends under the mutex and wakes RunUntil. The returned lambda captures this, so
  // the queue must outlive every poster handed out.
  TUiPost Poster() {
    return [this](std::function<void()> task) {
      {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
      }
      changed_.notify_all();
      return true;
    };
  }
  // Runs queued tasks until `done` holds; false when it does not within five seconds.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      std::unique_lock lock(mutex_);
      // Fails only if no task arrives before the deadline while `done` is still false.
      if (!changed_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is released before running, so a task that posts further tasks does not deadlock
      // on mutex_.
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
};

// A window stand-in that writes down what the frame does to it, in order.
class TRecordingHost : public IServiceCallHost, public IMessageService {
 public:
  // Members are built in declaration order, and ui comes before gate_, so Poster captures a queue
  // that is already constructed.
  TRecordingHost() : gate_(std::make_shared<TCallGate>(ui.Poster())) {}
  // Closing first makes any late post from a worker be refused instead of reaching ui after the
  // host is destroyed.
  ~TRecordingHost() override { gate_->Close(); }

  TUiQueue ui;
  TConnectionSettings settings{"http://", "127.0.0.1", "8080"};
  // Events are appended in call order, and the tests compare the whole sequence.
  std::vector<std::string> events;
  // Stays null unless a test sets it; CallRecorder hands it out as it is.
  std::shared_ptr<ICallRecorder> recorder;

  TConnectionSettings ConnectionSettings() const override { return settings; }
  std::string AccessPin() const override { return "1234"; }
  void ShowWait() override { events.push_back("show wait"); }
  void HideWait() override { events.push_back("hide wait"); }
  IMessageService& Messages() override { return *this; }
  std::shared_ptr<TCallGate> CallGate() override { return gate_; }
  std::shared_ptr<ICallRecorder> CallRecorder() override { return recorder; }
  void ShowMessage(const std::string& text) override { events.push_back("message: " + text); }
  void ShowInformation(const std::string& text, std::function<void()> on_close) override {
    events.push_back("information: " + text);
    // The dialog "closes" at once, so any follow-up runs within the same UI task.
    if (on_close) on_close();
  }
  void ShowConfirmation(const std::string& text, std::function<void(bool)> on_close) override {
    events.push_back("confirmation: " + text);
    // Answers every confirmation with true at once.
    if (on_close) on_close(true);
  }
  bool RunUntilEvents(size_t count) {
    // Returns false when fewer than `count` events exist after five seconds without a queued task.
    return ui.RunUntil([&] { return events.size() >= count; });
  }

 private:
  std::shared_ptr<TCallGate> gate_;
};

TCallReactions Recording(TRecordingHost& host) {
  // Initializes on_success, then `after`. Both capture host by reference, so the host must outlive
  // the call.
  return {[&host](const TCallOutcome& o) {
            host.events.push_back("success: " + o.envelope.envelope.data);
          },
          [&host] { host.events.push_back("after"); }};
}

TEST(CallFrame, WorkerUsesTheSettingsOfTheMomentTheCallStartedAndIsNotTheUiThread) {
  TRecordingHost host;
  std::thread::id worker_thread;
  std::string url;
  std::promise<void> go;
  auto started = go.get_future().share();
  TExchange exchange = [&](Json& descriptor, TCustomHTTPResponse& response) {
    // Bounded: a frame that ran the exchange on the caller's thread fails here
    // instead of waiting for itself.
    if (started.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return;
    worker_thread = std::this_thread::get_id();
    url = descriptor["url"].get<std::string>();
    response.status_code = 200;
    response.response_body = R"({"response_code":0,"response_data":[{"name":"P1"}]})";
  };
  StartServiceCall(host, endpoints::GetPrinterList, Json{{"pin", "1"}}, Recording(host), exchange);
  // The worker is still blocked on `go`, so this edit lands after the start but before the URL is
  // used.
  host.settings = {"https://", "elsewhere", "1"};  // edits after the start change nothing
  go.set_value();
  // Four events: show wait, hide wait, success, after.
  ASSERT_TRUE(host.RunUntilEvents(4));
  EXPECT_NE(worker_thread, std::this_thread::get_id());
  EXPECT_EQ(url, "http://127.0.0.1:8080/GetPrinterList");
  EXPECT_EQ(host.events, (std::vector<std::string>{"show wait", "hide wait",
                                                   R"(success: [{"name":"P1"}])", "after"}));
}

TEST(CallFrame, FailuresEndWithTheOverlayHiddenThenTheMessageThenTheFollowUp) {
  struct Case {
    const char* label;
    TExchange exchange;
    std::string message;
  };
  // The two cases fail at different points: an exception thrown inside the exchange, and a
  // well-formed answer whose response_code is not 0. Both must end in the same order of events.
  const Case cases[] = {
      {"throws before the exchange",
       [](Json&, TCustomHTTPResponse&) { throw std::runtime_error("out of sockets"); },
       "message: Ошибка: запрос к сервису не выполнен\r\nout of sockets"},
      {"refused by the service",
       [](Json&, TCustomHTTPResponse& r) {
         r.status_code = 200;
         r.response_body = R"({"response_code":3,"response_data":"kkm_not_found"})";
       },
       "message: Код ответа: 3\r\nТекст ответа: kkm_not_found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TRecordingHost host;
    StartServiceCall(host, endpoints::SaveKKM, Json{{"pin", "1"}}, Recording(host), c.exchange);
    ASSERT_TRUE(host.RunUntilEvents(4));
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"show wait", "hide wait", c.message, "after"}));
  }
}

TEST(CallFrame, EveryAnswerIsHandedOverBeforeItIsReadEvenARefusal) {
  TRecordingHost host;
  TCallReactions reactions = Recording(host);
  // on_answer is given the raw status and body even though the response code makes the call a
  // refusal, so there are five events.
  reactions.on_answer = [&host](const TCallOutcome& o) {
    host.events.push_back("answer: " + std::to_string(o.response.status_code) + " " +
                          o.response.response_body);
  };
  TExchange exchange = [](Json&, TCustomHTTPResponse& r) {
    r.status_code = 200;
    r.response_body = R"({"response_code":58,"response_data":"not_enough_cash"})";
  };
  StartServiceCall(host, endpoints::TradeOperation, Json{{"pin", "1"}}, reactions, exchange);
  ASSERT_TRUE(host.RunUntilEvents(5));
  EXPECT_EQ(host.events,
            (std::vector<std::string>{
                "show wait", "hide wait",
                R"(answer: 200 {"response_code":58,"response_data":"not_enough_cash"})",
                "message: Код ответа: 58\r\nТекст ответа: not_enough_cash", "after"}));
}

TEST(CallFrame, WhatTheWorkerPreparesOfTheAnswerReachesTheCompletion) {
  struct Case {
    const char* label;
    std::function<std::optional<std::string>(const TCustomHTTPResponse&)> prepare;
    std::string prepared;
  };
  // Taken on the test thread, which runs the completions, so prepare can tell if it was moved onto
  // that thread.
  const std::thread::id ui = std::this_thread::get_id();
  const Case cases[] = {
      {"on the worker",
       [ui](const TCustomHTTPResponse& r) -> std::optional<std::string> {
         // The marker text would make the expected event mismatch, so this case proves prepare ran
         // off the UI thread.
         if (std::this_thread::get_id() == ui) return "on the user-interface thread";
         return std::to_string(r.status_code) + " " + r.response_body;
       },
       R"(prepared: 200 {"response_code":0})"},
      {"nothing", [](const TCustomHTTPResponse&) { return std::nullopt; }, "prepared: none"},
      // A failure there loses only what it was making: the answer is read as ever.
      {"fails",
       [](const TCustomHTTPResponse&) -> std::optional<std::string> {
         // The frame treats the throw as "nothing prepared", and the answer is still read and
         // succeeds.
         throw std::runtime_error("disk full");
       },
       "prepared: none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TRecordingHost host;
    TCallReactions reactions = Recording(host);
    reactions.prepare = c.prepare;
    reactions.on_answer = [&host](const TCallOutcome& o) {
      host.events.push_back("prepared: " + o.prepared.value_or("none"));
    };
    TExchange exchange = [](Json&, TCustomHTTPResponse& r) {
      r.status_code = 200;
      r.response_body = R"({"response_code":0})";
    };
    StartServiceCall(host, endpoints::TradeOperation, Json{{"pin", "1"}}, reactions, exchange);
    ASSERT_TRUE(host.RunUntilEvents(5));
    EXPECT_EQ(host.events, (std::vector<std::string>{"show wait", "hide wait", c.prepared,
                                                     "success: ", "after"}));
  }
}

TEST(CallFrame, AReactionThatFailsOnTheAnswerEndsInAMessageNotACrash) {
  TRecordingHost host;
  // The page expects a list inside the object but the service sent none.
  TCallReactions reactions{[](const TCallOutcome& o) {
                             // at(0) on an object is expected to throw here, inside the
                             // completion.
                             for (const Json& row : o.envelope.envelope.data_json.at(0)) (void)row;
                           },
                           [&host] {
                             host.events.push_back("after");
                             // The follow-up throws too; the test expects a second message, after
                             // the "after" event.
                             throw std::runtime_error("follow-up failed");
                           }};
  TExchange exchange = [](Json&, TCustomHTTPResponse& r) {
    r.status_code = 200;
    r.response_body = R"({"response_code":0,"response_data":{"name":"P1"}})";
  };
  StartServiceCall(host, endpoints::SaveKKM, Json{{"pin", "1"}}, reactions, exchange);
  ASSERT_TRUE(host.RunUntilEvents(5));
  const std::string prefix = "message: Ошибка: ответ сервиса не удалось обработать\r\n";
  EXPECT_EQ(host.events[0], "show wait");
  EXPECT_EQ(host.events[1], "hide wait");
  // Starts-with check on the processing-error line; the exception's text follows it.
  EXPECT_EQ(host.events[2].rfind(prefix, 0), 0u) << host.events[2];
  EXPECT_GT(host.events[2].size(), prefix.size());  // the reason follows
  EXPECT_EQ(host.events[3], "after");
  EXPECT_EQ(host.events[4],
            "message: Ошибка: ответ сервиса не удалось обработать\r\nfollow-up failed");
}

TEST(CallGate, PassesTasksOnWhileOpenAndRefusesThemOnceClosed) {
  std::vector<std::string> queued;
  bool accept = true;
  // Records every task the poster sees and reports `accept` as the outcome of posting.
  TCallGate gate([&](std::function<void()>) {
    queued.push_back("task");
    return accept;
  });
  EXPECT_TRUE(gate.Post([] {}));
  accept = false;  // the toolkit could not queue it
  // While open, Post returns whatever the poster reported.
  EXPECT_FALSE(gate.Post([] {}));
  gate.Close();
  accept = true;
  // After Close, Post is false without calling the poster, so `queued` stays at two.
  EXPECT_FALSE(gate.Post([] {}));
  EXPECT_EQ(queued.size(), 2u);  // nothing reaches the queue after Close
}

// Keeps what the frame records, as the call journal would.
class TRecords : public ICallRecorder {
 public:
  void Record(TCallRecord record) override {
    // Records may arrive from a worker thread while the test reads them with Taken.
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }
  std::vector<TCallRecord> Taken() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can read it without holding the lock.
    return records_;
  }

 private:
  std::mutex mutex_;
  std::vector<TCallRecord> records_;
};

TEST(CallFrame, EveryCallIsRecordedBeforeItsCompletionPerformedOrNot) {
  TRecordingHost host;
  auto records = std::make_shared<TRecords>();
  host.recorder = records;
  TCallReactions reactions = Recording(host);
  // By the time the page sees the answer, the journal has the call.
  reactions.on_answer = [&](const TCallOutcome&) {
    // Runs on the UI thread after the record is made, so the count seen is already 1.
    host.events.push_back("recorded: " + std::to_string(records->Taken().size()));
  };
  TExchange exchange = [](Json&, TCustomHTTPResponse& r) {
    r.status_code = 200;
    r.status_text = "OK";
    r.response_body = R"({"response_code":58,"response_data":"not_enough_cash"})";
  };
  StartServiceCall(host, endpoints::TradeOperation, Json{{"pin", "1111"}, {"sum", 10}}, reactions,
                   exchange);
  ASSERT_TRUE(host.RunUntilEvents(5));
  EXPECT_EQ(host.events[2], "recorded: 1");

  // With no scheme, the call fails before any exchange, yet it is still recorded.
  host.settings.scheme.clear();  // no scheme: the call cannot be made
  StartServiceCall(host, endpoints::Ping, Json{{"pin", "1234"}}, Recording(host), exchange);
  // Nine events: five from the sale (with the on_answer event), then four from the ping: show,
  // hide, message, after.
  ASSERT_TRUE(host.RunUntilEvents(9));

  const std::vector<TCallRecord> taken = records->Taken();
  ASSERT_EQ(taken.size(), 2u);
  const TCallRecord& sale = taken[0];
  EXPECT_EQ(sale.path, "/TradeOperation");
  EXPECT_EQ(sale.url, "http://127.0.0.1:8080/TradeOperation");
  // The request body is recorded in compact form, keys in the order given.
  EXPECT_EQ(sale.request_body.text, R"({"pin":"1111","sum":10})");
  EXPECT_EQ(sale.request_headers, (THttpHeaders{{"Content-Type", "application/json"},
                                                {"Accept", "application/json"},
                                                {"Authorization", "Bearer kwyr"}}));
  EXPECT_EQ(sale.status, 200);
  EXPECT_EQ(sale.response_code, 58);
  EXPECT_EQ(sale.response_body.text, R"({"response_code":58,"response_data":"not_enough_cash"})");
  EXPECT_GT(sale.started.time_since_epoch().count(), 0);

  const TCallRecord& ping = taken[1];
  EXPECT_EQ(ping.path, "/Ping");
  // Sequence numbers grow from call to call.
  EXPECT_GT(ping.sequence, sale.sequence);
  EXPECT_EQ(ping.status, 0);
  EXPECT_EQ(ping.transport_error, "no connection scheme is selected (http:// or https://)");
  // The failed call gets no URL, status 0 and the transport error text.
  EXPECT_EQ(ping.url, "");
}

}  // namespace
}  // namespace fiscora
