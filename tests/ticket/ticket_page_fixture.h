#pragma once

// What the ticket page's tests share: the page against a stand-in main window,
// the scripted cash core on loopback (which keeps what it is sent) as the page's
// service, and typing and clicking as a user does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/loopback.h"
#include "support/page_host.h"
#include "support/scripted_service.h"
#include "support/test_folder.h"
#include "ticket/ticket_page.h"
#include "viewer/frm_document_image.h"
#include "widgets/appearance.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace fiscora::ticket_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The answer to a closed sale as the service gives it.
inline std::string SaleAnswer(const char* extra_body = "") {
  return std::string(
             R"({"response_code":0,"response_data":{"fiscal_id":"100500","qr_code":"",)"
             R"("fr_shift_number":3,"shift_document_number":7,)"
             R"("reg_info":{"org":{"title":"ТОО \"Аружан Маркет\"","inn":"123456789012"},)"
             R"("pos":{"address":"Алматы"},"kkm":{"serial_number":"KTC0012","fns_kkm_id":"600"}},)"
             R"("body":{"operation":2,"fr_shift_number":3,"shift_document_number":7,)"
             R"("printed_document_number_old":"100500",)"
             R"("printed_ticket":"http://consumer.oofd.kz/?i=100500&f=600",)") +
         extra_body +
         R"("amounts":{"total":{"bills":900},"taken":{"bills":1000},"change":{"bills":100,"coins":25}},)"
         R"("itemsList":[{"type":1,"commodity":{"name":"Pepsi 1 л","quantity":2000,)"
         R"("price":{"bills":450},"sum":{"bills":900}}}],"paymentsList":[{"type":0,"sum":{"bills":1000}}]}}})";
}

class TicketPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.started());
    PointAt(service.port());
    ui::ApplyAppearance(*qApp);
    host.viewer = &viewer;
    folder = test::FreshTestFolder("fiscora_ticket_page");
    page = std::make_unique<TTicketPage>(host);
    page->SetDumpFolder(folder.string());
    page->SetConfirmation([this](const std::string& text, std::function<void(bool)> answered) {
      questions.push_back(text);
      answered(answer_yes);
    });
    page->resize(330, 600);
    page->ClearTicket();
  }
  void TearDown() override {
    page.reset();
    viewer.hide();
    std::filesystem::remove_all(folder);
  }

  template <class W = QWidget>
  W* Find(const char* name) {
    W* w = page->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  QString Text(const char* name) { return Find<QLabel>(name)->text(); }
  // Types as a user does: the edit's filter and its change tracking apply.
  void Type(const char* name, const QString& text) {
    QLineEdit* edit = Edit(name);
    edit->setFocus();
    edit->end(false);
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, char(c.unicode()));
      } else {  // a key the test library cannot name: the text it types
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
      }
    }
  }
  void Retype(const char* name, const QString& text) {
    Edit(name)->selectAll();
    QTest::keyClick(Edit(name), Qt::Key_Delete);
    Type(name, text);
  }
  void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }

  // Adds a position as a user does: its type, name, price and quantity, then the button.
  void AddItem(int type, const QString& name, const QString& price, const QString& quantity) {
    Find<QComboBox>("cbItemType")->setCurrentIndex(type);
    Retype("edItemName", name);
    Retype("edPrice", price);
    Retype("edQuantity", quantity);
    Click("btnAddItem");
  }
  void PointAt(int port) { host.settings.port = std::to_string(port); }
  // Runs a button that calls the service and waits for its completion to end.
  bool RunCall(const char* button) {
    Click(button);
    if (!host.wait_shown) return false;  // no call was started
    return QTest::qWaitFor([&] { return !host.wait_shown; }, 15000);
  }

  testing::TScriptedService service;  // the page's service unless a test points elsewhere
  testing::TRecordingPageHost host;
  TfrmDocumentImage viewer;
  std::filesystem::path folder;
  std::unique_ptr<TTicketPage> page;
  std::vector<std::string> questions;
  bool answer_yes = true;
};

}  // namespace fiscora::ticket_test
