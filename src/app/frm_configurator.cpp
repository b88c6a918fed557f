#include "app/frm_configurator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QInputMethod>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "admin/kkm_page.h"
#include "admin/operators_page.h"
#include "admin/reports_page.h"
#include "app/settings_page.h"
#include "app/side_menu.h"
#include "common/ui_thread.h"
#include "journal/journal_page.h"
#include "lang/stored_pack.h"
#include "log/log_writer.h"
#include "ticket/ticket_page.h"
#include "widgets/accessibility.h"
#include "widgets/appearance.h"
#include "widgets/message_boxes.h"
#include "widgets/slide.h"
#include "widgets/ui_text.h"
#include "widgets/wait_overlay.h"

namespace fiscora {

namespace {

constexpr int kWindowWidth = 330;
constexpr int kWindowHeight = 657;
constexpr int kHeaderHeight = 50;
const char* const kCaption = "Fiscora: Конфигуратор";
const char* const kLookProperty = "styleLookup";

}  // namespace

TfrmConfigurator::TfrmConfigurator(IMessageService* messages, QWidget* parent)
    : QWidget(parent), Lang1_(BuiltInLangPack()), messages_(messages) {
  ui::InstallAccessibleInterfaces();
  // Every text looked up from here on is offered to translators by the export.
  StartCollectingTexts();
  // The pack follows the system's interface language ("ru" applies "RU"); the
  // menu's choice shows "RU" all the same.
  const QStringList ui_languages = QLocale::system().uiLanguages();
  const TLangHolder::TApplied system_language =
      ui_languages.isEmpty()
          ? TLangHolder::TApplied::NotFound
          : Lang1_.SelectSystemLanguage(InterfaceLanguageCode(ui_languages.first().toStdString()));
  // A system language the pack lacks shows the Russian texts, as the menu's
  // "RU" says (a text kept in English, "Saved successfully.", has its Russian form).
  if (system_language == TLangHolder::TApplied::NotFound) Lang1_.ApplyLanguage("RU");
  UseQtTranslations(ShownLanguage());

  if (messages_ == nullptr) {
    own_messages_ = std::make_unique<TQtMessageService>(this);
    messages_ = own_messages_.get();
  }
  gate_ = std::make_shared<TCallGate>(
      [this](std::function<void()> task) { return PostToThreadOf(this, std::move(task)); });
  journal_ = std::make_shared<TCallJournal>();

  setObjectName(QStringLiteral("frmConfigurator"));
  setAttribute(Qt::WA_StyledBackground);
  resize(kWindowWidth, kWindowHeight);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(BuildHeader());

  tcMain_ = new QStackedWidget(this);
  tcMain_->setObjectName(QStringLiteral("tcMain"));
  auto* pages = new QWidget(this);
  auto* pages_layout = new QVBoxLayout(pages);
  pages_layout->setContentsMargins(0, 10, 0, 10);
  pages_layout->addWidget(tcMain_);
  root->addWidget(pages, 1);

  // The pages in page order; the side menu lists them in this order.
  AddPage(tabFiscoraSettings_ = new TFiscoraSettingsPage(*this));
  AddPage(tabKKMs_ = new TKKMPage(*this));
  AddPage(tabOperators_ = new TOperatorsPage(*this));
  AddPage(tabTicket_ = new TTicketPage(*this));
  AddPage(tabReports_ = new TReportsPage(*this));
  AddPage(tabCallJournal_ = new TCallJournalPage(*this, journal_));
  // Registers, cashiers and documents of one service are never sent to another: a
  // change of the connection settings empties their lists and editors, the next
  // entry of each page loads it from the service now set, and the copy of the last
  // ticket is no longer offered.
  connect(tabFiscoraSettings_, &TFiscoraSettingsPage::ConnectionChanged, this, [this] {
    tabKKMs_->ForgetService();
    tabOperators_->ForgetService();
    tabTicket_->ForgetService();
  });

  mvMainMenu_ = new TSideMenu(this);
  connect(mvMainMenu_, &TSideMenu::RowClicked, this, [this](int row) { lbMainMenuItemClick(row); });
  // A Kazakh system starts in "KZ", and the menu says so.
  mvMainMenu_->cbLang()->setCurrentIndex(ShownLanguage() == "KZ" ? 1 : 0);
  connect(mvMainMenu_->cbLang(), &QComboBox::currentIndexChanged, this, [this] { cbLangChange(); });
  connect(mvMainMenu_->btnShareLangFile(), &QToolButton::clicked, this,
          [this] { btnShareLangFileClick(); });
  WaitLayout_ = new TWaitLayout(this, 0.1);  // black at 10 %

  connect(tcMain_, &QStackedWidget::currentChanged, this, [this] { tcMainChange(); });
  connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, this, [this] {
    if (QGuiApplication::inputMethod()->isVisible()) FormVirtualKeyboardShown();
  });

