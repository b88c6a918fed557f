/*
 * The register (ККМ) administration page, a stack of three sub-pages: the register list, adding a
 * register through an OFD operator, and one register's editor. Each action sends a service call
 * through StartServiceCall with the host's PIN, and fills widgets in its on_success reaction. List
 * rows own their TKKMObject, so the editor, save and delete all take the register from the
 * selected visible row. Several pieces of state are shared across calls. printers_loaded_ and
 * printer_chosen_ describe the printer combo for a save, vendor_ofd_uid_ ties a fetched factory
 * number to its operator, and the enabled state of vsbKKMEditor tells whether any register is
 * shown.
 */
#include "admin/kkm_page.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/admin_controls.h"
#include "lang/translate.h"
#include "widgets/appearance.h"
#include "widgets/digits_edit.h"
#include "widgets/expander.h"
#include "widgets/qt_text.h"
#include "widgets/search_list.h"
#include "widgets/ui_text.h"

// The printer a row of edPrinterId carries.
Q_DECLARE_METATYPE(fiscora::TPrinterEntity)

namespace fiscora {

using namespace admin_controls;

namespace {

// A row of lbKKMList: it owns the register it shows for as long as it exists.
class TKKMListItem : public QListWidgetItem {
 public:
  // A type of its own, so RegisterOf can tell these rows from any other item before casting.
  static constexpr int kType = QListWidgetItem::UserType + 1;
  // Created without a list; once FillKKMList adds it, the list owns the item and with it the
  // register.
  explicit TKKMListItem(TKKMObject kkm)
      : QListWidgetItem(nullptr, kType), Register(std::move(kkm)) {}
  TKKMObject Register;
};

}  // namespace

// The sub-pages exist before the Build methods fill them, and RetranslateUi runs last because it
// sets text on widgets the builds created. The currentChanged connection comes after the first
// setCurrentWidget, so the initial sub-page does not run tcKKMChange.
TKKMPage::TKKMPage(IPageHost& host, QWidget* parent) : TPage(host, "tabKKMs", "Кассы", parent) {
  tcKKM_ = AddSubPages("tcKKM");
  tabKKMList_ = AddSubPage("tabKKMList", "Кассы");
  tabSelectOFD_ = AddSubPage("tabSelectOFD", "Добавление кассы");
  tabKKMDetails_ = AddSubPage("tabKKMDetails", "Данные о кассе");
  tcKKM_->setCurrentWidget(tabKKMList_);

  BuildList();
  BuildSelectOFD();
  BuildDetails();
  RetranslateUi();

  connect(tcKKM_, &QStackedWidget::currentChanged, this, [this] { tcKKMChange(); });
}

// ---- building ----------------------------------------------------------------

void TKKMPage::BuildList() {
  auto* layout = new QVBoxLayout(tabKKMList_);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(10);
  // The search list owns the list widget; lbKKMList_ is only a handle to it for the rest of this
  // page.
  kkm_search_ = new TSearchList("lbKKMList", true, tabKKMList_);
  lbKKMList_ = kkm_search_->List();
  layout->addWidget(kkm_search_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  // White icons, drawn for the accent background of the list buttons.
  const QColor on_accent(Qt::white);
  btnCreateKKM = ListButton("btnCreateKKM", ui::AddIcon(on_accent), tabKKMList_);
  btnRefreshKKMList = ListButton("btnRefreshKKMList", ui::RefreshIcon(on_accent), tabKKMList_);
  btnDeleteKKM = ListButton("btnDeleteKKM", ui::DeleteIcon(on_accent), tabKKMList_);
  for (QPushButton* b : {btnCreateKKM, btnRefreshKKMList, btnDeleteKKM}) buttons->addWidget(b, 1);
  layout->addLayout(buttons);

  // Connected after the search list's own filter: a row the search hides is no
  // longer selected, so Delete never names a register the user cannot see.
  connect(kkm_search_->SearchBox(), &QLineEdit::textChanged, this,
          [this] { DropHiddenSelection(lbKKMList_); });
  // Both a click and keyboard activation open the register's editor.
  connect(lbKKMList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { lbKKMListItemClick(item); });
  connect(lbKKMList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { lbKKMListItemClick(item); });
  connect(btnCreateKKM, &QPushButton::clicked, this, [this] { btnCreateKKMClick(); });
  // Passing the button as sender marks a refresh the user asked for, which does not reselect a
  // register by id.
  connect(btnRefreshKKMList, &QPushButton::clicked, this,
          [this] { btnRefreshKKMListClick(btnRefreshKKMList); });
  connect(btnDeleteKKM, &QPushButton::clicked, this, [this] { btnDeleteKKMClick(); });
}

void TKKMPage::BuildSelectOFD() {
  auto* layout = new QVBoxLayout(tabSelectOFD_);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(14);

  gbSelectOFD = Group("gbSelectOFD", tabSelectOFD_);
  auto* ofd_layout = Column(gbSelectOFD);
  cbOFDList = new QComboBox(gbSelectOFD);
  cbOFDList->setObjectName(QStringLiteral("cbOFDList"));
  ofd_layout->addWidget(cbOFDList);
  layout->addWidget(gbSelectOFD);

  // Getting a factory number (ЗНМ) for a new register: it is fetched, shown read-only, and can be
  // copied.
  expGetVendorId = new TExpander("expGetVendorId", tabSelectOFD_);
  auto* vendor = new QVBoxLayout(expGetVendorId->Content());
  vendor->setContentsMargins(12, 8, 12, 12);
  vendor->setSpacing(6);
  auto* vendor_row = new QHBoxLayout;
  btnGetVendorId = FieldButton("btnGetVendorId", ui::RefreshIcon(), expGetVendorId->Content());
  lblNewKKMVendorId = new QLabel(expGetVendorId->Content());
  lblNewKKMVendorId->setObjectName(QStringLiteral("lblNewKKMVendorId"));
  lblNewKKMVendorId->setProperty("caption", true);
  btnKKMVendorIdCopy = FieldButton("btnKKMVendorIdCopy", ui::CopyIcon(), expGetVendorId->Content());
  vendor_row->addWidget(btnGetVendorId);
  vendor_row->addWidget(lblNewKKMVendorId, 1);
  vendor_row->addWidget(btnKKMVendorIdCopy);
  vendor->addLayout(vendor_row);
  edNewKKMVendorId = ReadOnlyEdit("edNewKKMVendorId", expGetVendorId->Content());
  // The buddy is set by hand because the caption sits in a row between two buttons, not above the
  // field as AddCaptioned would place it.
  lblNewKKMVendorId->setBuddy(edNewKKMVendorId);
  vendor->addWidget(edNewKKMVendorId);
  edNewKKMManufactureYear = ReadOnlyEdit("edNewKKMManufactureYear", expGetVendorId->Content());
  lblNewKKMManufactureYear =
      AddCaptioned(vendor, "lblNewKKMManufactureYear", edNewKKMManufactureYear);
  layout->addWidget(expGetVendorId);

  // The second path, for a register the operator already knows: the user opens the editor and
  // fills it in by hand.
  expAddKKM = new TExpander("expAddKKM", tabSelectOFD_);
  auto* add = new QVBoxLayout(expAddKKM->Content());
  add->setContentsMargins(12, 8, 12, 12);
  btnAddKKM = new QPushButton(expAddKKM->Content());
  btnAddKKM->setObjectName(QStringLiteral("btnAddKKM"));
  btnAddKKM->setCursor(Qt::PointingHandCursor);
  add->addWidget(btnAddKKM);
  layout->addWidget(expAddKKM);
  layout->addStretch(1);

  // Both expanders stay disabled until an operator is chosen; cbOFDListChange enables them.
  expGetVendorId->setEnabled(false);
  expAddKKM->setEnabled(false);

  // Every index change, including one to -1, rechecks the expanders and whether the fetched
  // factory number still applies.
  connect(cbOFDList, &QComboBox::currentIndexChanged, this, [this] { cbOFDListChange(); });
  // Expanding may fetch a factory number at once; see expGetVendorIdExpandedChanged.
  connect(expGetVendorId, &TExpander::ExpandedChanged, this,
          [this] { expGetVendorIdExpandedChanged(); });
  connect(btnGetVendorId, &QToolButton::clicked, this, [this] { btnGetVendorIdClick(); });
  connect(btnKKMVendorIdCopy, &QToolButton::clicked, this, [this] { btnKKMVendorIdCopyClick(); });
  connect(btnAddKKM, &QPushButton::clicked, this, [this] { btnAddKKMClick(); });
}

void TKKMPage::BuildDetails() {
  auto* page_layout = new QVBoxLayout(tabKKMDetails_);
  page_layout->setContentsMargins(0, 0, 0, 0);
  // The editor scrolls only vertically; setWidgetResizable lets the content follow the area's
  // width.
  vsbKKMEditor = new QScrollArea(tabKKMDetails_);
  vsbKKMEditor->setObjectName(QStringLiteral("vsbKKMEditor"));
  vsbKKMEditor->setWidgetResizable(true);
  vsbKKMEditor->setFrameShape(QFrame::NoFrame);
  vsbKKMEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_layout->addWidget(vsbKKMEditor);

  auto* content = new QWidget(vsbKKMEditor);
  content->setObjectName(QStringLiteral("KKMEditorContent"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(12, 4, 12, 12);
  layout->setSpacing(14);

  // Параметры кассы: what a save sends.
  gbKKMParams = Group("gbKKMParams", content);
  auto* params = Column(gbKKMParams);
  edKKMId = new TDigitsEdit("edKKMId", gbKKMParams);
  lblKKMId = AddCaptioned(params, "lblKKMId", edKKMId);
  edKKMToken = new TDigitsEdit("edKKMToken", gbKKMParams);
  lblKKMToken = AddCaptioned(params, "lblKKMToken", edKKMToken);
  edKKMName = NamedEdit("edKKMName", gbKKMParams);
  lblKKMName = AddCaptioned(params, "lblKKMName", edKKMName);

  gbKKMOther = Group("gbKKMOther", gbKKMParams);
  auto* other = new QGridLayout(gbKKMOther);
  other->setContentsMargins(0, 0, 0, 0);
  other->setVerticalSpacing(4);
  cbUseSoftwareVPN = new QCheckBox(gbKKMOther);
  cbUseSoftwareVPN->setObjectName(QStringLiteral("cbUseSoftwareVPN"));
  // Checked at creation; ShowRegister and ClearKKMFields then set it from their views.
  cbUseSoftwareVPN->setChecked(true);
  cbAutoWithdraw = new QCheckBox(gbKKMOther);
  cbAutoWithdraw->setObjectName(QStringLiteral("cbAutoWithdraw"));
  cbVatCertIsPrintable = new QCheckBox(gbKKMOther);
  cbVatCertIsPrintable->setObjectName(QStringLiteral("cbVatCertIsPrintable"));
  edVATSeries = new TDigitsEdit("edVATSeries", gbKKMOther);
  edVATNumber = new TDigitsEdit("edVATNumber", gbKKMOther);
  lblVATSeries = new QLabel(gbKKMOther);
  lblVATSeries->setObjectName(QStringLiteral("lblVATSeries"));
  lblVATSeries->setProperty("caption", true);
  lblVATSeries->setBuddy(edVATSeries);
  lblVATNumber = new QLabel(gbKKMOther);
  lblVATNumber->setObjectName(QStringLiteral("lblVATNumber"));
  lblVATNumber->setProperty("caption", true);
  lblVATNumber->setBuddy(edVATNumber);
  // The three check boxes span both columns. The VAT series and number share a row, with widths
  // split 2:3.
  other->addWidget(cbUseSoftwareVPN, 0, 0, 1, 2);
  other->addWidget(cbAutoWithdraw, 1, 0, 1, 2);
  other->addWidget(cbVatCertIsPrintable, 2, 0, 1, 2);
  other->addWidget(lblVATSeries, 3, 0);
  other->addWidget(lblVATNumber, 3, 1);
  other->addWidget(edVATSeries, 4, 0);
  other->addWidget(edVATNumber, 4, 1);
  other->setColumnStretch(0, 2);
  other->setColumnStretch(1, 3);
  params->addWidget(gbKKMOther);

  gbKKMPrinter = Group("gbKKMPrinter", gbKKMParams);
  auto* printer = new QHBoxLayout(gbKKMPrinter);
  printer->setContentsMargins(0, 0, 0, 0);
  edPrinterId = new QComboBox(gbKKMPrinter);
  edPrinterId->setObjectName(QStringLiteral("edPrinterId"));
  edPrinterId->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The eight-character minimum keeps the combo from widening to its longest printer name; the
  // Expanding policy lets it take the rest of the row.
  edPrinterId->setMinimumContentsLength(8);
  edPrinterId->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The combo sits inside the scroll area; without this, scrolling the page with the wheel would
  // change the printer.
  LetWheelScrollPast(edPrinterId);
  // Reloads the printer list from the service.
  SpeedButton2 = FieldButton("SpeedButton2", ui::RefreshIcon(), gbKKMPrinter);
  printer->addWidget(edPrinterId, 1);
  printer->addWidget(SpeedButton2);
  params->addWidget(gbKKMPrinter);

  btnSaveKKM = new QPushButton(gbKKMParams);
  btnSaveKKM->setObjectName(QStringLiteral("btnSaveKKM"));
  btnSaveKKM->setCursor(Qt::PointingHandCursor);
  params->addSpacing(8);
  params->addWidget(btnSaveKKM);
  layout->addWidget(gbKKMParams);

  // Текущая информация о ККМ: what the service reports, shown only.
  gbKKMCurrentInfo = Group("gbKKMCurrentInfo", content);
  auto* info = Column(gbKKMCurrentInfo);
  // The factory number takes the room it needs; the year is four digits.
  auto* vendor = new QGridLayout;
  vendor->setHorizontalSpacing(10);
  vendor->setVerticalSpacing(4);
  edKKMVendorId = ReadOnlyEdit("edKKMVendorId", gbKKMCurrentInfo);
  edKKMManufactureYear = ReadOnlyEdit("edKKMManufactureYear", gbKKMCurrentInfo);
  lblKKMVendorId = new QLabel(gbKKMCurrentInfo);
  lblKKMVendorId->setObjectName(QStringLiteral("lblKKMVendorId"));
  lblKKMVendorId->setProperty("caption", true);
  lblKKMVendorId->setBuddy(edKKMVendorId);
  lblKKMManufactureYear = new QLabel(gbKKMCurrentInfo);
  lblKKMManufactureYear->setObjectName(QStringLiteral("lblKKMManufactureYear"));
  lblKKMManufactureYear->setProperty("caption", true);
  lblKKMManufactureYear->setBuddy(edKKMManufactureYear);
  // The year's caption wraps ("Шығарылған жылы:") rather than take the room the
  // factory number needs; the number's field is as wide as its text (FitToText).
  lblKKMManufactureYear->setWordWrap(true);
  // Captions go in row 0 and fields in row 1. The 3:1 stretch gives the factory number most of the
  // width.
  vendor->addWidget(lblKKMVendorId, 0, 0);
  vendor->addWidget(lblKKMManufactureYear, 0, 1);
  vendor->addWidget(edKKMVendorId, 1, 0);
  vendor->addWidget(edKKMManufactureYear, 1, 1);
  vendor->setColumnStretch(0, 3);
  vendor->setColumnStretch(1, 1);
  info->addLayout(vendor);

  auto* state = new QGridLayout;
  state->setHorizontalSpacing(10);
  state->setVerticalSpacing(6);
  // Three rows of two state labels. SetStateTexts fills five of them; lblFnsKkmId is set by
  // ShowRegister and ClearKKMFields.
  lblKKMShiftNumber = StateLabel("lblKKMShiftNumber", gbKKMCurrentInfo);
  lblKKMCashSum = StateLabel("lblKKMCashSum", gbKKMCurrentInfo);
  lblKKMShiftStartDate = StateLabel("lblKKMShiftStartDate", gbKKMCurrentInfo);
  lblKKMRevenue = StateLabel("lblKKMRevenue", gbKKMCurrentInfo);
  lblKKMShiftEndDate = StateLabel("lblKKMShiftEndDate", gbKKMCurrentInfo);
  lblFnsKkmId = StateLabel("lblFnsKkmId", gbKKMCurrentInfo);
  state->addWidget(lblKKMShiftNumber, 0, 0);
  state->addWidget(lblKKMCashSum, 0, 1);
  state->addWidget(lblKKMShiftStartDate, 1, 0);
  state->addWidget(lblKKMRevenue, 1, 1);
  state->addWidget(lblKKMShiftEndDate, 2, 0);
  state->addWidget(lblFnsKkmId, 2, 1);
  state->setColumnStretch(0, 1);
  state->setColumnStretch(1, 1);
  info->addSpacing(8);
  info->addLayout(state);

  // Both sums lists take no clicks, and show at most four rows without scroll bars.
  lbNonNullableSums = SumsList("lbNonNullableSums", gbKKMCurrentInfo);
  lbNonNullableSumsShiftStart = SumsList("lbNonNullableSumsShiftStart", gbKKMCurrentInfo);
  lblNonNullableSums = new QLabel(gbKKMCurrentInfo);
  lblNonNullableSums->setObjectName(QStringLiteral("lblNonNullableSums"));
  lblNonNullableSums->setProperty("caption", true);
  lblNonNullableSumsShiftStart = new QLabel(gbKKMCurrentInfo);
  lblNonNullableSumsShiftStart->setObjectName(QStringLiteral("lblNonNullableSumsShiftStart"));
  lblNonNullableSumsShiftStart->setProperty("caption", true);
  lblNonNullableSumsShiftStart->setWordWrap(true);
  info->addSpacing(8);
  info->addWidget(lblNonNullableSums);
  info->addWidget(lbNonNullableSums);
  info->addSpacing(4);
  info->addWidget(lblNonNullableSumsShiftStart);
  info->addWidget(lbNonNullableSumsShiftStart);
  layout->addWidget(gbKKMCurrentInfo);

  gbPosRegInfo = Group("gbPosRegInfo", content);
  auto* pos = Column(gbPosRegInfo);
  edPosTitle = ReadOnlyEdit("edPosTitle", gbPosRegInfo);
  lblPosTitle = AddCaptioned(pos, "lblPosTitle", edPosTitle);
  edPosAddress = ReadOnlyEdit("edPosAddress", gbPosRegInfo);
  lblPosAddress = AddCaptioned(pos, "lblPosAddress", edPosAddress);
  layout->addWidget(gbPosRegInfo);

  gbOrgRegInfo = Group("gbOrgRegInfo", content);
  auto* org = Column(gbOrgRegInfo);
  edOrgTitle = ReadOnlyEdit("edOrgTitle", gbOrgRegInfo);
  lblOrgTitle = AddCaptioned(org, "lblOrgTitle", edOrgTitle);
  edOrgAddress = ReadOnlyEdit("edOrgAddress", gbOrgRegInfo);
  lblOrgAddress = AddCaptioned(org, "lblOrgAddress", edOrgAddress);
  edOrgID = ReadOnlyEdit("edOrgID", gbOrgRegInfo);
  lblOrgID = AddCaptioned(org, "lblOrgID", edOrgID);
  layout->addWidget(gbOrgRegInfo);
  layout->addStretch(1);

  // setWidget comes after the content is built. The editor starts disabled, and stays so until a
  // register, or a new one, is shown.
  vsbKKMEditor->setWidget(content);
  vsbKKMEditor->setEnabled(false);
  // The state labels start with the same texts a row click shows before a register is loaded.
  SetStateTexts(NoKKMStateTexts());

  // activated is emitted only for a choice the user makes, not for setCurrentIndex, so
  // printer_chosen_ marks a pick by the user for the save.
  connect(edPrinterId, &QComboBox::activated, this, [this] { printer_chosen_ = true; });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(btnSaveKKM, &QPushButton::clicked, this, [this] { btnSaveKKMClick(); });
}

// Sets every visible text through UiText and copies it into the accessible names, so it can run
// again whenever the language changes.
void TKKMPage::RetranslateUi() {
  lbKKMList_->setAccessibleName(UiText("Кассы"));
  kkm_search_->RetranslateUi();
  NameIconButton(btnCreateKKM, UiText("Добавить кассу"));
  NameIconButton(btnRefreshKKMList, UiText("Обновить список"));
  NameIconButton(btnDeleteKKM, UiText("Удалить кассу"));

  gbSelectOFD->setTitle(UiText("Выберите ОФД:"));
  // The combo has no caption of its own, so the group title names it.
  cbOFDList->setAccessibleName(gbSelectOFD->title());
  expGetVendorId->SetText(UiText("Нужен ЗНМ для новой кассы?"));
  SetCaption(lblNewKKMVendorId, edNewKKMVendorId, UiText("ЗНМ:"));
  NameIconButton(btnGetVendorId, UiText("Получить ЗНМ"));
  NameIconButton(btnKKMVendorIdCopy, UiText("Копировать ЗНМ"));
  SetCaption(lblNewKKMManufactureYear, edNewKKMManufactureYear, UiText("Год выпуска:"));
  expAddKKM->SetText(UiText("Касса уже зарегистрирована?"));
  btnAddKKM->setText(UiText("Добавить кассу"));
  btnAddKKM->setAccessibleName(btnAddKKM->text());

  gbKKMParams->setTitle(UiText("Параметры кассы"));
  SetCaption(lblKKMId, edKKMId, UiText(kKKMIdCaption));
  SetCaption(lblKKMToken, edKKMToken, UiText(kKKMTokenCaption));
  edKKMToken->setPlaceholderText(UiText("<оставьте пустым, чтобы не менять>"));
  SetCaption(lblKKMName, edKKMName, UiText("Название:"));
  gbKKMOther->setTitle(UiText("Прочее"));
  cbUseSoftwareVPN->setText(UiText("Использовать программный VPN"));
  cbAutoWithdraw->setText(UiText("Автоматическое изъятие"));
  cbVatCertIsPrintable->setText(UiText("Свидетельство об НДС:"));
  for (QCheckBox* box : {cbUseSoftwareVPN, cbAutoWithdraw, cbVatCertIsPrintable})
    box->setAccessibleName(box->text());
  SetCaption(lblVATSeries, edVATSeries, UiText("Серия"));
  SetCaption(lblVATNumber, edVATNumber, UiText("Номер"));
  gbKKMPrinter->setTitle(UiText("Принтер"));
  edPrinterId->setAccessibleName(gbKKMPrinter->title());
  NameIconButton(SpeedButton2, UiText("Обновить список принтеров"));
  btnSaveKKM->setText(UiText("Сохранить"));
  btnSaveKKM->setAccessibleName(btnSaveKKM->text());

  gbKKMCurrentInfo->setTitle(UiText("Текущая информация о ККМ"));
  SetCaption(lblKKMVendorId, edKKMVendorId, UiText("ЗНМ:"));
  SetCaption(lblKKMManufactureYear, edKKMManufactureYear, UiText("Год выпуска:"));
  SetCaption(lblNonNullableSums, lbNonNullableSums, UiText("Необнуляемые суммы:"));
  SetCaption(lblNonNullableSumsShiftStart, lbNonNullableSumsShiftStart,
             UiText("Необнуляемые суммы на начало смены:"));
  gbPosRegInfo->setTitle(UiText("Рег. данные торговой точки"));
  SetCaption(lblPosTitle, edPosTitle, UiText("Наименование:"));
  SetCaption(lblPosAddress, edPosAddress, UiText("Адрес:"));
  gbOrgRegInfo->setTitle(UiText("Рег. данные организации"));
  SetCaption(lblOrgTitle, edOrgTitle, UiText("Наименование:"));
  SetCaption(lblOrgAddress, edOrgAddress, UiText("Адрес:"));
  SetCaption(lblOrgID, edOrgID, UiText("ИИН / БИН:"));
  // The two registration groups share captions: tell their fields apart.
  for (QLineEdit* edit : {edPosTitle, edPosAddress})
    edit->setAccessibleDescription(gbPosRegInfo->title());
  // Each registration field's description is its group title, so "Наименование:" under the point
  // of sale and under the organisation can be told apart.
  for (QLineEdit* edit : {edOrgTitle, edOrgAddress, edOrgID})
    edit->setAccessibleDescription(gbOrgRegInfo->title());
}

// ---- navigation ----------------------------------------------------------------

void TKKMPage::PageEntered() {
  // Returning to this page goes back to the list. The refresh given to ReturnToList passes a null
  // sender, so the register last shown is selected again by its id.
  ReturnToList(lbKKMList_, [this] { btnRefreshKKMListClick(nullptr); });
}

void TKKMPage::tcKKMChange() {
  // Ignored while another page of the host is current, since the header belongs to that page.
  if (!Host().IsCurrentPage(this)) return;
  QWidget* sub_page = tcKKM_->currentWidget();
  Host().SetHeaderTitle(SubPageTitle(sub_page));
  // Only sub-pages below the list give the header button the Back look; this method never sets it
  // back to Menu.
  if (sub_page != tabKKMList_) Host().SetHeaderButtonLook(THeaderButtonLook::Back);
  // The operator list is fetched again each time the add sub-page opens.
  if (sub_page == tabSelectOFD_) RefreshOFDList();
}

void TKKMPage::btnCreateKKMClick() {
  OpenSubPage(tabSelectOFD_);
}

// Drops everything loaded from the previous service: the register list, operator choice, fetched
// factory number, printer list and editor. It then shows the list sub-page again.
void TKKMPage::ForgetService() {
  lbKKMList_->clear();
  ClearRowSelection(lbKKMList_);
  {
    // Signals are blocked so that clearing does not run cbOFDListChange with the expanders still
    // open; it is called once, after they are closed.
    const QSignalBlocker quiet(cbOFDList);
    cbOFDList->clear();
  }
  expGetVendorId->SetExpanded(false);
  expAddKKM->SetExpanded(false);
  cbOFDListChange();
  ClearVendorId();
  edPrinterId->clear();
  // A later save then sees the printer list as not loaded.
  printers_loaded_ = false;
  ClearKKMFields();
  vsbKKMEditor->setEnabled(false);  // no register is shown
  tcKKM_->setCurrentWidget(tabKKMList_);
  if (Host().IsCurrentPage(this)) Host().SetHeaderButtonLook(THeaderButtonLook::Menu);
}

// ---- the register list -----------------------------------------------------------

Json TKKMPage::PinRequest() const {
  // Every call here sends at least the host's access PIN; callers add their own fields.
  Json request = Json::object();
  request["pin"] = Host().AccessPin();
  return request;
}

// Returns null for a null item or an item of another type. The pointer lives only as long as the
// row, so it must not be kept across a refill of the list.
const TKKMObject* TKKMPage::RegisterOf(const QListWidgetItem* item) {
  if (item == nullptr || item->type() != TKKMListItem::kType) return nullptr;
  return &static_cast<const TKKMListItem*>(item)->Register;
}

QListWidgetItem* TKKMPage::SelectedKKMRow() const {
  return SelectedRow(lbKKMList_);
}

void TKKMPage::btnRefreshKKMListClick(QObject* sender) {
  // A null sender comes from automatic refreshes (page entry, after a save or a delete). Then the
  // row whose id matches edKKMId is selected again, and the after reaction reopens its editor. A
  // user's click passes the button, so no row is reselected.
  const bool reselect = sender == nullptr;
  TCallReactions reactions;
  reactions.on_success = [this, reselect](const TCallOutcome& outcome) {
    FillKKMList(ReadKKMList(outcome.envelope.envelope.data_json), reselect);
  };
  reactions.after = [this] {
    if (QListWidgetItem* row = SelectedKKMRow()) lbKKMListItemClick(row);
  };
  StartServiceCall(Host(), endpoints::GetKKMList, PinRequest(), std::move(reactions));
}

void TKKMPage::FillKKMList(std::vector<TKKMObject> registers, bool reselect) {
  // Read before the list is cleared. It holds the id last shown, or the id btnSaveKKMClick wrote
  // after saving a new register.
  const std::string id_text = S(edKKMId->text());
  // Painting is off while the rows are rebuilt, so the list paints once at the end.
  lbKKMList_->setUpdatesEnabled(false);
  lbKKMList_->clear();
  QListWidgetItem* reselected = nullptr;
  for (TKKMObject& kkm : registers) {
    // The row text is taken before kkm is moved into the item.
    const TKKMListRow row = KKMListRowOf(kkm);
    const bool match = reselect && KKMHasId(kkm, id_text);
    auto* item = new TKKMListItem(std::move(kkm));
    TSearchList::SetRow(item, Q(row.text), Q(row.detail));
    lbKKMList_->addItem(item);
    if (match) reselected = item;  // of several, the last one stays selected
  }
  // The current search is applied to the new rows first, so RevealRow can see whether the
  // reselected row is hidden.
  kkm_search_->ApplyFilter();
  if (reselected != nullptr) {
    // The register saved is shown again: the search must not hide it.
    RevealRow(kkm_search_, reselected);
    // Making the row current is what SelectedRow, and then the refresh's after reaction, read.
    lbKKMList_->setCurrentItem(reselected);
  }
  lbKKMList_->setUpdatesEnabled(true);
}

// lblFnsKkmId is not among the state texts; it is set on its own.
void TKKMPage::SetStateTexts(const TKKMStateTexts& state) {
  lblKKMShiftNumber->setText(Q(state.shift_number));
  lblKKMShiftStartDate->setText(Q(state.shift_start));
  lblKKMShiftEndDate->setText(Q(state.shift_end));
  lblKKMCashSum->setText(Q(state.cash_sum));
  lblKKMRevenue->setText(Q(state.revenue));
}

// Opens the editor and resets the state labels and both sums lists first. That way a row without a
// register, or a register without registration data, shows nothing left over from the previous
// one.
void TKKMPage::lbKKMListItemClick(QListWidgetItem* item) {
  OpenSubPage(tabKKMDetails_);
  SetStateTexts(NoKKMStateTexts());
  lbNonNullableSums->clear();
  lbNonNullableSumsShiftStart->clear();
  const TKKMObject* kkm = RegisterOf(item);
  if (kkm == nullptr) return;
  ShowRegister(*kkm);
}

void TKKMPage::ShowRegister(const TKKMObject& kkm) {
  // All texts come from KKMEditorViewOf; this method only puts them into widgets.
  const TKKMEditorView view = KKMEditorViewOf(kkm);
  SetField(edKKMId, view.id);
  SetField(edKKMToken, view.token);
  SetField(edKKMName, view.name);
  cbAutoWithdraw->setChecked(view.auto_withdraw);
  cbUseSoftwareVPN->setChecked(view.use_software_vpn);
  SetField(edVATSeries, view.vat_series);
  SetField(edVATNumber, view.vat_number);
  cbVatCertIsPrintable->setChecked(view.vat_printable);
  // Selects the printer by name and resets printer_chosen_, since the choice is made in code.
  SelectPrinter(view.printer_name);
  SetField(edKKMVendorId, view.vendor_id);
  // Refitted for each register, because factory numbers differ in length.
  FitToText(edKKMVendorId);
  SetField(edKKMManufactureYear, view.manufacture_year);
  Host().RegisterShown(view.id);

  lblFnsKkmId->setText(Q(view.fns_kkm_id));
  SetField(edPosTitle, view.pos_title);
  SetField(edPosAddress, view.pos_address);
  SetField(edOrgTitle, view.org_title);
  SetField(edOrgAddress, view.org_address);
  SetField(edOrgID, view.org_id);
  // Any register shown can be edited, whatever was shown before: one without
  // registration data is the one that needs its token saved.
  vsbKKMEditor->setEnabled(true);
  // Without registration data, the state labels keep the placeholders set by the row click, and
  // the sums lists stay empty.
  if (!view.has_reg_info) return;
  SetStateTexts(view.state);
  FillSums(lbNonNullableSums, view.sums);
  FillSums(lbNonNullableSumsShiftStart, view.start_shift_sums);
}

// ---- a new register ---------------------------------------------------------------

void TKKMPage::RefreshOFDList() {
  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome& outcome) {
    const std::vector<TOfdRow> rows = ReadOFDList(outcome.envelope.envelope.data_json);
    {
      // Signals are blocked while the combo is refilled, so its passing index changes do not act
      // on the fetched factory number. cbOFDListChange runs once afterwards.
      const QSignalBlocker quiet(cbOFDList);
      cbOFDList->clear();
      // The operator's uid is stored as item data; the requests and cbOFDListChange read it from
      // there.
      for (const TOfdRow& row : rows) cbOFDList->addItem(Q(row.name), Q(row.uid));
      // The refill lands on no operator chosen, and both expanders close with it.
      cbOFDList->setCurrentIndex(-1);  // the user picks an operator
    }
    expGetVendorId->SetExpanded(false);
    expAddKKM->SetExpanded(false);
    cbOFDListChange();
  };
  StartServiceCall(Host(), endpoints::GetOFDList, PinRequest(), std::move(reactions));
}

void TKKMPage::cbOFDListChange() {
  // An index of -1 means no operator is chosen.
  const bool chosen = cbOFDList->currentIndex() >= 0;
  expGetVendorId->setEnabled(chosen);
  expAddKKM->setEnabled(chosen);
  const std::string uid = S(cbOFDList->currentData().toString());
  // VendorIdFits compares the operator the number was fetched for with the current one, passing
  // null when none is chosen. When it says no, the number and year are cleared so they never show
  // beside another operator.
  if (!VendorIdFits(vendor_ofd_uid_, chosen ? &uid : nullptr)) ClearVendorId();
}

void TKKMPage::ClearVendorId() {
  edNewKKMVendorId->clear();
  edNewKKMManufactureYear->clear();
  // The uid is cleared together with the fields, so an empty uid goes with no fetched number.
  vendor_ofd_uid_.clear();
}

void TKKMPage::btnGetVendorIdClick() {
  // Nothing to ask for without an operator. This is also reached when the expander is expanded,
  // not only by the button.
  if (cbOFDList->currentIndex() < 0) return;
  Json request = PinRequest();
  // The uid is captured by value, which ties the answer to the operator that was asked even if the
  // combo changes before the answer arrives.
  const std::string ofd_uid = S(cbOFDList->currentData().toString());
  request["ofd_uid"] = ofd_uid;
  TCallReactions reactions;
  reactions.on_success = [this, ofd_uid](const TCallOutcome& outcome) {
    const TVendorIdView view = ReadVendorId(outcome.envelope.envelope.data_json);
    SetField(edNewKKMVendorId, view.vendor_id);
    SetField(edNewKKMManufactureYear, view.manufacture_year);
    // Records which operator the shown number belongs to, for cbOFDListChange.
    vendor_ofd_uid_ = ofd_uid;
  };
  StartServiceCall(Host(), endpoints::GetVendorId, std::move(request), std::move(reactions));
}

void TKKMPage::expGetVendorIdExpandedChanged() {
  // VendorIdWanted is given whether the expander is open and the number currently shown. When it
  // agrees, expanding fetches a number straight away.
  if (VendorIdWanted(expGetVendorId->IsExpanded(), S(edNewKKMVendorId->text())))
    btnGetVendorIdClick();
}

void TKKMPage::btnKKMVendorIdCopyClick() {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(edNewKKMVendorId->text());
}

void TKKMPage::btnAddKKMClick() {
  // For a new register the editor is cleared and no list row stays selected. A save then passes
  // null as the existing register.
  ClearKKMFields();
  ClearRowSelection(lbKKMList_);
  OpenSubPage(tabKKMDetails_);
}

void TKKMPage::ClearKKMFields() {
  // The defaults for a new register come from NewKKMEditorView.
  const TKKMEditorView view = NewKKMEditorView();
  SetStateTexts(view.state);
  lblFnsKkmId->clear();
  lbNonNullableSums->clear();
  lbNonNullableSumsShiftStart->clear();
  for (QLineEdit* edit :
       {edKKMId, edKKMToken, edKKMVendorId, edKKMManufactureYear, edKKMName, edVATSeries,
        edVATNumber, edPosTitle, edPosAddress, edOrgTitle, edOrgAddress, edOrgID})
    edit->clear();
  cbAutoWithdraw->setChecked(view.auto_withdraw);
  cbUseSoftwareVPN->setChecked(view.use_software_vpn);
  cbVatCertIsPrintable->setChecked(view.vat_printable);
  edPrinterId->setPlaceholderText(QString());  // a new register has no printer of its own
  // The first printer row if the list has any, otherwise none.
  edPrinterId->setCurrentIndex(edPrinterId->count() > 0 ? 0 : -1);
  printer_chosen_ = false;
  // Enabled so the new register can be filled in and saved.
  vsbKKMEditor->setEnabled(true);
}

// ---- printers ------------------------------------------------------------------------

void TKKMPage::SpeedButton2Click() {
  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome& outcome) {
    FillPrinterRows(ReadPrinterList(outcome.envelope.envelope.data_json));
  };
  StartServiceCall(Host(), endpoints::GetPrinterList, PinRequest(), std::move(reactions));
}

// Rows without a printer carry an empty QVariant, which EditorInput then reads as no row_printer.
void TKKMPage::FillPrinterRows(const std::vector<TPrinterRow>& rows) {
  edPrinterId->clear();
  for (const TPrinterRow& row : rows)
    edPrinterId->addItem(Q(row.name), row.printer ? QVariant::fromValue(*row.printer) : QVariant());
  // The list now counts as loaded, and no printer counts as chosen by the user.
  printers_loaded_ = true;
  printer_chosen_ = false;
  const TKKMObject* kkm = RegisterOf(SelectedKKMRow());
  // Selects the printer of the selected row's register by name. With no register selected the name
  // is empty, and the index is then forced to -1 so no printer is preselected.
  SelectPrinter(kkm != nullptr ? kkm->printer.name : std::string());
  if (kkm == nullptr) edPrinterId->setCurrentIndex(-1);
}

void TKKMPage::SelectPrinter(const std::string& printer_name) {
  // The register's own printer shows while no row stands for it.
  edPrinterId->setPlaceholderText(Q(printer_name));
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(edPrinterId->count()));
  // The item texts are collected so PrinterRowIndex can look up the name. Its result, possibly -1,
  // becomes the current index.
  for (int i = 0; i < edPrinterId->count(); ++i) texts.push_back(S(edPrinterId->itemText(i)));
  edPrinterId->setCurrentIndex(PrinterRowIndex(texts, printer_name));
  // A selection made in code is not the user's choice.
  printer_chosen_ = false;
}

// ---- saving and deleting ----------------------------------------------------------

TKKMEditorInput TKKMPage::EditorInput() const {
  // Gathers the editor state as plain values for KKMToSave. The printer part records whether the
  // list was loaded, whether a row is selected, the printer that row carries, and whether the user
  // picked it.
  TKKMEditorInput input;
  input.id = S(edKKMId->text());
  input.token = S(edKKMToken->text());
  input.name = S(edKKMName->text());
  input.auto_withdraw = cbAutoWithdraw->isChecked();
  input.use_software_vpn = cbUseSoftwareVPN->isChecked();
  input.vat_series = S(edVATSeries->text());
  input.vat_number = S(edVATNumber->text());
  input.vat_printable = cbVatCertIsPrintable->isChecked();
  input.printer.list_loaded = printers_loaded_;
  input.printer.row_selected = edPrinterId->currentIndex() >= 0;
  const QVariant printer = edPrinterId->currentData();
  // canConvert skips rows added with an empty QVariant.
  if (printer.canConvert<TPrinterEntity>())
    input.printer.row_printer = printer.value<TPrinterEntity>();
  input.printer.chosen_by_user = printer_chosen_;
  return input;
}

void TKKMPage::btnSaveKKMClick() {
  // No register shown (the service was changed since): nothing to save.
  if (!vsbKKMEditor->isEnabled()) return;
  // The operator uid is passed only when an operator is chosen; otherwise the pointer is null.
  const std::string ofd_uid = S(cbOFDList->currentData().toString());
  // KKMToSave takes the selected row's register (null for a new one), the operator and the editor
  // input. It returns either the register to send, or a refusal naming the field at fault.
  const TKKMSave save =
      KKMToSave(RegisterOf(SelectedKKMRow()), cbOFDList->currentIndex() >= 0 ? &ofd_uid : nullptr,
                EditorInput());
  // On a refusal the message is shown and no request is sent. Focus moves to the id or the token
  // field when that is the field named.
  if (!save.kkm) {
    Host().Messages().ShowMessage(save.refusal);
    if (save.field == TKKMField::Id) edKKMId->setFocus(Qt::OtherFocusReason);
    if (save.field == TKKMField::Token) edKKMToken->setFocus(Qt::OtherFocusReason);
    return;
  }
  TCallReactions reactions;
  reactions.on_success = [this](const TCallOutcome& outcome) {
    // The refresh after the dialog returns to the register by its id; a new one
    // gets the id the service gave it.
    if (auto ofd_id = SavedKKMOfdId(outcome.envelope.envelope.data_json))
      edKKMId->setText(QString::number(*ofd_id));
    // ShowInformation is given the refresh to run, with a null sender, so the saved register is
    // selected again by the id in edKKMId.
    Host().Messages().ShowInformation(TranslateText(kKKMSavedText),
                                      [this] { btnRefreshKKMListClick(nullptr); });
  };
  // The request is built from the register KKMToSave returned, plus the PIN.
  StartServiceCall(Host(), endpoints::SaveKKM, KKMRequest(*save.kkm, Host().AccessPin()),
                   std::move(reactions));
}

void TKKMPage::btnDeleteKKMClick() {
  const TKKMObject* kkm = RegisterOf(SelectedKKMRow());
  // With no visible row selected there is nothing to delete.
  if (kkm == nullptr) return;
  // The request is built before asking, from the row's register at this moment, and moved into the
  // callback. A refresh while the question is open destroys the row and its register, but not this
  // request.
  Json request = KKMRequest(*kkm, Host().AccessPin());
  Host().Messages().ShowConfirmation(
      DeleteKKMQuestion(*kkm), [this, request = std::move(request)](bool yes) {
        // Answering no sends nothing.
        if (!yes) return;
        TCallReactions reactions;
        reactions.on_success = [this](const TCallOutcome&) {
          // After the deletion is confirmed, the list refreshes with a null sender.
          Host().Messages().ShowInformation(TranslateText(kKKMDeletedText),
                                            [this] { btnRefreshKKMListClick(nullptr); });
        };
        StartServiceCall(Host(), endpoints::DeleteKKM, request, std::move(reactions));
      });
}

}  // namespace fiscora
