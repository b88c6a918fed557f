#include "widgets/message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <stdexcept>

#include "widgets/appearance.h"

namespace fiscora {
namespace {

// The modal box currently open, if any.
TMessageBox* OpenBox() {
  return qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
}

TEST(QtMessageService, AFailingFollowUpOfAnInformationDialogEndsInAMessage) {
  QWidget parent;
  TQtMessageService messages(&parent);
  bool follow_up_ran = false;
  messages.ShowInformation("Касса удалена.", [&] {
    follow_up_ran = true;
    throw std::runtime_error("the list could not be read");
  });
  TMessageBox* info = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((info = OpenBox()) != nullptr, 5000);
  EXPECT_EQ(info->Text(), QStringLiteral("Касса удалена."));

  // Closing the dialog runs the follow-up; its failure opens a modal box, which the
  // timer reads and closes.
  QString shown;
  QTimer::singleShot(0, [&] {
    std::function<void()> poll = [&] {
      TMessageBox* box = OpenBox();
      if (box != nullptr && box != info) {
        shown = box->Text();
        box->accept();
      } else {
        QTimer::singleShot(20, poll);
      }
    };
    poll();
  });
  info->accept();
  EXPECT_TRUE(follow_up_ran);
  EXPECT_TRUE(shown.contains(QStringLiteral("the list could not be read"))) << shown.toStdString();
}

TEST(QtMessageService, AConfirmationAnswersYesOnlyForYes) {
  QWidget parent;
  TQtMessageService messages(&parent);
  struct Case {
    const char* how;
    std::function<void(TMessageBox*)> close;
    bool yes;
  };
  const Case cases[] = {
      {"Yes", [](TMessageBox* box) { box->findChild<QPushButton*>("Yes")->click(); }, true},
      {"No", [](TMessageBox* box) { box->findChild<QPushButton*>("No")->click(); }, false},
      {"Enter takes the default", [](TMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
       true},
      {"Escape", [](TMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    int answers = 0;
    bool answer = !c.yes;
    messages.ShowConfirmation("Удалить позицию?\r\n\r\nPepsi 1 л", [&](bool yes) {
      ++answers;
      answer = yes;
    });
    TMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = OpenBox()) != nullptr, 5000);
    EXPECT_EQ(box->Text(), QStringLiteral("Удалить позицию?\n\nPepsi 1 л"));
    EXPECT_EQ(answers, 0);  // asynchronous: nothing is answered while it is open
    auto* yes = box->findChild<QPushButton*>("Yes");
    ASSERT_NE(yes, nullptr);
    EXPECT_TRUE(yes->isDefault());
    EXPECT_EQ(yes->text(), QStringLiteral("Да"));
    EXPECT_EQ(box->findChild<QPushButton*>("No")->text(), QStringLiteral("Нет"));
    c.close(box);
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 5000);
    EXPECT_EQ(answer, c.yes);
  }
}

TEST(QtMessageService, BoxesStayWithinTheWindowTheyBelongTo) {
  ui::ApplyAppearance(*qApp);
  QWidget window;
  window.resize(330, 657);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
  TQtMessageService messages(&window);
  const std::string text =
      "Ошибка соединения\r\nFailed to connect to 192.168.100.200 port 18931 after 3 ms: "
      "Couldn't connect to server";

  // The modal box: read and closed by a timer while it runs.
  int message_width = 0;
  QTimer::singleShot(0, [&] {
    std::function<void()> poll = [&] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        message_width = box->width();
        box->close();
      } else {
        QTimer::singleShot(20, poll);
      }
    };
    poll();
  });
  messages.ShowMessage(text);
  EXPECT_GT(message_width, 0);
  EXPECT_LE(message_width, window.width() - 20);

  messages.ShowInformation(text, {});
  QWidget* info = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((info = QApplication::activeModalWidget()) != nullptr, 5000);
  EXPECT_LE(info->width(), window.width() - 20);
  info->close();
}

TEST(MessageBox, ALongTransportMessageWrapsWithinTheWindow) {
  ui::ApplyAppearance(*qApp);
  QWidget window;
  window.resize(330, 657);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
  const QString texts[] = {
      "Ошибка соединения\nFailed to connect to 192.168.100.200 port 18931 after 3 ms: "
      "Couldn't connect to server",
      // One word longer than a line breaks where it must.
      "Ошибка соединения\nhttps://kkm.example.invalid:8443/" + QString(120, QLatin1Char('x')),
      "Соединение установлено",
  };
  for (const QString& text : texts) {
    for (auto kind : {TMessageBox::TKind::Message, TMessageBox::TKind::Information,
                      TMessageBox::TKind::Question}) {
      TMessageBox box(kind, text, &window);
      box.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 5000));
      SCOPED_TRACE(text.left(40).toStdString());
      EXPECT_LE(box.width(), window.width() - 20);
      auto* shown = box.findChild<TWrappedText*>("MessageText");
      ASSERT_NE(shown, nullptr);
      // All of the text fits the height it was given, and the box holds it and OK.
      EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
      EXPECT_TRUE(box.rect().contains(shown->geometry()));
      const auto buttons = box.findChildren<QPushButton*>();
      ASSERT_FALSE(buttons.isEmpty());
      for (QPushButton* button : buttons)
        EXPECT_TRUE(box.rect().contains(button->mapTo(&box, button->rect().topLeft())) &&
                    box.rect().contains(button->mapTo(&box, button->rect().bottomRight())));
      EXPECT_EQ(shown->accessibleName(), text);
    }
  }
}

}  // namespace
}  // namespace fiscora
