#pragma once

// Message boxes and information dialogs in the app's look. A box is never wider
// than the window it belongs to: its text wraps within the window's width, and a
// long word (an address, a transport message) breaks where it must.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "api/message_service.h"

namespace fiscora {

// Text that wraps to the width it is given, at word boundaries or, for a word
// longer than a line, anywhere.
class TWrappedText : public QWidget {
  Q_OBJECT
 public:
  TWrappedText(const QString& text, QWidget* parent = nullptr);
  const QString& Text() const { return text_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Lays the text out in `width`; draws it when `painter` is given. Returns the height.
  int Layout(int width, QPainter* painter) const;

  QString text_;
};

// A box with a text and the single button OK (a question: Yes, the default, and
// No), no wider than its window.
class TMessageBox : public QDialog {
  Q_OBJECT
 public:
  enum class TKind { Message, Information, Question };
  TMessageBox(TKind kind, const QString& text, QWidget* parent);
  QString Text() const { return text_->Text(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TWrappedText* text_;
};

class TQtMessageService : public IMessageService {
 public:
  explicit TQtMessageService(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const std::string& text) override;
  void ShowInformation(const std::string& text, std::function<void()> on_close) override;
  void ShowConfirmation(const std::string& text, std::function<void(bool yes)> on_close) override;

 private:
  // Shows `box` without blocking; `on_close` runs with its result once it closes.
  void OpenAsync(TMessageBox* box, std::function<void(int result)> on_close);

  QPointer<QWidget> parent_;
};

}  // namespace fiscora
