/*
 * Builds and runs the document window. It has a top bar with the printer list and the search
 * button, a scroll area holding a TDocumentImageView that draws FBitmap, a bottom bar with print
 * and share, and a wait overlay over all of it. The window acts as the IPrinterPanel of a
 * TPrinterFlow: the flow takes the print and search clicks and calls back to fill the printer
 * list, show the wait and run a print job on a worker thread. Permissions, saving and messages go
 * through injected objects, with desktop ones used when none are given. Showing the window asks
 * for location permission before the flow's AfterFormShow runs.
 */
#include "viewer/frm_document_image.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "viewer/document_view.h"
#include "viewer/printer_image.h"
#include "widgets/accessibility.h"
#include "widgets/busy_indicator.h"
#include "widgets/message_boxes.h"
#include "widgets/ui_text.h"
#include "widgets/wait_overlay.h"
#include "widgets/window_bar.h"
#ifdef FISCORA_HAVE_QT_BLUETOOTH
#include "viewer/bluetooth_qt.h"
#endif

namespace fiscora {

using ui::kBarButtonSize;
using ui::kWindowBarHeight;
using ui::MakeBarButton;
using ui::MakeWindowBar;

// The result is one pixel narrower than the client area, and the height keeps the bitmap's
// proportions. A 384 by 1000 bitmap in a 401-wide viewport gives 400 by about 1041.7, which the
// caller rounds to 1042. With no bitmap, the current height is kept.
QSizeF FitImageToWidth(const QSize& bitmap, int clientWidth, double currentHeight) {
  const double width = clientWidth - 1;
  if (bitmap.isEmpty()) return {width, currentHeight};
  return {width, static_cast<double>(bitmap.height()) / bitmap.width() * width};
}

void TDesktopPermissions::RequestPermissions(const std::vector<std::string>& permissions,
                                             std::function<void(const std::vector<bool>&)> done) {
  // Grants everything asked at once, with one true per permission in the same order.
  if (done) done(std::vector<bool>(permissions.size(), true));
}

std::optional<QString> TDesktopShareTarget::ChooseSavePath(QWidget* parent,
                                                           const QString& suggestedName) {
  const QString path = QFileDialog::getSaveFileName(
      parent, UiText("Сохранить документ"), suggestedName, UiText("Изображение PNG (*.png)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

void TDesktopShareTarget::ShowError(QWidget* parent, const QString& message) {
  QMessageBox::warning(parent, UiText("Документ"), message);
}

// Each dependency the caller leaves empty is replaced by its desktop version.
TfrmDocumentImage::TfrmDocumentImage(QWidget* parent,
                                     std::unique_ptr<IPermissionRequester> permissions,
                                     std::unique_ptr<IShareTarget> share, TViewerPrinting printing)
    : QWidget(parent),
      FPermissions(permissions ? std::move(permissions) : std::make_unique<TDesktopPermissions>()),
      FShare(share ? std::move(share) : std::make_unique<TDesktopShareTarget>()),
      FMessages(printing.Messages ? std::move(printing.Messages)
                                  : std::make_unique<TQtMessageService>(this)) {
  ui::InstallAccessibleInterfaces();
  setObjectName("frmDocumentImage");
  resize(400, 720);
#ifdef FISCORA_HAVE_QT_BLUETOOTH
  // The Bluetooth factory is filled in only when the build has Qt Bluetooth and the caller gave
  // none.
  if (!printing.Sources.CreateBluetooth) printing.Sources.CreateBluetooth = CreateQtBluetooth;
#endif
  IPrinterPanel& panel = *this;
  // The flow gets this window as its panel before the controls exist. BuildControls follows, and
  // RetranslateUi comes after it because it sets texts on those controls.
  FPrinterFlow = std::make_unique<TPrinterFlow>(panel, *FMessages, std::move(printing.Sources));
  BuildControls();
  RetranslateUi();
}

TfrmDocumentImage::~TfrmDocumentImage() = default;

void TfrmDocumentImage::BuildControls() {
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#frmDocumentImage { background: #eceff1; }"));

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Top bar: back, printer choice, printer search.
  LayoutTop = new QWidget(this);
  LayoutTop->setObjectName("LayoutTop");
  LayoutTop->setFixedHeight(kWindowBarHeight);
  RectangleTop = MakeWindowBar(this, "RectangleTop");
  auto* topLayout = new QHBoxLayout(RectangleTop);
  topLayout->setContentsMargins(0, 10, 0, 0);
  topLayout->setSpacing(0);
  SpeedButton1 = MakeBarButton(RectangleTop, "SpeedButton1", QStyle::SP_ArrowBack);
  cbBTDeviceList = new QComboBox(RectangleTop);
  cbBTDeviceList->setObjectName("cbBTDeviceList");
  cbBTDeviceList->setFixedHeight(32);
  // A network printer is typed in as host or host:port, taken as typed.
  cbBTDeviceList->setEditable(true);
  // Typed text is never added to the list, and with no completer, typing is not completed into a
  // list caption.
  cbBTDeviceList->setInsertPolicy(QComboBox::NoInsert);
  cbBTDeviceList->setCompleter(nullptr);
  cbBTDeviceList->setStyleSheet(QStringLiteral(
      "QComboBox { border: 1px solid #cfd8dc; border-radius: 6px; padding: 0 8px; background: "
      "#fafafa; }"));
  btnRefreshBTDeviceList =
      MakeBarButton(RectangleTop, "btnRefreshBTDeviceList", QStyle::SP_BrowserReload);
  topLayout->addWidget(SpeedButton1);
  topLayout->addSpacing(5);
  topLayout->addWidget(cbBTDeviceList, 1);
  topLayout->addSpacing(5);
  topLayout->addWidget(btnRefreshBTDeviceList);

  // Document.
  VertScrollBox1 = new QScrollArea(this);
  VertScrollBox1->setObjectName("VertScrollBox1");
  VertScrollBox1->setFrameShape(QFrame::NoFrame);
  VertScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  VertScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area does not size the view; VertScrollBox1Resize does. So the view's height
  // follows the bitmap's proportions and scrolling covers all of it.
  VertScrollBox1->setWidgetResizable(false);
  VertScrollBox1->setFocusPolicy(Qt::NoFocus);  // the document itself takes the keyboard
  VertScrollBox1->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  VertScrollBox1->viewport()->setAutoFillBackground(false);
  // The view keeps a reference to FBitmap, so it draws whatever FBitmap holds at paint time.
  Image1 = new TDocumentImageView(FBitmap, VertScrollBox1);
  Image1->setObjectName("Image1");
  // The view stays zero-sized until a document arrives or the viewport is resized.
  Image1->resize(0, 0);
  // The line a screen reader reads is the line in view.
  connect(Image1, &TDocumentImageView::CaretLineChanged, this, [this](const QRect& line) {
    // Scrolls just enough to show the centre of the caret's line, with half the line's height plus
    // 8 pixels of margin above and below.
    VertScrollBox1->ensureVisible(line.center().x(), line.center().y(), 0, line.height() / 2 + 8);
  });
  VertScrollBox1->setWidget(Image1);
  // Every viewport resize refits the view to the new width through eventFilter.
  VertScrollBox1->viewport()->installEventFilter(this);

  // Bottom bar: print and share.
  LayoutBottom = new QWidget(this);
  LayoutBottom->setObjectName("LayoutBottom");
  LayoutBottom->setFixedHeight(kWindowBarHeight);
  RectangleBottom = MakeWindowBar(this, "RectangleBottom");
  auto* bottomLayout = new QHBoxLayout(RectangleBottom);
  bottomLayout->setContentsMargins(0, 0, 0, 10);
  bottomLayout->setSpacing(0);
  btnPrintDocument = new QPushButton(RectangleBottom);
  btnPrintDocument->setObjectName("btnPrintDocument");
  btnPrintDocument->setFixedHeight(kBarButtonSize);
  btnPrintDocument->setStyleSheet(QStringLiteral(
      "QPushButton { border: none; font-size: 16px; font-weight: 600; color: #1565c0; "
      "background: transparent; } QPushButton:hover { background: #eef2f5; }"
      "QPushButton:pressed { background: #dde3e8; }"));
  SpeedButton2 = MakeBarButton(RectangleBottom, "SpeedButton2", QStyle::SP_DialogSaveButton);
  ActionShowShareSheet = new QAction(this);
  ActionShowShareSheet->setObjectName("ActionShowShareSheet");
  ActionShowShareSheet->setIcon(SpeedButton2->icon());
  SpeedButton2->setDefaultAction(ActionShowShareSheet);
  bottomLayout->addWidget(btnPrintDocument, 1);
  bottomLayout->addWidget(SpeedButton2);

  root->addWidget(LayoutTop);
  root->addWidget(VertScrollBox1, 1);
  root->addWidget(LayoutBottom);
  // The bars float over their layout places so their shadows fall on the document.
  LayoutTop->installEventFilter(this);
  LayoutBottom->installEventFilter(this);
  // Raised so the bars stay above the scroll area they overlap.
  RectangleTop->raise();
  RectangleBottom->raise();

  // Wait overlay over everything: a black veil at 20 % and the busy indicator.
  WaitLayout = new TWaitLayout(this, 0.2);
  WaitLayout->Veil()->setObjectName("Rectangle1");
  AniIndicator1 = WaitLayout->Indicator();
  AniIndicator1->setObjectName("AniIndicator1");

  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(ActionShowShareSheet, &QAction::triggered, this,
          [this] { ActionShowShareSheetExecute(); });
  connect(btnPrintDocument, &QPushButton::clicked, this, [this] { btnPrintDocumentClick(); });
  connect(btnRefreshBTDeviceList, &QToolButton::clicked, this,
          [this] { btnRefreshBTDeviceListClick(); });
}

QWidget* TfrmDocumentImage::ImageWidget() const {
  return Image1;
}

void TfrmDocumentImage::VertScrollBox1Resize() {
  const QSizeF size =
      FitImageToWidth(FBitmap.size(), VertScrollBox1->viewport()->width(), Image1->height());
  // Sizes are clamped at 0, and the height is rounded rather than truncated.
  Image1->resize(std::max(0, static_cast<int>(size.width())),
                 std::max(0, static_cast<int>(std::lround(size.height()))));
  Image1->update();
}

void TfrmDocumentImage::SetDocument(QImage document, const std::vector<TDocumentLine>& lines) {
  // FBitmap is replaced first, so the resize below and the view's painting both use the new
  // bitmap.
  FBitmap = std::move(document);
  VertScrollBox1Resize();
  // A new document always starts at its top.
  VertScrollBox1->verticalScrollBar()->setValue(0);
  Image1->SetLines(lines);
  Image1->setFocus(Qt::OtherFocusReason);  // read from its first line when the window shows
}

void TfrmDocumentImage::ShowDocument(QImage document, const std::vector<TDocumentLine>& lines) {
  SetDocument(std::move(document), lines);
  ShowDocument();
}

void TfrmDocumentImage::ShowDocument() {
  // A minimized window is restored before it is raised and activated.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TfrmDocumentImage::SpeedButton1Click() {
  hide();
}

bool TfrmDocumentImage::ActionShowShareSheetExecute() {
  if (FBitmap.isNull()) {
    FShare->ShowError(this, UiText("Нет документа для отправки."));
    return false;
  }
  // On the desktop, sharing is saving: the user picks a file, with document.png suggested.
  const std::optional<QString> chosen =
      FShare->ChooseSavePath(this, QStringLiteral("document.png"));
  if (!chosen) return false;
  QString path = *chosen;
  // A name without a suffix gets .png, so receipt becomes receipt.png. A name with another suffix
  // is kept as chosen and is still written as PNG.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  if (!FBitmap.save(path, "PNG")) {
    FShare->ShowError(this, UiText("Не удалось сохранить файл:") + QStringLiteral(" ") + path);
    return false;
  }
  // The image goes to the clipboard only after a successful save, and true is returned only then.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(FBitmap);
  return true;
}

void TfrmDocumentImage::ShowWait(bool visible) {
  if (visible)
    WaitLayout->ShowOver();
  else
    WaitLayout->HideAway();
}

bool TfrmDocumentImage::WaitShown() const {
  return WaitLayout->isVisible();
}

void TfrmDocumentImage::FormShow() {
  FPermissions->RequestPermissions({kLocationPermission}, [this](const std::vector<bool>& granted) {
    // The flow starts only when exactly one answer came back and it grants the permission; a
    // refusal leaves the printer flow unstarted.
    if (granted.size() == 1 && granted[0]) AfterFormShow();
  });
}

void TfrmDocumentImage::AfterFormShow() {
  FPrinterFlow->AfterFormShow();
}

void TfrmDocumentImage::btnRefreshBTDeviceListClick() {
  FPrinterFlow->btnRefreshBTDeviceListClick();
}

void TfrmDocumentImage::btnPrintDocumentClick() {
  FPrinterFlow->btnPrintDocumentClick();
}

int TfrmDocumentImage::ChosenPrinter() const {
  return cbBTDeviceList->currentIndex();
}

std::string TfrmDocumentImage::TypedPrinter() const {
  return cbBTDeviceList->currentText().toStdString();
}

void TfrmDocumentImage::SetPrinters(const std::vector<TPrinterEntry>& printers, int chosen) {
  FPrinters = printers;
  // Signals are blocked while the list is rebuilt, so clearing and refilling it reports no change
  // of choice.
  const QSignalBlocker quiet(cbBTDeviceList);
  cbBTDeviceList->clear();
  for (const TPrinterEntry& printer : printers) {
    cbBTDeviceList->addItem(QString::fromStdString(printer.Caption));
  }
  // An out-of-range `chosen`, such as -1 or the item count, leaves nothing chosen.
  cbBTDeviceList->setCurrentIndex(chosen >= 0 && chosen < cbBTDeviceList->count() ? chosen : -1);
}

void TfrmDocumentImage::DropDownPrinters() {
  cbBTDeviceList->showPopup();
}

std::vector<uint8_t> TfrmDocumentImage::DocumentPrinterBytes() const {
  return ImageToPrinterBytes(FBitmap);
}

void TfrmDocumentImage::RunPrintJob(std::function<std::optional<TPrintError>()> job,
                                    std::function<void(const std::optional<TPrintError>&)> done) {
  auto outcome = std::make_shared<std::optional<TPrintError>>();
  // The outcome lives in a shared object. The worker writes it, and the completion reads it once
  // the thread has finished.
  QThread* worker = QThread::create([job = std::move(job), outcome] { *outcome = job(); });
  // The completion runs on this window's thread, and only while the window lives;
  // the thread object goes once it has finished.
  connect(worker, &QThread::finished, this, [done = std::move(done), outcome] { done(*outcome); });
  // The thread object deletes itself after finishing, whether or not the window still exists.
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
}

void TfrmDocumentImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only shows the program asks for run FormShow; a show the window system makes by itself does
  // not ask for permission again.
  if (!event->spontaneous()) FormShow();
}

void TfrmDocumentImage::PlaceBars() {
  // The bars are 60 high over 50-high places, the extra 10 beyond the window
  // edge, so only their inner corners show rounded.
  const QRect top = LayoutTop->geometry();
  // With LayoutTop at y 0, the top bar spans -10 to 50. The bottom bar starts at its place's top,
  // so a 50-high place at 670 in a 720-high window gives 670 to 730.
  RectangleTop->setGeometry(top.x(), top.y() - 10, top.width(), 60);
  const QRect bottom = LayoutBottom->geometry();
  RectangleBottom->setGeometry(bottom.x(), bottom.y(), bottom.width(), 60);
}

void TfrmDocumentImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceBars();
}

void TfrmDocumentImage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A language change sets every text, tooltip and accessible name again.
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

void TfrmDocumentImage::RetranslateUi() {
  setWindowTitle(UiText("Документ"));
  // Icon-only buttons carry a short name and a tooltip.
  const std::pair<QAbstractButton*, const char*> named[] = {
      {SpeedButton1, "Назад"}, {btnRefreshBTDeviceList, "Найти принтеры"}};
  for (const auto& [button, name] : named) {
    button->setToolTip(UiText(name));
    button->setAccessibleName(UiText(name));
  }
  Image1->SetName(UiText("Документ"));
  cbBTDeviceList->setAccessibleName(UiText("Принтер"));
  cbBTDeviceList->setToolTip(
      UiText("Принтер: выберите из списка или введите адрес сетевого принтера"));
  // Short enough to be read whole in the bar; the tooltip says more.
  cbBTDeviceList->lineEdit()->setPlaceholderText(UiText("Принтер или адрес"));
  btnPrintDocument->setText(UiText("Распечатать"));
  // The accessible name follows the text just set, so it changes with the language.
  btnPrintDocument->setAccessibleName(btnPrintDocument->text());
  ActionShowShareSheet->setText(UiText("Поделиться"));
  SpeedButton2->setToolTip(ActionShowShareSheet->text());
  SpeedButton2->setAccessibleName(ActionShowShareSheet->text());
}

bool TfrmDocumentImage::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only viewport resizes refit the image, and only resizes and moves of the two bar places move
  // the bars.
  if (watched == VertScrollBox1->viewport() && type == QEvent::Resize) {
    VertScrollBox1Resize();
  } else if ((watched == LayoutTop || watched == LayoutBottom) &&
             (type == QEvent::Resize || type == QEvent::Move)) {
    PlaceBars();
  }
  // No event is consumed here; each one goes on to its target.
  return QWidget::eventFilter(watched, event);
}

}  // namespace fiscora
