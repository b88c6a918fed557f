#include "widgets/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "api/readings.h"

namespace fiscora {

namespace {

// "\r\n" in the texts is one line break on screen.
QString ScreenText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace

void TQtMessageService::ShowMessage(const std::string& text) {
  QMessageBox box(parent_);
  box.setWindowTitle(QApplication::applicationDisplayName());
  box.setText(ScreenText(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void TQtMessageService::ShowInformation(const std::string& text, std::function<void()> on_close) {
  auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(),
                              ScreenText(text), QMessageBox::Ok, parent_);
  box->setDefaultButton(QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, [this, on_close = std::move(on_close)](int) {
    if (!on_close) return;
    // A follow-up that fails must not unwind through the event loop.
    try {
      on_close();
    } catch (const std::exception& e) {
      ShowMessage(UnhandledFailureMessage(e.what()));
    } catch (...) {
      ShowMessage(UnhandledFailureMessage("unknown error"));
    }
  });
  box->open();
}

}  // namespace fiscora
