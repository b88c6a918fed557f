#pragma once

// Handing work to the user-interface thread (the thread of the Qt application
// object), for code that runs on other threads.

#include <functional>

class QObject;

namespace fiscora {

// True on the user-interface thread, and whenever there is no application object.
bool IsUiThread();

// Runs `task` on the user-interface thread and returns once it has run. Runs it at
// once when called there, or when there is no application object. The
// user-interface thread must not be waiting for the caller meanwhile.
void RunOnUiThreadAndWait(const std::function<void()>& task);

// Queues `task` onto the thread of `context` without waiting; `context` must be
// alive during the call. A task whose context is destroyed before it runs is
// dropped.
bool PostToThreadOf(QObject* context, std::function<void()> task);

}  // namespace fiscora