  // Window creation, in order.
  RetranslateUi();
  QGuiApplication::setApplicationDisplayName(windowTitle());
  tcMain_->setCurrentIndex(0);
  tcMainChange();
  tabTicket_->ClearTicket();
}

TfrmConfigurator::~TfrmConfigurator() {
  // Completions of calls still out are dropped from here on.
  gate_->Close();
}

void TfrmConfigurator::AddPage(TPage* page) {
  tcMain_->addWidget(page);
  pages_.push_back(page);
}

TPage* TfrmConfigurator::CurrentPage() const {
  const int index = tcMain_->currentIndex();
  return index >= 0 && index < int(pages_.size()) ? pages_[size_t(index)] : nullptr;
}

QWidget* TfrmConfigurator::BuildHeader() {
  LayoutHeader_ = new QWidget(this);
  LayoutHeader_->setObjectName(QStringLiteral("LayoutHeader"));
  LayoutHeader_->setFixedHeight(kHeaderHeight);

  // White with rounded corners, reaching 10 above the header and 1 beyond each
  // side, so only its lower corners show.
  RectangleTop_ = new QWidget(LayoutHeader_);
  RectangleTop_->setObjectName(QStringLiteral("RectangleTop"));
  RectangleTop_->setAttribute(Qt::WA_StyledBackground);

  lblHeader_ = new QLabel(LayoutHeader_);
  lblHeader_->setObjectName(QStringLiteral("lblHeader"));
  lblHeader_->setAlignment(Qt::AlignCenter);

  btnMainAction_ = new QToolButton(LayoutHeader_);
  btnMainAction_->setObjectName(QStringLiteral("btnMainAction"));
  btnMainAction_->setFixedSize(48, 50);
  btnMainAction_->setIconSize(QSize(32, 32));
  btnMainAction_->setCursor(Qt::PointingHandCursor);
  connect(btnMainAction_, &QToolButton::clicked, this, [this] { btnMainActionClick(); });
  SetHeaderButtonLook(THeaderButtonLook::Menu);
  return LayoutHeader_;
}

void TfrmConfigurator::RetranslateUi() {
  setWindowTitle(UiText(kCaption));
  SetHeaderTitle(header_title_);
  SetHeaderButtonLook(look_);
  FillMainMenu();
}

void TfrmConfigurator::FillMainMenu() {
  std::vector<TSideMenu::TRow> rows;
  for (TPage* page : pages_) rows.push_back({ui::FlagIcon(), page->Title(), page->objectName()});
  rows.push_back({QIcon(), UiText("Закрыть конфигуратор"), QString()});
  mvMainMenu_->Fill(rows);
}

void TfrmConfigurator::SetHeaderButtonLook(THeaderButtonLook look) {
  look_ = look;
  const bool menu = look == THeaderButtonLook::Menu;
  btnMainAction_->setProperty(kLookProperty, menu ? QStringLiteral("detailstoolbutton")
                                                  : QStringLiteral("priortoolbutton"));
  btnMainAction_->setIcon(menu ? ui::MenuIcon() : ui::BackIcon());
  btnMainAction_->setToolTip(UiText(menu ? "Меню" : "Назад"));
  btnMainAction_->setAccessibleName(btnMainAction_->toolTip());
}

void TfrmConfigurator::SetHeaderTitle(std::string_view title) {
  std::string source(title);  // `title` may be header_title_ itself
  header_title_ = std::move(source);
  lblHeader_->setText(UiText(header_title_));
  FitHeaderTitle();
}

void TfrmConfigurator::FitHeaderTitle() {
  // Roboto 18 bold; a title too long for the space beside the button gets smaller.
  QFont font(QStringLiteral("Roboto"));
  font.setBold(true);
  const int room = width() - 2 * (10 + btnMainAction_->width());
  for (int size = 18; size >= 12; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(lblHeader_->text()) <= room) break;
  }
  lblHeader_->setFont(font);
}

void TfrmConfigurator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RectangleTop_->setGeometry(-1, -10, LayoutHeader_->width() + 2, kHeaderHeight + 10);
  lblHeader_->setGeometry(10, 10, LayoutHeader_->width() - 20, kHeaderHeight - 20);
  btnMainAction_->move(10, 0);
  lblHeader_->lower();
  RectangleTop_->lower();
  FitHeaderTitle();
}

