/*
 * Tests for StartServiceCall and for handing log entries from worker threads to the user-interface
 * thread. TRecordingHost serves as both the call host and its message service, and turns each
 * overlay change, message and reaction into a string in `events`, in the order they happen.
 * Recording supplies the reactions. Each call test injects a TExchange that runs off the
 * user-interface thread, waits with QTest::qWaitFor until the expected number of events exists,
 * then compares their order. The log test installs a TQtLogDispatcher and shows that a worker's
 * WriteLog blocks until the user-interface thread processes its events.
 */
#include <unistd.h>

#include <QThread>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "api/service_call.h"
#include "app/log_dispatcher_qt.h"
#include "log/log_writer.h"
#include "window_fixture.h"

namespace fiscora::testing {
namespace {

// A window stand-in that writes down what the frame does to it, in order.
class TRecordingHost : public IServiceCallHost, public IMessageService {
 public:
  // context_ is declared before gate_, so it already exists when its address is handed to the
  // gate; swapping the two fields would pass the address of an unbuilt object.
  TRecordingHost() : gate_(std::make_shared<TCallGate>(&context_)) {}
  // The destructor body runs before any field is destroyed, so the gate is closed while context_
  // still exists.
  ~TRecordingHost() override { gate_->Close(); }

  // ConnectionSettings returns this field by value on each call, so a test can edit it after a
  // call has started and check which values the call used.
  TConnectionSettings settings{"http://", "127.0.0.1", "8080"};
  // Each entry is one thing the frame did, in order; the tests wait on its size, so every extra or
  // missing event shows up as a wrong count.
  std::vector<std::string> events;

  TConnectionSettings ConnectionSettings() const override { return settings; }
  void ShowWait() override { events.push_back("show wait"); }
  void HideWait() override { events.push_back("hide wait"); }
  IMessageService& Messages() override { return *this; }
  std::shared_ptr<TCallGate> CallGate() override { return gate_; }
  void ShowMessage(const std::string& text) override { events.push_back("message: " + text); }
  void ShowInformation(const std::string& text, std::function<void()> on_close) override {
    events.push_back("information: " + text);
    // on_close runs at once, as if the dialog had been closed, so a follow-up that waits for the
    // close goes on without a user.
    if (on_close) on_close();
  }

 private:
  QObject context_;
  std::shared_ptr<TCallGate> gate_;
};

// The host is captured by reference, so it must outlive the call; each test waits for the final
// event before the host leaves scope.
TCallReactions Recording(TRecordingHost& host) {
  return {[&host](const TCallOutcome& o) {
            host.events.push_back("success: " + o.envelope.envelope.data);
          },
          [&host] { host.events.push_back("after"); }};
}

TEST(CallFrame, WorkerUsesTheSettingsOfTheMomentTheCallStartedAndTouchesNoUiThread) {
  TestApp();
  TRecordingHost host;
  // Starts true, so an exchange that never ran still fails the check at 161.
  std::atomic<bool> on_ui_thread{true};
  std::string url;
  std::promise<void> go;
  // The exchange blocks on this future until after the settings edit at 158, so the edit lands
  // while the call is still pending.
  auto gate_open = go.get_future().share();
  TExchange exchange = [&](Json& descriptor, TCustomHTTPResponse& response) {
    gate_open.wait();
    on_ui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
    url = descriptor["url"].get<std::string>();
    response.status_code = 200;
    response.response_body = R"({"response_code":0,"response_data":[{"name":"P1"}]})";
  };
  StartServiceCall(host, endpoints::GetPrinterList, Json{{"pin", "1"}}, Recording(host), exchange);
  host.settings = {"https://", "elsewhere", "1"};  // edits after the start change nothing
  go.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.events.size() == 4; }, 5000));
  EXPECT_FALSE(on_ui_thread);
  EXPECT_EQ(url, "http://127.0.0.1:8080/GetPrinterList");
  // The overlay is hidden before any reaction runs, and the success reaction receives only the
  // response_data part of the body.
  EXPECT_EQ(host.events, (std::vector<std::string>{"show wait", "hide wait",
                                                   R"(success: [{"name":"P1"}])", "after"}));
}

