#pragma once

// Message boxes and information dialogs shown with the toolkit's own boxes.

#include <QPointer>
#include <QWidget>

#include "api/message_service.h"

namespace fiscora {

class TQtMessageService : public IMessageService {
 public:
  explicit TQtMessageService(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const std::string& text) override;
  void ShowInformation(const std::string& text, std::function<void()> on_close) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace fiscora