void TfrmConfigurator::closeEvent(QCloseEvent* event) {
  // Nothing to save and nothing to ask.
  event->accept();
  emit Closed();
}

void TfrmConfigurator::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

// --- navigation ----------------------------------------------------------------

void TfrmConfigurator::tcMainChange() {
  TPage* page = CurrentPage();
  if (page == nullptr) return;
  SetHeaderTitle(page->SourceTitle());
  page->PageEntered();
}

void TfrmConfigurator::lbMainMenuItemClick(int row) {
  if (row < 0 || row >= mvMainMenu_->RowCount()) return;
  if (row == mvMainMenu_->RowCount() - 1) {
    close();
    return;
  }
  // Entering the page shown already still runs the page change.
  if (row == tcMain_->currentIndex())
    tcMainChange();
  else
    tcMain_->setCurrentIndex(row);
  HideMainMenu();
}

void TfrmConfigurator::btnMainActionClick() {
  SetHeaderButtonLook(THeaderButtonLook::Menu);
  TPage* page = CurrentPage();
  QStackedWidget* sub_pages = page != nullptr ? page->SubPages() : nullptr;
  if (sub_pages != nullptr && sub_pages->currentIndex() > 0) {
    SlideToPage(sub_pages, 0, true);
    return;
  }
  ShowMainMenu();
}

void TfrmConfigurator::OpenSubPage(QStackedWidget* stack, QWidget* sub_page) {
  SetHeaderButtonLook(THeaderButtonLook::Back);
  SlideToPage(stack, stack->indexOf(sub_page), false);
}

bool TfrmConfigurator::IsCurrentPage(const TPage* page) const {
  return page != nullptr && page == CurrentPage();
}

void TfrmConfigurator::RegisterShown(const std::string& ofd_id) {
  for (TPage* page : pages_) page->RegisterShown(ofd_id);
}

void TfrmConfigurator::ShowMainMenu() {
  mvMainMenu_->Open();
  if (WaitLayout_->isVisible()) WaitLayout_->raise();
}

void TfrmConfigurator::HideMainMenu() {
  mvMainMenu_->Close();
}

bool TfrmConfigurator::IsMainMenuOpen() const {
  return mvMainMenu_->IsOpen();
}

void TfrmConfigurator::FormVirtualKeyboardShown() {
  if (CurrentPage() == tabTicket_) tabTicket_->ScrollForKeyboard(QApplication::focusWidget());
}

// --- language ------------------------------------------------------------------

void TfrmConfigurator::cbLangChange() {
  // The reports page rebuilds its report-type choice, keeping the chosen index.
  const std::string language = mvMainMenu_->cbLang()->currentText().toStdString();
  if (Lang1_.ApplyLanguage(language) == TLangHolder::TApplied::Changed) {
    UseQtTranslations(language);
    AnnounceLanguageChange();
  }
}

std::string TfrmConfigurator::ShownLanguage() const {
  return QString::fromStdString(Lang1_.LanguageName()).compare(u"KZ", Qt::CaseInsensitive) == 0
             ? "KZ"
             : "RU";
}

void TfrmConfigurator::UseLangPack(TLangPack pack) {
  if (Lang1_.ReplacePack(std::move(pack)) == TLangHolder::TApplied::Changed)
    AnnounceLanguageChange();
}

std::string TfrmConfigurator::LangPackFilePath() {
  return std::filesystem::absolute(std::filesystem::path(GetDataFolder()) / kLangPackFileName)
      .string();
}

bool TfrmConfigurator::SaveLangPack(const std::string& path) {
  const std::string problem = Lang1_.SaveLangPack(path);
  if (problem.empty()) return true;
  Messages().ShowMessage(LangPackSaveFailedMessage(path, problem));
  return false;
}

void TfrmConfigurator::btnShareLangFileClick() {
  const std::string path = LangPackFilePath();
  if (SaveLangPack(path)) ShareFile(path);
}

void TfrmConfigurator::ShareFile(const std::string& FileName) {
  Messages().ShowMessage(ShareFileMessage(FileName));
}

// --- the call frame ----------------------------------------------------------------

TConnectionSettings TfrmConfigurator::ConnectionSettings() const {
  return tabFiscoraSettings_->ConnectionSettings();
}

std::shared_ptr<ICallRecorder> TfrmConfigurator::CallRecorder() {
  return journal_;
}

std::string TfrmConfigurator::AccessPin() const {
  return tabFiscoraSettings_->AccessPin();
}

void TfrmConfigurator::ShowWait() {
  WaitLayout_->ShowOver();
}

void TfrmConfigurator::HideWait() {
  WaitLayout_->HideAway();
}

}  // namespace fiscora
