/*
 * Checks the helpers that move work onto the user-interface thread. Called from a worker,
 * RunOnUiThreadAndWait must run its task on the thread that runs the test and return only after
 * the task ran; called on that thread, it runs the task at once. PostToThreadOf queues a task for
 * its context object's thread, drops the task if the context is destroyed first, and refuses a
 * null context.
 */
#include "common/ui_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtTest/QTest>
#include <thread>

#include "support/worker.h"

namespace fiscora {
namespace {

// Pumps the Qt event loop for up to five seconds until the condition holds, so the worker's task
// can run here while this thread waits.
bool TakeEventsUntil(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, 5000);
}

TEST(UiThread, AWorkersTaskRunsOnTheUiThreadAndTheWorkerWaitsForIt) {
  const std::thread::id ui = std::this_thread::get_id();
  std::thread::id ran_on;
  bool ran_before_return = false;
  bool worker_is_ui = true;
  testing::RunOnWorker(
      [&] {
        worker_is_ui = IsUiThread();
        bool ran = false;
        RunOnUiThreadAndWait([&] {
          ran_on = std::this_thread::get_id();
          ran = true;
        });
        ran_before_return = ran;
      },
      TakeEventsUntil);
  EXPECT_FALSE(worker_is_ui);
  EXPECT_EQ(ran_on, ui);
  EXPECT_TRUE(ran_before_return);

  // On the user-interface thread itself the task runs inside the call.
  EXPECT_TRUE(IsUiThread());
  bool inline_ran = false;
  RunOnUiThreadAndWait([&] { inline_ran = true; });
  EXPECT_TRUE(inline_ran);
}

TEST(UiThread, PostedTasksAreQueuedAndDroppedWithTheirContext) {
  auto context = std::make_unique<QObject>();
  int ran = 0;
  ASSERT_TRUE(PostToThreadOf(context.get(), [&] { ++ran; }));
  EXPECT_EQ(ran, 0);  // queued, not run in place
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, 5000));

  ASSERT_TRUE(PostToThreadOf(context.get(), [&] { ++ran; }));
  context.reset();  // the window went away before its completion ran
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(PostToThreadOf(nullptr, [&] { ++ran; }));
}

}  // namespace
}  // namespace fiscora
