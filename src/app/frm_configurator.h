#pragma once

// The main window: a phone-shaped screen with a header, a stack of pages, a
// slide-out side menu and the wait overlay that covers everything while a call
// to the cash-core service is out. The first page holds where the service is
// reached and the administrator PIN, and checks the connection.

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

#include "api/message_service.h"
#include "api/service_call.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace fiscora {

class TWaitLayout;

// The two looks of the header button.
enum class THeaderButtonLook { Menu, Back };

// The item names offered while typing a position on the ticket page.
inline const QStringList kItemNameSuggestions = {
    QStringLiteral("Pepsi 1 л"),     QStringLiteral("Coca-Cola 1 л"),
    QStringLiteral("Батон, шт"),     QStringLiteral("Молоко Петропавловское, л"),
    QStringLiteral("Картофель, кг"), QStringLiteral("Хлеб формовой, шт")};

class TfrmConfigurator : public QWidget, public IServiceCallHost {
  Q_OBJECT
 public:
  // `messages` answers message boxes and dialogs; the window's own when null.
  explicit TfrmConfigurator(IMessageService* messages = nullptr, QWidget* parent = nullptr);
  ~TfrmConfigurator() override;

  // Hooks the feature pages fill; each is a no-op until set.
  std::function<void()> onRefreshKKMList;
  std::function<void()> onRefreshOperatorList;
  std::function<void()> onRefreshOFDList;
  std::function<void()> onClearTicket;

  void RefreshKKMList();
  void RefreshOperatorList();
  void RefreshOFDList();
  void ClearTicket();

  // Opens a register or operator sub-page with a forward slide and the back look.
  void OpenKKMSubPage(QWidget* page);
  void OpenOperatorSubPage(QWidget* page);

  // The menu and the overlay.
  void ShowMainMenu();
  void HideMainMenu();
  bool IsMainMenuOpen() const { return menu_open_; }
  THeaderButtonLook HeaderButtonLook() const { return look_; }

  // The window's image list, shared with the pages: 0 the circular flag, 1 the copy picture.
  static QIcon ImageList1(int index);

  // The title a page shows in the header and the menu.
  static QString PageTitle(const QWidget* page);

  // IServiceCallHost
  TConnectionSettings ConnectionSettings() const override;
  std::string AccessPin() const override;
  void ShowWait() override;
  void HideWait() override;
  IMessageService& Messages() override { return *messages_; }
  std::shared_ptr<TCallGate> CallGate() override { return gate_; }

  // Event handlers, public so that the pages and tests can run them.
  void tcMainChange();
  void tcKKMChange();
  void lbMainMenuItemClick(int row);
  void btnMainActionClick();
  void cbHTTPSchemeChange();
  void edFiscoraSettingsChange();
  void btnCheckConnectionToFiscoraClick();
  void FormVirtualKeyboardShown();

 signals:
  // The window was closed; the program ends.
  void Closed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildHeader();
  QWidget* BuildSettingsPage();
  QWidget* AddPage(QStackedWidget* stack, const char* name, const char* title);
  void BuildMainMenu();
  void FillMainMenu();
  void SetHeaderButtonLook(THeaderButtonLook look);
  void SetHeaderTitle(const QString& title);
  void LayoutOverlays();
  int ListRowCount(const char* list_name) const;

  std::unique_ptr<IMessageService> own_messages_;
  IMessageService* messages_;
  std::shared_ptr<TCallGate> gate_;

  QWidget* LayoutHeader_ = nullptr;
  QWidget* RectangleTop_ = nullptr;
  QLabel* lblHeader_ = nullptr;
  QToolButton* btnMainAction_ = nullptr;
  QStackedWidget* tcMain_ = nullptr;
  QStackedWidget* tcKKM_ = nullptr;
  QStackedWidget* tcOperators_ = nullptr;
  QWidget* tabFiscoraSettings_ = nullptr;
  QWidget* tabKKMs_ = nullptr;
  QWidget* tabOperators_ = nullptr;
  QWidget* tabTicket_ = nullptr;
  QWidget* tabReports_ = nullptr;
  QWidget* tabKKMList_ = nullptr;
  QWidget* tabSelectOFD_ = nullptr;
  QWidget* tabKKMDetails_ = nullptr;
  QWidget* tabOperatorList_ = nullptr;
  QWidget* tabOperatorDetails_ = nullptr;

  QComboBox* cbHTTPScheme_ = nullptr;
  QLineEdit* edFiscoraHost_ = nullptr;
  QLineEdit* edFiscoraPort_ = nullptr;
  QLineEdit* edAccessPin_ = nullptr;
  QPushButton* btnCheckConnectionToFiscora_ = nullptr;

  QWidget* MenuShadow_ = nullptr;
  QWidget* mvMainMenu_ = nullptr;
  QListWidget* lbMainMenu_ = nullptr;
  QComboBox* cbLang_ = nullptr;
  QToolButton* btnShareLangFile_ = nullptr;
  QPropertyAnimation* menu_animation_ = nullptr;
  bool menu_open_ = false;

  TWaitLayout* WaitLayout_ = nullptr;
  THeaderButtonLook look_ = THeaderButtonLook::Menu;

 public:
  // Pages, for the feature parts that fill them.
  QWidget* tabFiscoraSettings() const { return tabFiscoraSettings_; }
  QWidget* tabKKMs() const { return tabKKMs_; }
  QWidget* tabOperators() const { return tabOperators_; }
  QWidget* tabTicket() const { return tabTicket_; }
  QWidget* tabReports() const { return tabReports_; }
  QWidget* tabKKMList() const { return tabKKMList_; }
  QWidget* tabSelectOFD() const { return tabSelectOFD_; }
  QWidget* tabKKMDetails() const { return tabKKMDetails_; }
  QWidget* tabOperatorList() const { return tabOperatorList_; }
  QWidget* tabOperatorDetails() const { return tabOperatorDetails_; }
  QStackedWidget* tcMain() const { return tcMain_; }
  QStackedWidget* tcKKM() const { return tcKKM_; }
  QStackedWidget* tcOperators() const { return tcOperators_; }
  TWaitLayout* WaitLayout() const { return WaitLayout_; }
};

}  // namespace fiscora
