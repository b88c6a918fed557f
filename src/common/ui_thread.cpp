#include "common/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#define FISCORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FISCORA_THREAD_SANITIZER 1
#endif
#endif

#ifdef FISCORA_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace fiscora {

namespace {

// A task crosses threads through Qt's event queue, whose locks sit inside Qt's
// own library; a ThreadSanitizer build of the program cannot see them (Qt is
// not built with it). These two state the hand-over: everything before
// HandOver(token) on one thread happens before everything after
// TakeOver(token) on another. Nothing in other builds.
inline void HandOver([[maybe_unused]] const void* token) {
#ifdef FISCORA_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(token));
#endif
}

inline void TakeOver([[maybe_unused]] const void* token) {
#ifdef FISCORA_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace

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
  HandOver(&task);
  QMetaObject::invokeMethod(
      app,
      [&task] {
        TakeOver(&task);
        task();
        HandOver(&task);
      },
      Qt::BlockingQueuedConnection);
  TakeOver(&task);
}

bool PostToThreadOf(QObject* context, std::function<void()> task) {
  if (context == nullptr) return false;
  HandOver(context);
  return QMetaObject::invokeMethod(
      context,
      [context, task = std::move(task)] {
        TakeOver(context);
        task();
      },
      Qt::QueuedConnection);
}

}  // namespace fiscora
