#pragma once

// The "Журнал вызовов" page: every service call of this run, newest first, with
// its time, path, status or transport failure, "response_code", duration and
// sizes; filtered by path and by result. A row opens the call (`tabJournalEntry`,
// "Вызов"): the request and the answer with indented bodies, a search in the
// text, a copy button for each part and "Копировать как curl". "Сохранить как
// HAR" writes the calls the list shows; PINs are masked unless kept.
//
// The journal is filled by the calls' workers; the page reads a snapshot of it
// when it is entered and, while it is shown, after each new call.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "journal/call_journal.h"
#include "widgets/page.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace fiscora {

struct TJournalRefreshSignal;

class TCallJournalPage : public TPage {
  Q_OBJECT
 public:
  TCallJournalPage(IPageHost& host, std::shared_ptr<TCallJournal> journal,
                   QWidget* parent = nullptr);
  ~TCallJournalPage() override;

  // Back on the list, which shows the journal as it is now.
  void PageEntered() override;
  void RetranslateUi() override;

  // ---- handlers ----
  // Rebuilds the list from the journal under the chosen path and result.
  void RefreshJournalList();
  void lbJournalListItemClick(QListWidgetItem* item);
  void tcCallJournalChange();
  // Shows the request (0) or the answer (1) of the open call.
  void ShowPart(int part);
  // Finds the search text from the cursor on (backwards with `backwards`), from
  // the other end once the end is reached.
  bool FindInText(bool backwards);
  void btnJournalCopyFirstClick();
  void btnJournalCopyHeadersClick();
  void btnJournalCopyBodyClick();
  void btnJournalCopyCurlClick();
  void btnJournalSaveHarClick();

  // Asks where to save the journal, offering `suggested`; "" when cancelled. A
  // file dialog unless a test replaces it.
  std::function<std::string(const std::string& suggested)> ChooseHarFile;

  // The calls the list shows, newest first, row by row.
  const TJournalEntries& ShownEntries() const { return shown_; }
  // The call open on tabJournalEntry, or null.
  const TCallRecord* OpenEntry() const { return entry_.get(); }

  QStackedWidget* tcCallJournal() const { return tcCallJournal_; }
  QWidget* tabJournalList() const { return tabJournalList_; }
  QWidget* tabJournalEntry() const { return tabJournalEntry_; }
  QComboBox* cbJournalPath() const { return cbJournalPath_; }
  QComboBox* cbJournalResult() const { return cbJournalResult_; }
  QListWidget* lbJournalList() const { return lbJournalList_; }
  QLabel* lblJournalCount() const { return lblJournalCount_; }
  QCheckBox* cbJournalKeepPins() const { return cbJournalKeepPins_; }
  QPushButton* btnJournalSaveHar() const { return btnJournalSaveHar_; }
  QPushButton* btnJournalRequest() const { return btnJournalRequest_; }
  QPushButton* btnJournalAnswer() const { return btnJournalAnswer_; }
  QLineEdit* edJournalFind() const { return edJournalFind_; }
  QPlainTextEdit* memJournalText() const { return memJournalText_; }
  QLabel* lblJournalEntryStatus() const { return lblJournalEntryStatus_; }

 private:
  void BuildList();
  void BuildEntry();
  void RebuildComboItems();
  TJournalFilter Filter() const;
  void OpenCall(std::shared_ptr<const TCallRecord> entry);
  void ShowEntryTexts();
  void Copy(const std::string& text, bool cut);

  std::shared_ptr<TCallJournal> journal_;
  std::shared_ptr<TJournalRefreshSignal> refresh_;
  bool stale_ = true;  // new calls since the list was last built
  TJournalEntries shown_;
  std::shared_ptr<const TCallRecord> entry_;
  int part_ = 0;

  QStackedWidget* tcCallJournal_;
  QWidget* tabJournalList_;
  QWidget* tabJournalEntry_;

  // tabJournalList
  QComboBox* cbJournalPath_ = nullptr;
  QComboBox* cbJournalResult_ = nullptr;
  QLabel* lblJournalCount_ = nullptr;
  QListWidget* lbJournalList_ = nullptr;
  QLabel* lblJournalEmpty_ = nullptr;
  QCheckBox* cbJournalKeepPins_ = nullptr;
  QPushButton* btnJournalSaveHar_ = nullptr;

  // tabJournalEntry
  QLabel* lblJournalEntryTitle_ = nullptr;
  QLabel* lblJournalEntrySummary_ = nullptr;
  QButtonGroup* grpJournalPart_ = nullptr;
  QPushButton* btnJournalRequest_ = nullptr;
  QPushButton* btnJournalAnswer_ = nullptr;
  QLineEdit* edJournalFind_ = nullptr;
  QToolButton* btnJournalFindPrevious_ = nullptr;
  QToolButton* btnJournalFindNext_ = nullptr;
  QPlainTextEdit* memJournalText_ = nullptr;
  QLabel* lblJournalCopy_ = nullptr;
  QPushButton* btnJournalCopyFirst_ = nullptr;
  QPushButton* btnJournalCopyHeaders_ = nullptr;
  QPushButton* btnJournalCopyBody_ = nullptr;
  QPushButton* btnJournalCopyCurl_ = nullptr;
  QLabel* lblJournalEntryStatus_ = nullptr;
};

}  // namespace fiscora
