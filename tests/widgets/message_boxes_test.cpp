#include "widgets/message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>
#include <stdexcept>

namespace fiscora {
namespace {

// The modal box currently open, if any.
QMessageBox* OpenBox() {
  return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

TEST(QtMessageService, AFailingFollowUpOfAnInformationDialogEndsInAMessage) {
  QWidget parent;
  TQtMessageService messages(&parent);
  bool follow_up_ran = false;
  messages.ShowInformation("Касса удалена.", [&] {
    follow_up_ran = true;
    throw std::runtime_error("the list could not be read");
  });
  QMessageBox* info = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((info = OpenBox()) != nullptr, 5000);
  EXPECT_EQ(info->text(), QStringLiteral("Касса удалена."));

  // Closing the dialog runs the follow-up; its failure opens a modal box, which the
  // timer reads and closes.
  QString shown;
  QTimer::singleShot(0, [&] {
    std::function<void()> poll = [&] {
      QMessageBox* box = OpenBox();
      if (box != nullptr && box != info) {
        shown = box->text();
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

}  // namespace
}  // namespace fiscora
