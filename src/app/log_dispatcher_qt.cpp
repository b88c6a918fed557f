#include "app/log_dispatcher_qt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace fiscora {

bool TQtLogDispatcher::IsUiThread() const {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void TQtLogDispatcher::RunOnUiThreadAndWait(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || IsUiThread()) {
    task();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(task), Qt::BlockingQueuedConnection);
}

}  // namespace fiscora
