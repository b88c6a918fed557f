/*
 * Builds a configurator window for each test, with a message service that records every text it is
 * asked to show together with whether the wait overlay was visible at that moment. Tests look up
 * widgets by object name and poll conditions while Qt events keep running.
 */
#pragma once

// A main window with a message service that records what it was asked to show.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_configurator.h"
#include "widgets/appearance.h"
#include "widgets/busy_indicator.h"
#include "widgets/wait_overlay.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace fiscora::testing {

struct TShownMessage {
  std::string text;
  bool overlay_visible;  // was the wait overlay still up when the message appeared?
  bool information;
  bool question = false;
};

// Information and confirmation calls run their close callback at once, the confirmation with
// confirm, so code after the dialog runs inside the same call.
class TRecordingMessages : public IMessageService {
 public:
  QWidget* overlay = nullptr;
  std::vector<TShownMessage> shown;
  bool confirm = true;  // the answer to every confirmation

  void ShowMessage(const std::string& text) override {
    shown.push_back({text, overlay != nullptr && overlay->isVisible(), false});
  }
  void ShowInformation(const std::string& text, std::function<void()> on_close) override {
    shown.push_back({text, overlay != nullptr && overlay->isVisible(), true});
    if (on_close) on_close();
  }
  void ShowConfirmation(const std::string& text, std::function<void(bool)> on_close) override {
    shown.push_back({text, overlay != nullptr && overlay->isVisible(), false, true});
    if (on_close) on_close(confirm);
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::ApplyAppearance(*qApp);
    window = std::make_unique<TfrmConfigurator>(&messages);
    // Set once the window exists, since the overlay belongs to it; until then, records would show
    // overlay_visible false.
    messages.overlay = window->WaitLayout();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 5000));
  }
  // Destroys the window first; messages, which the window holds a pointer to, is declared earlier
  // and so outlives it either way.
  void TearDown() override { window.reset(); }

  template <class W = QWidget>
  W* Find(const char* name) {
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    // A missing name fails the test but still returns nullptr to the caller.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString HeaderText() { return Find<QLabel>("lblHeader")->text(); }
  bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
    return QTest::qWaitFor(condition, ms);
  }

  TRecordingMessages messages;
  std::unique_ptr<TfrmConfigurator> window;
};

}  // namespace fiscora::testing