TEST(CallFrame, FailuresEndWithTheOverlayHiddenThenTheMessageThenTheFollowUp) {
  TestApp();
  struct Case {
    const char* label;
    TExchange exchange;
    std::string message;
  };
  // One failure is thrown inside the exchange and one is an answer with a non-zero response_code;
  // both must end in the same order of events.
  const Case cases[] = {
      {"throws before the exchange",
       [](Json&, TCustomHTTPResponse&) { throw std::runtime_error("out of sockets"); },
       "message: Ошибка: запрос к сервису не выполнен\r\nout of sockets"},
      {"refused by the service",
       [](Json&, TCustomHTTPResponse& r) {
         r.status_code = 200;
         r.response_body = R"({"response_code":3,"response_data":"kkm_not_found"})";
       },
       "message: Response code: 3\r\nResponse text: kkm_not_found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh host for each case, so the four events counted are that case's alone.
    TRecordingHost host;
    StartServiceCall(host, endpoints::SaveKKM, Json{{"pin", "1"}}, Recording(host), c.exchange);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.events.size() == 4; }, 5000));
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"show wait", "hide wait", c.message, "after"}));
  }
}

TEST(CallFrame, AReactionThatFailsOnTheAnswerEndsInAMessageNotACrash) {
  TestApp();
  TRecordingHost host;
  // The page expects a list but the service sent an object.
  TCallReactions reactions{[](const TCallOutcome& o) {
                             // at(0) on an object fails; the frame turns that failure into the
                             // message checked at 215.
                             for (const Json& row : o.envelope.envelope.data_json.at(0)) (void)row;
                           },
                           [&host] {
                             host.events.push_back("after");
                             // The follow-up records "after" and then throws, which yields a
                             // second message as the fifth event.
                             throw std::runtime_error("follow-up failed");
                           }};
  TExchange exchange = [](Json&, TCustomHTTPResponse& r) {
    r.status_code = 200;
    r.response_body = R"({"response_code":0,"response_data":{"name":"P1"}})";
  };
  StartServiceCall(host, endpoints::GetKKMList, Json{{"pin", "1"}}, reactions, exchange);
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.events.size() == 5; }, 5000));
  const std::string prefix = "message: Ошибка: ответ сервиса не удалось обработать\r\n";
  EXPECT_EQ(host.events[0], "show wait");
  EXPECT_EQ(host.events[1], "hide wait");
  // rfind with a start of 0 returns 0 only when the text begins with the prefix.
  EXPECT_EQ(host.events[2].rfind(prefix, 0), 0u) << host.events[2];
  EXPECT_GT(host.events[2].size(), prefix.size());  // the reason follows
  EXPECT_EQ(host.events[3], "after");
  EXPECT_EQ(host.events[4],
            "message: Ошибка: ответ сервиса не удалось обработать\r\nfollow-up failed");
}

TEST(LogHandOver, AnEntryFromAWorkerIsWrittenByTheUiThreadWhileTheWorkerWaits) {
  TestApp();
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("fiscora_ui_log_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string file = (folder / "worker.log").string();
  // Removes a file left by an earlier run, so the exists check at 249 means something.
  fs::remove(file);
  const auto file_text = [&file] {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };

  TQtLogDispatcher dispatcher;
  // Reset to nullptr at 258, before the dispatcher on the stack goes away.
  SetLogDispatcher(&dispatcher);
  std::atomic<bool> returned{false};
  std::string seen_on_return;
  std::thread worker([&] {
    WriteLog(file, "from a worker", ltInfo);
    seen_on_return = file_text();
    returned = true;
  });
  // The UI thread is busy elsewhere: the worker's entry waits for it, unwritten.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // After 200 ms the worker is still inside WriteLog and no file exists, because the
  // user-interface thread has not yet taken its events.
  EXPECT_FALSE(returned.load());
  EXPECT_FALSE(fs::exists(file));
  // Once the UI thread takes its events the entry is written and the worker goes on.
  EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
  worker.join();
  // The worker read the file right after WriteLog returned, so the entry was on disk before the
  // worker went on.
  EXPECT_NE(seen_on_return.find("]: from a worker\r\n"), std::string::npos) << seen_on_return;

  // On the UI thread itself the entry is written inside the call.
  WriteLog(file, "from the UI thread");
  EXPECT_NE(file_text().find("]: from the UI thread\r\n"), std::string::npos);
  SetLogDispatcher(nullptr);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace fiscora::testing
