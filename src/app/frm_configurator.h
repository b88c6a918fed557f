#pragma once

// The main window: a phone-shaped screen with a header, a stack of pages, a
// slide-out side menu and the wait overlay that covers everything while a call
// to the cash-core service is out. It composes the pages (each its own class in
// its subsystem's folder), owns the header, the menu, the navigation and the
// shared call frame, and offers them to the pages as their IPageHost.

#include <QWidget>
#include <memory>
#include <vector>

#include "api/service_call.h"
#include "common/message_service.h"
#include "lang/lang_pack.h"
#include "widgets/page.h"

class QLabel;
class QStackedWidget;
class QToolButton;

namespace fiscora {

class TCallJournal;
class TCallJournalPage;
class TFiscoraSettingsPage;
class TKKMPage;
class TOperatorsPage;
class TReportsPage;
class TSideMenu;
class TTicketPage;
class TWaitLayout;

class TfrmConfigurator : public QWidget, public IPageHost {
  Q_OBJECT
 public:
  // `messages` answers message boxes and dialogs; the window's own when null.
  explicit TfrmConfigurator(IMessageService* messages = nullptr, QWidget* parent = nullptr);
  ~TfrmConfigurator() override;

  // The window that shows rendered documents, created after this window.
  void SetDocumentViewer(TfrmDocumentImage* viewer) { viewer_ = viewer; }

  // The menu.
  void ShowMainMenu();
  void HideMainMenu();
  bool IsMainMenuOpen() const;
  THeaderButtonLook HeaderButtonLook() const { return look_; }

  // IServiceCallHost
  TConnectionSettings ConnectionSettings() const override;
  std::string AccessPin() const override;
  void ShowWait() override;
  void HideWait() override;
  IMessageService& Messages() override { return *messages_; }
  std::shared_ptr<TCallGate> CallGate() override { return gate_; }
  // Every call of the run goes to the journal.
  std::shared_ptr<ICallRecorder> CallRecorder() override;

  // IPageHost
  bool IsCurrentPage(const TPage* page) const override;
  void SetHeaderTitle(std::string_view title) override;
  void SetHeaderButtonLook(THeaderButtonLook look) override;
  void OpenSubPage(QStackedWidget* stack, QWidget* sub_page) override;
  void RegisterShown(const std::string& ofd_id) override;
  TfrmDocumentImage* DocumentViewer() const override { return viewer_; }

  // Sets the window's own texts (caption, header, menu rows) from the applied
  // language pack; the pages refresh theirs. Runs when the language changes.
  void RetranslateUi();

  // Event handlers, public so that tests can run them.
  void tcMainChange();
  void lbMainMenuItemClick(int row);
  void btnMainActionClick();
  void FormVirtualKeyboardShown();
  // The language choice of the side menu: applies "RU" or "KZ" and refreshes
  // every shown text.
  void cbLangChange();
  // Writes the pack, completed with every text shown so far, to "ornek.lng" in
  // the data folder and says where it is.
  void btnShareLangFileClick();
  // Writes the completed pack to `path`; false, after saying why, when it
  // cannot be written.
  bool SaveLangPack(const std::string& path);
  void ShareFile(const std::string& FileName);

  // The window's language pack.
  const TLangHolder& Lang1() const { return Lang1_; }
  // Replaces the built-in pack with a translator's pack and applies the current
  // language again from it.
  void UseLangPack(TLangPack pack);
  // The language the texts are shown in, "RU" or "KZ", as the menu's "Язык:"
  // shows it (a Kazakh system starts in "KZ").
  std::string ShownLanguage() const;
  // The language-pack file the export writes.
  static std::string LangPackFilePath();

  // The pages, in page order.
  QStackedWidget* tcMain() const { return tcMain_; }
  TFiscoraSettingsPage* tabFiscoraSettings() const { return tabFiscoraSettings_; }
  TKKMPage* tabKKMs() const { return tabKKMs_; }
  TOperatorsPage* tabOperators() const { return tabOperators_; }
  TTicketPage* tabTicket() const { return tabTicket_; }
  TReportsPage* tabReports() const { return tabReports_; }
  TCallJournalPage* tabCallJournal() const { return tabCallJournal_; }
  // The record of every service call of this run.
  const std::shared_ptr<TCallJournal>& Journal() const { return journal_; }
  TWaitLayout* WaitLayout() const { return WaitLayout_; }

 signals:
  // The window was closed; the program ends.
  void Closed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* BuildHeader();
  void AddPage(TPage* page);
  void FillMainMenu();
  void FitHeaderTitle();
  TPage* CurrentPage() const;

  TLangHolder Lang1_;
  std::unique_ptr<IMessageService> own_messages_;
  IMessageService* messages_;
  std::shared_ptr<TCallGate> gate_;
  std::shared_ptr<TCallJournal> journal_;
  TfrmDocumentImage* viewer_ = nullptr;

  QWidget* LayoutHeader_ = nullptr;
  QWidget* RectangleTop_ = nullptr;
  QLabel* lblHeader_ = nullptr;
  QToolButton* btnMainAction_ = nullptr;
  std::string header_title_;  // source text of the header
  THeaderButtonLook look_ = THeaderButtonLook::Menu;

  QStackedWidget* tcMain_ = nullptr;
  std::vector<TPage*> pages_;
  TFiscoraSettingsPage* tabFiscoraSettings_ = nullptr;
  TKKMPage* tabKKMs_ = nullptr;
  TOperatorsPage* tabOperators_ = nullptr;
  TTicketPage* tabTicket_ = nullptr;
  TReportsPage* tabReports_ = nullptr;
  TCallJournalPage* tabCallJournal_ = nullptr;

  TSideMenu* mvMainMenu_ = nullptr;
  TWaitLayout* WaitLayout_ = nullptr;
};

}  // namespace fiscora
