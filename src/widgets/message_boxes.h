#pragma once

// Message boxes and information dialogs in the app's look. A box fits the window
// it belongs to whatever its text: the text wraps within the window's width (a
// long word, an address or a transport message, breaks where it must), scrolls
// when it is taller than the window, and a text of more than
// kMaxShownMessageChars characters shows its beginning and how much is left out.
// Every text shown is also written to the day's log (which keeps up to 64 KB of it).

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/message_service.h"

class QScrollArea;
class QTextLayout;

namespace fiscora {

// A box shows at most this many characters of its text: a few screens of it,
// laid out in a fraction of a second however it is made up.
inline constexpr std::size_t kMaxShownMessageChars = 4000;

// The part of a UTF-8 text that a box shows: the whole text when it has at most
// `max_chars` characters, otherwise its first `max_chars` characters, a line
// break and "… (не показано символов: N)" in the chosen language.
std::string ShownMessageText(std::string_view text, std::size_t max_chars = kMaxShownMessageChars);

// Text that wraps to the width it is given, at word boundaries or, for a word
// longer than a line, anywhere. Laid out once per width; paints the lines in view.
class TWrappedText : public QWidget {
  Q_OBJECT
 public:
  TWrappedText(const QString& text, QWidget* parent = nullptr);
  ~TWrappedText() override;
  const QString& Text() const { return text_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Lays the text out in `width` unless it already is. Returns the height.
  int Layout(int width) const;

  QString text_;
  mutable int laid_out_width_ = -1;
  mutable int laid_out_height_ = 0;
  mutable std::vector<std::unique_ptr<QTextLayout>> paragraphs_;
};

// A box with a text and the single button OK (a question: Yes, the default, and
// No) that fits the window it belongs to; a text taller than the window scrolls.
// Enter presses the default button.
class TMessageBox : public QDialog {
  Q_OBJECT
 public:
  enum class TKind { Message, Information, Question };
  // `text` is shown whole: pass long texts through ShownMessageText first.
  TMessageBox(TKind kind, const QString& text, QWidget* parent);
  QString Text() const { return text_->Text(); }

 protected:
  void showEvent(QShowEvent* event) override;
  // Closed while it has the keyboard, the box gives it back to the window it
  // belongs to, also where no window manager would.
  void done(int result) override;

 private:
  TWrappedText* text_;
  QScrollArea* scroll_;
};

class TQtMessageService : public IMessageService {
 public:
  explicit TQtMessageService(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const std::string& text) override;
  void ShowInformation(const std::string& text, std::function<void()> on_close) override;
  void ShowConfirmation(const std::string& text, std::function<void(bool yes)> on_close) override;

 private:
  // Logs the text and makes the box that shows its bounded part.
  TMessageBox* MakeBox(TMessageBox::TKind kind, const std::string& text);
  // Shows `box` without blocking; `on_close` runs with its result once it closes.
  void OpenAsync(TMessageBox* box, std::function<void(int result)> on_close);

  QPointer<QWidget> parent_;
};

}  // namespace fiscora
