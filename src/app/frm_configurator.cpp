#include "app/frm_configurator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings_rules.h"
#include "common/ui_thread.h"
#include "ticket/ticket_rules.h"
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
constexpr int kMenuWidth = 300;
constexpr int kMenuRowHeight = 48;
constexpr int kMenuAnimationMs = 180;
const char* const kCaption = "Fiscora: Конфигуратор";
const char* const kTitleProperty = "tabText";
const char* const kLookProperty = "styleLookup";

// The dimmed window behind the open menu; a click on it closes the menu.
class TMenuShadow : public QWidget {
 public:
  TMenuShadow(QWidget* parent, std::function<void()> on_click)
      : QWidget(parent), on_click_(std::move(on_click)) {
    setObjectName(QStringLiteral("MenuShadow"));
    setAttribute(Qt::WA_StyledBackground);
    hide();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (on_click_) on_click_();
  }

 private:
  std::function<void()> on_click_;
};

QValidator* DigitsOnly(QObject* parent) {
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

}  // namespace

TfrmConfigurator::TfrmConfigurator(IMessageService* messages, QWidget* parent)
    : QWidget(parent), messages_(messages) {
  if (messages_ == nullptr) {
    own_messages_ = std::make_unique<TQtMessageService>(this);
    messages_ = own_messages_.get();
  }
  gate_ = std::make_shared<TCallGate>(
      [this](std::function<void()> task) { return PostToThreadOf(this, std::move(task)); });

  setObjectName(QStringLiteral("frmConfigurator"));
  setAttribute(Qt::WA_StyledBackground);
  setWindowTitle(UiText(kCaption));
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

  tabFiscoraSettings_ = BuildSettingsPage();
  tabKKMs_ = AddPage(tcMain_, "tabKKMs", "Кассы");
  tabOperators_ = AddPage(tcMain_, "tabOperators", "Кассиры");
  tabTicket_ = AddPage(tcMain_, "tabTicket", "Оформление чека");
  tabReports_ = AddPage(tcMain_, "tabReports", "Отчёты");

  tcKKM_ = new QStackedWidget(tabKKMs_);
  tcKKM_->setObjectName(QStringLiteral("tcKKM"));
  tabKKMList_ = AddPage(tcKKM_, "tabKKMList", "Кассы");
  tabSelectOFD_ = AddPage(tcKKM_, "tabSelectOFD", "Добавление кассы");
  tabKKMDetails_ = AddPage(tcKKM_, "tabKKMDetails", "Данные о кассе");
  auto* kkm_layout = new QVBoxLayout(tabKKMs_);
  kkm_layout->setContentsMargins(0, 0, 0, 0);
  kkm_layout->addWidget(tcKKM_);

  tcOperators_ = new QStackedWidget(tabOperators_);
  tcOperators_->setObjectName(QStringLiteral("tcOperators"));
  tabOperatorList_ = AddPage(tcOperators_, "tabOperatorList", "Список операторов");
  tabOperatorDetails_ = AddPage(tcOperators_, "tabOperatorDetails", "Данные оператора");
  auto* operators_layout = new QVBoxLayout(tabOperators_);
  operators_layout->setContentsMargins(0, 0, 0, 0);
  operators_layout->addWidget(tcOperators_);

  BuildMainMenu();
  WaitLayout_ = new TWaitLayout(this, 0.1);  // black at 10 %

  connect(tcMain_, &QStackedWidget::currentChanged, this, [this] { tcMainChange(); });
  connect(tcKKM_, &QStackedWidget::currentChanged, this, [this] { tcKKMChange(); });
  connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, this, [this] {
    if (QGuiApplication::inputMethod()->isVisible()) FormVirtualKeyboardShown();
  });

  // Window creation, in order.
  if (auto* item_name = findChild<QLineEdit*>(QStringLiteral("edItemName")))
    item_name->setProperty("suggestion_list", kItemNameSuggestions);
  QGuiApplication::setApplicationDisplayName(windowTitle());
  tcMain_->setCurrentIndex(0);
  tcMainChange();
  tcKKM_->setCurrentIndex(0);
  tcOperators_->setCurrentIndex(0);
  for (const char* list : {"lbKKMList", "lbOperatorList"})
    if (auto* view = findChild<QListWidget*>(QString::fromLatin1(list))) view->clear();
  FillMainMenu();
  ClearTicket();
  LayoutOverlays();
}

TfrmConfigurator::~TfrmConfigurator() {
  // Completions of calls still out are dropped from here on.
  gate_->Close();
}

