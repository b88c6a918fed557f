#pragma once

// Hands log entries made on other threads to the user-interface thread and
// waits until they are written.

#include "log/log_writer.h"

namespace fiscora {

class TQtLogDispatcher : public LogDispatcher {
 public:
  bool IsUiThread() const override;
  void RunOnUiThreadAndWait(std::function<void()> task) override;
};

}  // namespace fiscora
