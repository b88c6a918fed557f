#pragma once

// The ways a page, a completion or the print flow talks to the user. The window supplies the
// real ones; tests supply their own to read and answer them.

#include <functional>
#include <string>

namespace fiscora {

class IMessageService {
 public:
  virtual ~IMessageService() = default;
  // Modal message box with an OK button; returns when it is closed.
  virtual void ShowMessage(const std::string& text) = 0;
  // Information dialog with a single OK button; `on_close` runs once it is closed.
  virtual void ShowInformation(const std::string& text, std::function<void()> on_close) = 0;
  // Confirmation dialog with the buttons Yes (the default) and No; `on_close` runs
  // once it is closed, with true for Yes. Closing it any other way answers No.
  virtual void ShowConfirmation(const std::string& text,
                                std::function<void(bool yes)> on_close) = 0;
};

}  // namespace fiscora
