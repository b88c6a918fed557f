/*
 * Drives the configurator window's connection check against a local HTTP server whose status, body
 * and content type each test sets, then reads back what the window's message service recorded.
 * TLoopbackService records the body and Authorization header of each /Ping request, and it can
 * hold replies back until released, so a test can inspect the window while a call is still out.
 * ConnectionCheck fills the port and PIN through the window's own widgets, clicks the check button
 * and waits for the next recorded message. It also checks that the wait overlay is up during the
 * call and gone when the message appears.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "api/service_call.h"
#include "support/loopback.h"
#include "support/sim_test_client.h"
#include "window_fixture.h"

namespace fiscora::testing {
namespace {

// A stand-in for the cash core on loopback, answering "/Ping" as told.
class TLoopbackService {
 public:
  TLoopbackService() {
    // The handler runs on the server's thread, so request details are stored under mutex_ for the
    // test thread to read. hits_ is counted before any hold, so a test can see that the request
    // arrived while its reply is still kept back.
    loopback_.server.Post("/Ping", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        last_body_ = req.body;
        last_authorization_ = req.get_header_value("Authorization");
      }
      ++hits_;
      // While held, the handler blocks on the shared future for up to ten seconds; Release or the
      // destructor ends the wait sooner by fulfilling the promise.
      if (hold_) release_.wait_for(std::chrono::seconds(10));
      // The answer is read under the lock at reply time, so any Answer call made before the
      // request is served decides the reply.
      std::lock_guard<std::mutex> lock(mutex_);
      res.status = status_;
      res.set_content(body_, content_type_);
    });
    EXPECT_TRUE(loopback_.Start());
  }
  ~TLoopbackService() {
    // Fulfilling the promise first lets a handler that is still held return before the server
    // stops. After Release, hold_ is false, so the promise is not set a second time, which
    // std::promise refuses with an exception.
    if (hold_) release_promise_.set_value();
    loopback_.Stop();
  }

  void Answer(int status, std::string body, std::string content_type = "application/json") {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::move(body);
    content_type_ = std::move(content_type);
  }
  // Keeps every answer back until Release().
  void Hold() {
    hold_ = true;
    // Must be called before the request arrives, because the handler looks at release_ only when
    // hold_ is set. A promise hands out its future once, so Hold works once per service.
    release_ = release_promise_.get_future().share();
  }
  // Call only after Hold and only once, since the promise can be fulfilled just one time.
  void Release() { release_promise_.set_value(), hold_ = false; }

  int port() const { return loopback_.port; }
  int hits() const { return hits_; }
  std::string last_body() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_body_;
  }
  std::string last_authorization() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_authorization_;
  }

 private:
  TLoopbackServer<httplib::Server> loopback_;
  // Atomic because the server thread writes hits_ and reads hold_ while the test thread touches
  // them too.
  std::atomic<int> hits_{0};
  std::atomic<bool> hold_{false};
  std::promise<void> release_promise_;
  std::shared_future<void> release_;
  std::mutex mutex_;
  int status_ = 200;
  // The success envelope, which is the reply until Answer changes it.
  std::string body_ = R"({"response_code":0,"response_data":""})";
  std::string content_type_ = "application/json";
  std::string last_body_;
  std::string last_authorization_;
};

class ConnectionCheck : public WindowTest {
 protected:
  // The host field keeps whatever the window already holds; only port and PIN are set, and the
  // button must then be enabled.
  void PointAt(int port, const char* pin = "1234") {
    Find<QLineEdit>("edFiscoraPort")->setText(QString::number(port));
    Find<QLineEdit>("edAccessPin")->setText(pin);
    ASSERT_TRUE(Check()->isEnabled());
  }
  QPushButton* Check() { return Find<QPushButton>("btnCheckConnectionToFiscora"); }
  // Clicks the check button and waits for the message that ends the call.
  TShownMessage RunCheck() {
    // Counting from the current size lets RunCheck be called repeatedly on one fixture, each time
    // waiting only for the message its own click caused.
    const size_t before = messages.shown.size();
    QTest::mouseClick(Check(), Qt::LeftButton);
    // No events are processed between the click and this check, so the overlay must already be
    // shown when the click handler returns.
    EXPECT_TRUE(window->WaitLayout()->isVisible());  // up until the completion runs
    EXPECT_TRUE(WaitFor([&] { return messages.shown.size() > before; }, 15000));
    EXPECT_FALSE(window->WaitLayout()->isVisible());
    // With no message, the returned record has overlay_visible set, so the caller's overlay
    // assertion fails as well as the wait.
    if (messages.shown.size() <= before) return {"<no message>", true, false};
    return messages.shown.back();
  }
};

TEST_F(ConnectionCheck, ServiceAnswersAreReportedAfterTheOverlayIsGone) {
  TLoopbackService service;
  PointAt(service.port());

  // Built outside the table so the case's const char* body points into a string that lives for the
  // whole loop.
  const std::string deep_body = R"({"response_code":0,"response_data":)" +
                                std::string(100000, '[') + std::string(100000, ']') + "}";
  struct Case {
    int status;
    const char* body;
    const char* content_type;
    std::string message;
    bool prefix_only;
  };
  // One service answers every case in turn, so the hit count and last request checked after the
  // loop cover all five calls.
  const Case cases[] = {
      {200, R"({"response_code":0,"response_data":""})", "application/json",
       "Соединение установлено", false},
      {403, R"({"response_code":1,"response_data":"Неверный ПИН-код администратора"})",
       "application/json", "Ошибка соединения\r\nНеверный ПИН-код администратора", false},
      {403, "<html><body>Forbidden</body></html>", "text/html",
       "Ошибка: ответ сервиса не является JSON\r\n[403] Forbidden\r\n", true},
      {503, R"({"response_code":99,"response_data":"maintenance"})", "application/json",
       "Ошибка соединения\r\n[503] Service Unavailable\r\nmaintenance", false},
      // 100,000 nested arrays (about 200 KB): refused at the reader's depth limit.
      {403, deep_body.c_str(), "application/json",
       "Ошибка: ответ сервиса не является JSON\r\n[403] Forbidden\r\nNesting too deep. (Line: 1 "
       "Col: 547)",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    service.Answer(c.status, c.body, c.content_type);
    TShownMessage shown = RunCheck();
    EXPECT_FALSE(shown.overlay_visible);
    EXPECT_FALSE(shown.information);
    // The HTML case compares only its start; after the status line comes whatever the JSON reader
    // reports about the page.
    if (c.prefix_only)
      EXPECT_EQ(shown.text.substr(0, c.message.size()), c.message) << shown.text;
    else
      EXPECT_EQ(shown.text, c.message);
  }
  // Five cases, five requests: each check makes exactly one call.
  EXPECT_EQ(service.hits(), 5);
  // The PIN from PointAt's default travels as a JSON body, and the header carries the fixed bearer
  // value the window sends.
  EXPECT_EQ(service.last_body(), R"({"pin":"1234"})");
  EXPECT_EQ(service.last_authorization(), "Bearer kwyr");
}

TEST_F(ConnectionCheck, NobodyListeningShowsTheTransportMessageOnTheNextLine) {
  // No server listens here, so the message is the connection-error heading followed by the
  // transport's own text.
  PointAt(UnusedPort());
  TShownMessage shown = RunCheck();
  EXPECT_FALSE(shown.overlay_visible);
  const std::string prefix = "Ошибка соединения\r\n";
  ASSERT_EQ(shown.text.substr(0, prefix.size()), prefix);
  EXPECT_GT(shown.text.size(), prefix.size());  // the runner's own words follow
}

TEST_F(ConnectionCheck, TheStandInServiceTakesTheAdministratorPinOnly) {
  // The fixture runs the simulated service, which accepts 1234 and refuses 1111; for the refusal
  // only the heading is fixed, and the reason after it is not compared.
  sim::test::SimFixture sim;
  ASSERT_TRUE(sim.started()) << sim.error();
  PointAt(sim.port(), "1234");
  EXPECT_EQ(RunCheck().text, "Соединение установлено");
  Find<QLineEdit>("edAccessPin")->setText("1111");  // a cashier's PIN
  const TShownMessage refused = RunCheck();
  // rfind starting at position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(refused.text.rfind("Ошибка соединения\r\n", 0), 0u) << refused.text;
  EXPECT_GT(refused.text.size(), std::string("Ошибка соединения\r\n").size());  // the reason
}

TEST_F(ConnectionCheck, ACallThatCannotStartStillEndsWithAMessage) {
  PointAt(UnusedPort());
  // Index -1 leaves no scheme selected, so the request cannot be built; the call must still end
  // with a message and a hidden overlay.
  Find<QComboBox>("cbHTTPScheme")->setCurrentIndex(-1);
  TShownMessage shown = RunCheck();
  EXPECT_FALSE(shown.overlay_visible);
  EXPECT_EQ(shown.text.rfind("Ошибка: запрос к сервису не выполнен\r\n", 0), 0u) << shown.text;
}

TEST_F(ConnectionCheck, WhileTheCallIsOutTheWindowTakesNoClicksOrKeys) {
  TLoopbackService service;
  // Set before the click so the single request stays open while input is tried.
  service.Hold();
  PointAt(service.port());
  auto* host = Find<QLineEdit>("edFiscoraHost");
  QTest::mouseClick(Check(), Qt::LeftButton);
  ASSERT_TRUE(window->WaitLayout()->isVisible());
  EXPECT_TRUE(window->WaitLayout()->Indicator()->isVisible());
  // The overlay covers the whole window, which puts every control underneath it.
  EXPECT_EQ(window->WaitLayout()->geometry(), window->rect());
  // Waiting for the hit makes sure the request is on the server and blocked before any input is
  // tried.
  ASSERT_TRUE(WaitFor([&] { return service.hits() == 1; }));

  // A click where the button is, delivered the way the window system does it.
  QPoint at = Check()->mapTo(window.get(), Check()->rect().center());
  // Sent to the window handle at the button's spot, so Qt's own hit testing chooses the receiver,
  // which is the overlay on top.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
  // Input aimed straight at controls under the veil.
  QTest::mouseClick(Check(), Qt::LeftButton);
  QTest::keyClicks(host, "9");
  QTest::mouseClick(Find<QToolButton>("btnMainAction"), Qt::LeftButton);
  // The host keeps its text and the menu stayed closed, so neither the key nor the menu button
  // click got through.
  EXPECT_EQ(host->text(), "127.0.0.1");
  EXPECT_FALSE(window->IsMainMenuOpen());

  service.Release();
  // Exactly one message: a second check started by a blocked click would add another.
  ASSERT_TRUE(WaitFor([&] { return messages.shown.size() == 1; }, 15000));
  EXPECT_FALSE(messages.shown[0].overlay_visible);
  EXPECT_EQ(messages.shown[0].text, "Соединение установлено");
  EXPECT_EQ(service.hits(), 1);  // the blocked clicks started no second call
  QTest::keyClicks(host, "9");   // and input works again afterwards
  EXPECT_EQ(host->text(), "127.0.0.19");
}

}  // namespace
}  // namespace fiscora::testing