QWidget* TfrmConfigurator::AddPage(QStackedWidget* stack, const char* name, const char* title) {
  auto* page = new QWidget(stack);
  page->setObjectName(QString::fromLatin1(name));
  page->setProperty(kTitleProperty, QString::fromUtf8(title));
  stack->addWidget(page);
  return page;
}

QIcon TfrmConfigurator::ImageList1(int index) {
  switch (index) {
    case 0:
      return ui::FlagIcon();
    case 1:
      return ui::CopyIcon();
    default:
      return {};
  }
}

QString TfrmConfigurator::PageTitle(const QWidget* page) {
  if (page == nullptr) return {};
  return UiText(page->property(kTitleProperty).toString().toStdString());
}

QWidget* TfrmConfigurator::BuildHeader() {
  LayoutHeader_ = new QWidget(this);
  LayoutHeader_->setObjectName(QStringLiteral("LayoutHeader"));
  LayoutHeader_->setFixedHeight(kHeaderHeight);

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

QWidget* TfrmConfigurator::BuildSettingsPage() {
  QWidget* page = AddPage(tcMain_, "tabFiscoraSettings", "Настройки кассового ядра");
  auto* page_layout = new QVBoxLayout(page);
  page_layout->setContentsMargins(0, 0, 0, 0);

  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QStringLiteral("vsbFiscoraSettings"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_layout->addWidget(scroll);

  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("FiscoraSettingsContent"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(20, 4, 20, 4);
  layout->setSpacing(14);

  auto* gb_connection = new QGroupBox(UiText("Параметры подключения"), content);
  gb_connection->setObjectName(QStringLiteral("gbConnection"));
  auto* row = new QHBoxLayout(gb_connection);
  row->setSpacing(6);
  cbHTTPScheme_ = new QComboBox(gb_connection);
  cbHTTPScheme_->setObjectName(QStringLiteral("cbHTTPScheme"));
  for (const char* scheme : kSchemeItems) cbHTTPScheme_->addItem(QString::fromLatin1(scheme));
  cbHTTPScheme_->setCurrentIndex(0);
  cbHTTPScheme_->setFixedWidth(77);
  edFiscoraHost_ = new QLineEdit(QString::fromLatin1(kDefaultHost), gb_connection);
  edFiscoraHost_->setObjectName(QStringLiteral("edFiscoraHost"));
  edFiscoraHost_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
  auto* separator = new QLabel(QStringLiteral(":"), gb_connection);  // not a word to translate
  separator->setObjectName(QStringLiteral("lblPortSeparator"));
  edFiscoraPort_ = new QLineEdit(QString::fromLatin1(kDefaultPort), gb_connection);
  edFiscoraPort_->setObjectName(QStringLiteral("edFiscoraPort"));
  edFiscoraPort_->setFixedWidth(57);
  edFiscoraPort_->setValidator(DigitsOnly(edFiscoraPort_));
  edFiscoraPort_->setInputMethodHints(Qt::ImhDigitsOnly);
  row->addWidget(cbHTTPScheme_);
  row->addWidget(edFiscoraHost_, 1);
  row->addWidget(separator);
  row->addWidget(edFiscoraPort_);
  layout->addWidget(gb_connection);

  auto* gb_pin = new QGroupBox(UiText("ПИН-код администратора:"), content);
  gb_pin->setObjectName(QStringLiteral("gbAccessPin"));
  auto* pin_row = new QHBoxLayout(gb_pin);
  edAccessPin_ = new QLineEdit(gb_pin);
  edAccessPin_->setObjectName(QStringLiteral("edAccessPin"));
  edAccessPin_->setEchoMode(QLineEdit::Password);
  edAccessPin_->setValidator(DigitsOnly(edAccessPin_));
  edAccessPin_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                    Qt::ImhNoPredictiveText);
  pin_row->addWidget(edAccessPin_);
  layout->addWidget(gb_pin);

  btnCheckConnectionToFiscora_ = new QPushButton(UiText("Проверить соединение"), content);
  btnCheckConnectionToFiscora_->setObjectName(QStringLiteral("btnCheckConnectionToFiscora"));
  btnCheckConnectionToFiscora_->setEnabled(false);
  btnCheckConnectionToFiscora_->setCursor(Qt::PointingHandCursor);
  layout->addSpacing(4);
  layout->addWidget(btnCheckConnectionToFiscora_);
  layout->addStretch(1);
  scroll->setWidget(content);

  connect(cbHTTPScheme_, &QComboBox::currentIndexChanged, this, [this] { cbHTTPSchemeChange(); });
  for (QLineEdit* edit : {edFiscoraHost_, edFiscoraPort_, edAccessPin_})
    connect(edit, &QLineEdit::textChanged, this, [this] { edFiscoraSettingsChange(); });
  connect(btnCheckConnectionToFiscora_, &QPushButton::clicked, this,
          [this] { btnCheckConnectionToFiscoraClick(); });
  return page;
}

void TfrmConfigurator::BuildMainMenu() {
  MenuShadow_ = new TMenuShadow(this, [this] { HideMainMenu(); });

  mvMainMenu_ = new QWidget(this);
  mvMainMenu_->setObjectName(QStringLiteral("mvMainMenu"));
  mvMainMenu_->setAttribute(Qt::WA_StyledBackground);
  mvMainMenu_->setFixedWidth(kMenuWidth);
  mvMainMenu_->hide();
  auto* layout = new QVBoxLayout(mvMainMenu_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* band = new QWidget(mvMainMenu_);
  band->setObjectName(QStringLiteral("MenuBand"));
  band->setAttribute(Qt::WA_StyledBackground);
  band->setFixedHeight(kHeaderHeight);
  layout->addWidget(band);

  lbMainMenu_ = new QListWidget(mvMainMenu_);
  lbMainMenu_->setObjectName(QStringLiteral("lbMainMenu"));
  lbMainMenu_->setIconSize(QSize(28, 28));
  lbMainMenu_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbMainMenu_->setSelectionMode(QAbstractItemView::NoSelection);
  lbMainMenu_->setFocusPolicy(Qt::NoFocus);
  lbMainMenu_->setCursor(Qt::PointingHandCursor);
  layout->addWidget(lbMainMenu_, 1);
  connect(lbMainMenu_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { lbMainMenuItemClick(lbMainMenu_->row(item)); });

  auto* bottom = new QWidget(mvMainMenu_);
  bottom->setObjectName(QStringLiteral("MenuBottomRow"));
  bottom->setAttribute(Qt::WA_StyledBackground);
  bottom->setFixedHeight(50);
  auto* cells = new QHBoxLayout(bottom);
  cells->setContentsMargins(8, 6, 8, 6);
  cells->setSpacing(6);
  auto* lbl_lang = new QLabel(UiText("Язык:"), bottom);
  lbl_lang->setObjectName(QStringLiteral("lblLang"));
  lbl_lang->setAlignment(Qt::AlignCenter);
  cbLang_ = new QComboBox(bottom);
  cbLang_->setObjectName(QStringLiteral("cbLang"));
  cbLang_->addItems({QStringLiteral("RU"), QStringLiteral("KZ")});
  cbLang_->setCurrentIndex(0);
  btnShareLangFile_ = new QToolButton(bottom);
  btnShareLangFile_->setObjectName(QStringLiteral("btnShareLangFile"));
  btnShareLangFile_->setIcon(ImageList1(1));
  btnShareLangFile_->setIconSize(QSize(26, 26));
  btnShareLangFile_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  btnShareLangFile_->setCursor(Qt::PointingHandCursor);
  cells->addWidget(lbl_lang, 1);
  cells->addWidget(cbLang_, 1);
  cells->addWidget(btnShareLangFile_, 1);
  layout->addWidget(bottom);

  menu_animation_ = new QPropertyAnimation(mvMainMenu_, "pos", this);
  menu_animation_->setDuration(kMenuAnimationMs);
  menu_animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(menu_animation_, &QPropertyAnimation::finished, this, [this] {
    if (!menu_open_) {
      mvMainMenu_->hide();
      MenuShadow_->hide();
    }
  });
}

void TfrmConfigurator::FillMainMenu() {
  lbMainMenu_->setUpdatesEnabled(false);
  lbMainMenu_->clear();
  QFont font(QStringLiteral("Roboto"));
  font.setBold(true);
  font.setPixelSize(15);
  for (int i = 0; i < tcMain_->count(); ++i) {
    QWidget* page = tcMain_->widget(i);
    auto* item = new QListWidgetItem(ImageList1(0), PageTitle(page));
    item->setData(Qt::UserRole, page->objectName());  // the page's tag
    item->setFont(font);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setSizeHint(QSize(kMenuWidth, kMenuRowHeight));
    lbMainMenu_->addItem(item);
  }
  auto* close_row = new QListWidgetItem(UiText("Закрыть конфигуратор"));
  close_row->setFont(font);
  close_row->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  close_row->setSizeHint(QSize(kMenuWidth, kMenuRowHeight));
  lbMainMenu_->addItem(close_row);
  lbMainMenu_->setUpdatesEnabled(true);
}

void TfrmConfigurator::SetHeaderButtonLook(THeaderButtonLook look) {
  look_ = look;
  const bool menu = look == THeaderButtonLook::Menu;
  btnMainAction_->setProperty(kLookProperty, menu ? QStringLiteral("detailstoolbutton")
                                                  : QStringLiteral("priortoolbutton"));
  btnMainAction_->setIcon(menu ? ui::MenuIcon() : ui::BackIcon());
}

void TfrmConfigurator::SetHeaderTitle(const QString& title) {
  lblHeader_->setText(title);
  // Roboto 18 bold; a title too long for the space beside the button gets smaller.
  QFont font(QStringLiteral("Roboto"));
  font.setBold(true);
  const int room = width() - 2 * (10 + btnMainAction_->width());
  for (int size = 18; size >= 12; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(title) <= room) break;
  }
  lblHeader_->setFont(font);
}

void TfrmConfigurator::LayoutOverlays() {
  const int w = width();
  const int h = height();
  if (LayoutHeader_ != nullptr) {
    RectangleTop_->setGeometry(-1, -10, LayoutHeader_->width() + 2, kHeaderHeight + 10);
    lblHeader_->setGeometry(10, 10, LayoutHeader_->width() - 20, kHeaderHeight - 20);
    btnMainAction_->move(10, 0);
    lblHeader_->lower();
    RectangleTop_->lower();
  }
  MenuShadow_->setGeometry(0, 0, w, h);
  mvMainMenu_->resize(kMenuWidth, h);
  if (menu_animation_->state() != QAbstractAnimation::Running)
    mvMainMenu_->move(menu_open_ ? 0 : -kMenuWidth, 0);
}

void TfrmConfigurator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutOverlays();
  SetHeaderTitle(lblHeader_->text());
}

void TfrmConfigurator::closeEvent(QCloseEvent* event) {
  // Nothing to save and nothing to ask.
  event->accept();
  emit Closed();
}

// --- hooks -------------------------------------------------------------------

void TfrmConfigurator::RefreshKKMList() {
  if (onRefreshKKMList) onRefreshKKMList();
}
void TfrmConfigurator::RefreshOperatorList() {
  if (onRefreshOperatorList) onRefreshOperatorList();
}
void TfrmConfigurator::RefreshOFDList() {
  if (onRefreshOFDList) onRefreshOFDList();
}
void TfrmConfigurator::ClearTicket() {
  if (onClearTicket) onClearTicket();
}

int TfrmConfigurator::ListRowCount(const char* list_name) const {
  auto* view = findChild<QAbstractItemView*>(QString::fromLatin1(list_name));
  if (view == nullptr || view->model() == nullptr) return 0;
  return view->model()->rowCount(view->rootIndex());
}

// --- navigation ----------------------------------------------------------------

void TfrmConfigurator::tcMainChange() {
  QWidget* page = tcMain_->currentWidget();
  SetHeaderTitle(PageTitle(page));
  if (page == tabKKMs_) {
    tcKKM_->setCurrentWidget(tabKKMList_);
    if (ListRowCount("lbKKMList") == 0) RefreshKKMList();
  } else if (page == tabOperators_) {
    tcOperators_->setCurrentWidget(tabOperatorList_);
    if (ListRowCount("lbOperatorList") == 0) RefreshOperatorList();
  }
}

void TfrmConfigurator::tcKKMChange() {
  if (tcMain_->currentWidget() != tabKKMs_) return;
  QWidget* sub_page = tcKKM_->currentWidget();
  SetHeaderTitle(PageTitle(sub_page));
  if (sub_page != tabKKMList_) SetHeaderButtonLook(THeaderButtonLook::Back);
  if (sub_page == tabSelectOFD_) RefreshOFDList();
}

void TfrmConfigurator::OpenKKMSubPage(QWidget* page) {
  SetHeaderButtonLook(THeaderButtonLook::Back);
  SlideToPage(tcKKM_, tcKKM_->indexOf(page), false);
}

void TfrmConfigurator::OpenOperatorSubPage(QWidget* page) {
  SetHeaderButtonLook(THeaderButtonLook::Back);
  SlideToPage(tcOperators_, tcOperators_->indexOf(page), false);
}

void TfrmConfigurator::lbMainMenuItemClick(int row) {
  if (row < 0 || row >= lbMainMenu_->count()) return;
  if (row == lbMainMenu_->count() - 1) {
    close();
    return;
  }
  tcMain_->setCurrentIndex(row);
  HideMainMenu();
}

void TfrmConfigurator::btnMainActionClick() {
  SetHeaderButtonLook(THeaderButtonLook::Menu);
  if (tcMain_->currentWidget() == tabKKMs_ && tcKKM_->currentWidget() != tabKKMList_) {
    SlideToPage(tcKKM_, tcKKM_->indexOf(tabKKMList_), true);
    return;
  }
  if (tcMain_->currentWidget() == tabOperators_ &&
      tcOperators_->currentWidget() != tabOperatorList_) {
    SlideToPage(tcOperators_, tcOperators_->indexOf(tabOperatorList_), true);
    return;
  }
  ShowMainMenu();
}

void TfrmConfigurator::ShowMainMenu() {
  menu_open_ = true;
  MenuShadow_->setGeometry(rect());
  MenuShadow_->show();
  MenuShadow_->raise();
  mvMainMenu_->resize(kMenuWidth, height());
  if (!mvMainMenu_->isVisible()) mvMainMenu_->move(-kMenuWidth, 0);
  mvMainMenu_->show();
  mvMainMenu_->raise();
  if (WaitLayout_->isVisible()) WaitLayout_->raise();
  menu_animation_->stop();
  menu_animation_->setStartValue(mvMainMenu_->pos());
  menu_animation_->setEndValue(QPoint(0, 0));
  menu_animation_->start();
}

void TfrmConfigurator::HideMainMenu() {
  menu_open_ = false;
  if (!mvMainMenu_->isVisible()) {
    MenuShadow_->hide();
    return;
  }
  menu_animation_->stop();
  menu_animation_->setStartValue(mvMainMenu_->pos());
  menu_animation_->setEndValue(QPoint(-kMenuWidth, 0));
  menu_animation_->start();
}

void TfrmConfigurator::FormVirtualKeyboardShown() {
  QWidget* focused = QApplication::focusWidget();
  if (focused == nullptr || !isAncestorOf(focused)) return;
  std::string_view target_name = KeyboardScrollTargetFor(focused->objectName().toStdString());
  if (target_name.empty()) return;
  auto* scroll = findChild<QScrollArea*>(QStringLiteral("vsbTicket"));
  if (scroll == nullptr || scroll->widget() == nullptr) return;
  QWidget* target = scroll->widget()->findChild<QWidget*>(
      QString::fromLatin1(target_name.data(), int(target_name.size())));
  if (target == nullptr && target_name == kItemEntryGroupName) {
    // The group may carry only its caption.
    const QString caption = UiText("Добавление позиций в чек");
    for (auto* group : scroll->widget()->findChildren<QGroupBox*>())
      if (group->title() == caption) target = group;
  }
  if (target == nullptr) return;
  scroll->verticalScrollBar()->setValue(target->mapTo(scroll->widget(), QPoint(0, 0)).y());
}

// --- connection settings ----------------------------------------------------------

void TfrmConfigurator::cbHTTPSchemeChange() {
  const std::string port = PortForScheme(cbHTTPScheme_->currentIndex());
  if (!port.empty()) edFiscoraPort_->setText(QString::fromStdString(port));
}

void TfrmConfigurator::edFiscoraSettingsChange() {
  btnCheckConnectionToFiscora_->setEnabled(CheckButtonEnabled(edFiscoraHost_->text().toStdString(),
                                                              edFiscoraPort_->text().toStdString(),
                                                              edAccessPin_->text().toStdString()));
}

void TfrmConfigurator::btnCheckConnectionToFiscoraClick() {
  Json request = Json::object();
  request["pin"] = AccessPin();
  StartServiceCall(*this, endpoints::Ping, std::move(request));
}

TConnectionSettings TfrmConfigurator::ConnectionSettings() const {
  TConnectionSettings settings;
  if (cbHTTPScheme_->currentIndex() >= 0)
    settings.scheme = cbHTTPScheme_->currentText().toStdString();
  settings.host = edFiscoraHost_->text().toStdString();
  settings.port = edFiscoraPort_->text().toStdString();
  return settings;
}

std::string TfrmConfigurator::AccessPin() const {
  return edAccessPin_->text().toStdString();
}

void TfrmConfigurator::ShowWait() {
  WaitLayout_->ShowOver();
}

void TfrmConfigurator::HideWait() {
  WaitLayout_->HideAway();
}

}  // namespace fiscora
