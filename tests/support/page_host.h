#pragma once

// A stand-in for the main window, for testing a page on its own: it records what
// the page asks of its host, keeps the messages it is given to show, hands the
// completions of the page's calls to this thread's event queue and, when asked,
// keeps the record of every call as the call journal gets it.

#include <QStackedWidget>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/call_record.h"
#include "common/ui_thread.h"
#include "widgets/page.h"
#include "widgets/slide.h"

namespace fiscora::testing {

// The records of the calls, in the order their workers made them.
class TRecordedCalls : public ICallRecorder {
 public:
  void Record(TCallRecord record) override {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
  }
  std::vector<TCallRecord> Records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

 private:
  std::mutex mutex_;
  std::vector<TCallRecord> records_;
};

class TRecordingPageHost : public IPageHost, public IMessageService {
 public:
  TRecordingPageHost()
      : gate_(std::make_shared<TCallGate>([this](std::function<void()> task) {
          return PostToThreadOf(&context_, std::move(task));
        })) {}
  ~TRecordingPageHost() override { gate_->Close(); }

  const TPage* current_page = nullptr;
  TConnectionSettings settings{"http://", "127.0.0.1", "8080"};
  std::string pin = "1234";
  std::vector<std::string> header_titles;
  std::vector<THeaderButtonLook> looks;
  std::vector<std::string> shown_registers;
  std::vector<std::string> messages;  // every text shown, questions included
  bool confirm = true;                // the answer to every confirmation
  bool wait_shown = false;
  TfrmDocumentImage* viewer = nullptr;    // the window documents are drawn into
  std::shared_ptr<TRecordedCalls> calls;  // where the calls are recorded; none by default

  TConnectionSettings ConnectionSettings() const override { return settings; }
  std::string AccessPin() const override { return pin; }
  void ShowWait() override { wait_shown = true; }
  void HideWait() override { wait_shown = false; }
  IMessageService& Messages() override { return *this; }
  std::shared_ptr<TCallGate> CallGate() override { return gate_; }
  std::shared_ptr<ICallRecorder> CallRecorder() override { return calls; }

  bool IsCurrentPage(const TPage* page) const override { return page == current_page; }
  void SetHeaderTitle(std::string_view title) override { header_titles.emplace_back(title); }
  void SetHeaderButtonLook(THeaderButtonLook look) override { looks.push_back(look); }
  void OpenSubPage(QStackedWidget* stack, QWidget* sub_page) override {
    SetHeaderButtonLook(THeaderButtonLook::Back);
    SlideToPage(stack, stack->indexOf(sub_page), false, 0);
  }
  void RegisterShown(const std::string& ofd_id) override { shown_registers.push_back(ofd_id); }
  TfrmDocumentImage* DocumentViewer() const override { return viewer; }

  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowInformation(const std::string& text, std::function<void()> on_close) override {
    messages.push_back(text);
    if (on_close) on_close();
  }
  void ShowConfirmation(const std::string& text, std::function<void(bool)> on_close) override {
    messages.push_back(text);
    if (on_close) on_close(confirm);
  }

 private:
  QObject context_;
  std::shared_ptr<TCallGate> gate_;
};

}  // namespace fiscora::testing
