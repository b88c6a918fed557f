#pragma once

// A page of the administration pages on its own: a stand-in main window, the
// stand-in service on a free loopback port and a scripted service for failures.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/page_host.h"
#include "support/scripted_service.h"
#include "support/sim_test_client.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace fiscora::testing {

template <class TPageClass>
class AdminPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.started()) << sim.error();
    ASSERT_TRUE(scripted.started());
    UseSim();
    page = std::make_unique<TPageClass>(host);
    page->resize(330, 587);
    page->show();
    host.current_page = page.get();
  }
  void TearDown() override {
    Settle();
    page.reset();
  }

  void UseSim() { host.settings.port = std::to_string(sim.port()); }
  void UseScripted() { host.settings.port = std::to_string(scripted.port()); }

  // Waits until no call of the page is out (follow-up calls included).
  bool Settle() {
    return QTest::qWaitFor([&] { return !host.wait_shown; }, 15000);
  }

  template <class W>
  W* Find(const char* name) {
    W* w = page->template findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Presses `button` as the user does, so that what its signal is connected to runs;
  // only a button the user can see can be pressed.
  void Press(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString() << " is not shown";
    QTest::mouseClick(button, Qt::LeftButton);
  }
  void Press(const char* name) { Press(Find<QAbstractButton>(name)); }
  // Clicks `row` of `list` as the user does.
  void ClickRow(QListWidget* list, QListWidgetItem* row) {
    ASSERT_NE(row, nullptr);
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
  }

  // The messages shown since the last call, then forgotten.
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> taken;
    taken.swap(host.messages);
    return taken;
  }

  // Where a scripted answer comes from: the scripted service, or a port that
  // nobody listens on (status 0).
  enum class TFrom { Scripted, Nobody };
  // A call of the page and the answer it gets.
  struct TAnswered {
    const char* what;
    std::function<void()> action;  // starts the call
    const char* path;
    TFrom from;
    int status;
    std::string body;
  };
  // Scripts the answer, points the page there, runs the action (and what follows
  // it) and returns the messages it showed.
  std::vector<std::string> RunAnswered(const TAnswered& call) {
    scripted.Answer(call.path, call.status, call.body);
    host.settings.port =
        std::to_string(call.from == TFrom::Nobody ? UnusedPort() : scripted.port());
    call.action();
    EXPECT_TRUE(Settle());
    return TakeMessages();
  }

  // Icon-only buttons say what they do, in their name and their tooltip alike.
  void ExpectIconButtonsNamed() {
    for (QAbstractButton* button : page->template findChildren<QAbstractButton*>()) {
      if (!button->text().isEmpty() || button->icon().isNull()) continue;
      EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
      EXPECT_EQ(button->toolTip(), button->accessibleName()) << button->objectName().toStdString();
    }
  }

  TRecordingPageHost host;
  sim::test::SimFixture sim{sim::test::TestOptions()};
  TScriptedService scripted;
  std::unique_ptr<TPageClass> page;
};

}  // namespace fiscora::testing
