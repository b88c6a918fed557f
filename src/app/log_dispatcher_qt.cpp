/*
 * Forwards both LogDispatcher hooks unchanged to the program-wide fiscora::IsUiThread and
 * RunOnUiThreadAndWait helpers.
 */
#include "app/log_dispatcher_qt.h"

#include "common/ui_thread.h"

namespace fiscora {

bool TQtLogDispatcher::IsUiThread() const {
  return fiscora::IsUiThread();
}

void TQtLogDispatcher::RunOnUiThreadAndWait(std::function<void()> task) {
  fiscora::RunOnUiThreadAndWait(task);
}

}  // namespace fiscora
