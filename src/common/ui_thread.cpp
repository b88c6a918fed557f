#include "common/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace fiscora {

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnUiThreadAndWait(const std::function<void()>& task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    task();
    return;
  }
  QMetaObject::invokeMethod(app, task, Qt::BlockingQueuedConnection);
}

bool PostToThreadOf(QObject* context, std::function<void()> task) {
  if (context == nullptr) return false;
  return QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

}  // namespace fiscora
