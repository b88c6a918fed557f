#include "scanner/frm_barcode_scanner.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "common/ui_thread.h"
#include "scanner/scan_frame.h"
#include "scanner/scan_geometry.h"
#include "widgets/accessibility.h"
#include "widgets/qt_text.h"
#include "widgets/ui_text.h"
#include "widgets/window_bar.h"

namespace fiscora {

namespace {

constexpr int kDesignWidth = 290;
constexpr int kDesignHeight = 513;
constexpr int kBottomBarHeight = 38;
constexpr int kSliderThickness = 32;

QSlider* MakeSlider(QWidget* parent, const char* name, Qt::Orientation orientation, int value) {
  auto* s = new QSlider(orientation, parent);
  s->setObjectName(name);
  s->setRange(kScanSliderMin, kScanSliderMax);
  s->setValue(value);
  if (orientation == Qt::Horizontal) {
    s->setFixedHeight(kSliderThickness);
  } else {
    s->setFixedWidth(kSliderThickness);
  }
  return s;
}

}  // namespace

// The camera picture (or a picture file), stretched over the widget, or a
// message in its place when there is no picture to show. Over a camera frame
// it draws the darkened surround and the green frame at the size it shows the
// picture, so the frame itself is never drawn on.
class TScanPreview : public QWidget {
 public:
  explicit TScanPreview(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);  // taps are handled by the window
  }
  // scanRect: the scan area in the picture's pixels, for a camera frame.
  void SetImage(const QImage& image, std::optional<TScanRect> scanRect = std::nullopt) {
    FImage = image;
    FScanRect = image.isNull() ? std::nullopt : scanRect;
    if (!image.isNull()) FMessage.clear();
    setAccessibleDescription(FMessage);
    update();
  }
  void SetMessage(const QString& message) {
    FMessage = message;
    FImage = QImage();
    FScanRect.reset();
    setAccessibleDescription(message);
    update();
  }
  const QString& Message() const { return FMessage; }

  // The picture as the preview shows it (at its size in device pixels); null
  // when it shows no picture.
  QImage Shown() const {
    if (FImage.isNull()) return {};
    const qreal dpr = devicePixelRatioF();
    QImage shown(size() * dpr, QImage::Format_RGB32);
    shown.setDevicePixelRatio(dpr);
    QPainter p(&shown);
    Paint(p);
    return shown;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    Paint(p);
  }

 private:
  void Paint(QPainter& p) const {
    p.fillRect(rect(), Qt::black);
    if (!FImage.isNull()) {
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.drawImage(rect(), FImage);
      if (FScanRect) DrawScanOverlay(p, rect(), FImage.size(), *FScanRect);
    } else if (!FMessage.isEmpty()) {
      p.setPen(Qt::white);
      QFont f = font();
      f.setPixelSize(16);
      p.setFont(f);
      p.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, FMessage);
    }
  }

  QImage FImage;
  std::optional<TScanRect> FScanRect;
  QString FMessage;
};

// The information line. A decoded text seldom has a space in it, and a label
// wraps only between words: one long code would widen the window to its length.
// This label wraps between words where it can and anywhere in a word that is
// wider than the line, and asks for no width of its own, so the window keeps its
// size whatever is read and the text is shown whole, centred.
class TInfoLabel : public QLabel {
 public:
  explicit TInfoLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const QMargins m = contentsMargins();
    return Layout(width - m.left() - m.right(), nullptr) + m.top() + m.bottom();
  }
  QSize sizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 1)}; }
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect();
    const int height = Layout(area.width(), nullptr);
    const int top = area.top() + std::max(0, (area.height() - height) / 2);
    Layout(area.width(), &p, QPoint(area.left(), top));
  }

 private:
  // Lays the text out in lines of `width` pixels and gives its height; draws it
  // at `at` when a painter is given.
  int Layout(int width, QPainter* painter, QPoint at = {}) const {
    width = std::max(1, width);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text(), font());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, height));
      height += line.height();
    }
    layout.endLayout();
    if (painter != nullptr) layout.draw(painter, at);
    return int(std::ceil(height));
  }
};

TThreadDecodeRunner::~TThreadDecodeRunner() {
  if (FThread.joinable()) FThread.join();
}

void TThreadDecodeRunner::Start(std::function<void()> job) {
  // The previous decode has already handed back its result; it is at most
  // finishing its return.
  if (FThread.joinable()) FThread.join();
  FThread = std::thread(std::move(job));
}

TfrmBarcodeScanner::TfrmBarcodeScanner(TCodeSink onCode, QWidget* parent, TScannerServices services)
    : QWidget(parent, Qt::Window),
      FOnCode(std::move(onCode)),
      FDelay(std::move(services.Delay)),
      FChooseImageFile(std::move(services.ChooseImageFile)),
      FRunner(services.Runner ? std::move(services.Runner)
                              : std::make_unique<TThreadDecodeRunner>()),
      CameraComponent1(services.Camera ? std::move(services.Camera) : MakeSystemCamera()) {
  if (!FDelay) {
    FDelay = [this](int ms, std::function<void()> call) {
      QTimer::singleShot(ms, this, std::move(call));
    };
  }
  if (!FChooseImageFile) {
    FChooseImageFile = [](QWidget* owner) {
      return QFileDialog::getOpenFileName(
          owner, UiText("Изображение с кодом"), QString(),
          Q(PictureFileFilterText(PictureFilePatterns().toStdString())));
    };
  }
  ui::InstallAccessibleInterfaces();
  setObjectName("frmBarcodeScanner");
  setAcceptDrops(true);
  resize(kDesignWidth, kDesignHeight);
  BuildControls();
  RetranslateUi();

  CameraComponent1->SetFrameHandler([this](const QImage& frame) { CameraFrameArrived(frame); });
  CameraComponent1->SetErrorHandler([this](const QString& reason) { CameraFailed(reason); });
}

TfrmBarcodeScanner::~TfrmBarcodeScanner() {
  // No frame may arrive and no decode may run once the window starts to go.
  CameraComponent1->SetActive(false);
  CameraComponent1->SetFrameHandler({});
  CameraComponent1.reset();
  FRunner.reset();
}

TCodeSink TfrmBarcodeScanner::FillEdit(QLineEdit* edit) {
  return [target = QPointer<QLineEdit>(edit)](const QString& code) {
    if (target) target->setText(code);
  };
}

void TfrmBarcodeScanner::BuildControls() {
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#frmBarcodeScanner { background: #000000; }"));

  imgPreview = new TScanPreview(this);
  imgPreview->setObjectName("imgPreview");
  imgPreview->lower();

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Title bar: close on the left, the title, opening a picture file on the right.
  LayoutTop = new QWidget(this);
  LayoutTop->setObjectName("LayoutTop");
  LayoutTop->setFixedHeight(ui::kWindowBarHeight);
  RectangleTop = ui::MakeWindowBar(LayoutTop, "RectangleTop");
  auto* bar = new QHBoxLayout(RectangleTop);
  bar->setContentsMargins(0, 10, 0, 0);
  bar->setSpacing(0);
  btnAction = ui::MakeBarButton(RectangleTop, "btnAction", QStyle::SP_ArrowBack);
  btnOpenImage = ui::MakeBarButton(RectangleTop, "btnOpenImage", QStyle::SP_DirOpenIcon);
  Label1 = new QLabel(RectangleTop);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont titleFont = Label1->font();
  titleFont.setPixelSize(16);
  titleFont.setBold(true);
  Label1->setFont(titleFont);
  bar->addWidget(btnAction);
  bar->addWidget(Label1, 1);
  bar->addWidget(btnOpenImage);
  root->addWidget(LayoutTop);

  // The sliders sit in the lower right quarter of the picture; the rest of the
  // grid lets taps through to the window, which hands them to the preview.
  GridPanelLayout1 = new QWidget(this);
  GridPanelLayout1->setObjectName("GridPanelLayout1");
  auto* grid = new QGridLayout(GridPanelLayout1);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->setRowStretch(0, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  Layout1 = new QWidget(GridPanelLayout1);
  Layout1->setObjectName("Layout1");
  auto* sliders = new QGridLayout(Layout1);
  sliders->setContentsMargins(0, 0, 0, 0);
  sliders->setSpacing(0);
  scanRectWidth = MakeSlider(Layout1, "scanRectWidth", Qt::Horizontal, kScanWidthInitial);
  scanRectHeight = MakeSlider(Layout1, "scanRectHeight", Qt::Vertical, kScanHeightInitial);
  sliders->addWidget(scanRectHeight, 0, 1);
  sliders->addWidget(scanRectWidth, 1, 0);
  sliders->setRowStretch(0, 1);
  sliders->setColumnStretch(0, 1);
  grid->addWidget(Layout1, 1, 1);
  root->addWidget(GridPanelLayout1, 1);

  // Information line with the last decoded text.
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  pnlBottom->setMinimumHeight(kBottomBarHeight);
  pnlBottom->setAttribute(Qt::WA_StyledBackground, true);
  pnlBottom->setStyleSheet(QStringLiteral("QWidget#pnlBottom { background: #f1f4f8; }"));
  auto* bottom = new QVBoxLayout(pnlBottom);
  bottom->setContentsMargins(4, 2, 4, 2);
  lblInfo = new TInfoLabel(pnlBottom);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setAlignment(Qt::AlignCenter);
  QFont infoFont = lblInfo->font();
  infoFont.setPixelSize(14);
  lblInfo->setFont(infoFont);
  bottom->addWidget(lblInfo);
  root->addWidget(pnlBottom);

  connect(btnAction, &QToolButton::clicked, this, [this] { btnActionClick(); });
  connect(btnOpenImage, &QToolButton::clicked, this, [this] { btnOpenImageClick(); });
}

void TfrmBarcodeScanner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

void TfrmBarcodeScanner::RetranslateUi() {
  setWindowTitle(UiText("Сканер штрих-кода"));
  Label1->setText(windowTitle());
  Label1->setAccessibleName(Label1->text());
  // Icon-only buttons and the sliders carry a short name and a tooltip.
  const std::pair<QWidget*, const char*> named[] = {
      {btnAction, "Закрыть"},
      {btnOpenImage, "Открыть изображение"},
      {scanRectWidth, "Ширина области сканирования"},
      {scanRectHeight, "Высота области сканирования"}};
  for (const auto& [control, name] : named) {
    control->setToolTip(UiText(name));
    control->setAccessibleName(UiText(name));
  }
  imgPreview->setAccessibleName(UiText("Изображение с камеры"));
  lblInfo->setAccessibleName(UiText("Результат сканирования"));
  if (FInfoIsInitial) lblInfo->setText(UiText(kInitialInfoText));
  if (FPreviewMessage) imgPreview->SetMessage(Q(FPreviewMessage()));
}

void TfrmBarcodeScanner::SetInfo(const std::string& text) {
  FInfoIsInitial = false;
  lblInfo->setText(Q(text));
}

void TfrmBarcodeScanner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmBarcodeScanner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) FormHide();
}

void TfrmBarcodeScanner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RectangleTop->setGeometry(0, -10, LayoutTop->width(), ui::kWindowBarHeight + 10);
  PlacePreview();
}

void TfrmBarcodeScanner::FormShow() {
  FFrameBitmap = QImage();
  FPictureSize = {};
  PlacePreview();
  if (!CameraComponent1->Present()) {
    ShowPreviewMessage(NoCameraText);
    return;
  }
  ShowPreviewMessage(CameraStartingText);
  CameraComponent1->RequestPermissions(
      {kCameraPermission},
      [guard = QPointer<TfrmBarcodeScanner>(this)](const std::vector<bool>& a) {
        if (guard) guard->PermissionAnswered(a);
      });
}

void TfrmBarcodeScanner::PermissionAnswered(const std::vector<bool>& answers) {
  if (!isVisible()) return;  // hidden again before the answer came
  if (!CameraPermissionGranted(answers)) {
    ShowPreviewMessage(CameraRefusedText);
    return;
  }
  StartCapture();
}

void TfrmBarcodeScanner::StartCapture() {
  // Low and then medium: the second setting is the one that stays.
  CameraComponent1->SetQuality(TCaptureQuality::Low);
  CameraComponent1->SetQuality(TCaptureQuality::Medium);
  CameraComponent1->SetFocusMode(TFocusMode::ContinuousAuto);
  if (CameraComponent1->HasTorch()) CameraComponent1->SetTorch(TTorchMode::Off);
  FCapturing = true;
  CameraComponent1->SetActive(true);
}

void TfrmBarcodeScanner::CameraFailed(const QString& reason) {
  if (!isVisible()) return;
  ShowPreviewMessage([reason = reason.toStdString()] { return CameraFailedText(reason); });
}

void TfrmBarcodeScanner::FormHide() {
  CameraComponent1->SetActive(false);
  FCapturing = false;
  {
    std::lock_guard lock(FFrameLock);
    FNewestFrame = QImage();
  }
  FFrameBitmap = QImage();
  FPreviewMessage = nullptr;
  imgPreview->SetImage(QImage());
}

void TfrmBarcodeScanner::btnActionClick() {
  close();
}

void TfrmBarcodeScanner::btnOpenImageClick() {
  const QString path = FChooseImageFile(this);
  if (!path.isEmpty()) DecodeImageFile(path);
}

void TfrmBarcodeScanner::imgPreviewTap() {
  if (!CameraComponent1->HasTorch()) return;
  CameraComponent1->SetTorch(CameraComponent1->Torch() == TTorchMode::On ? TTorchMode::Off
                                                                         : TTorchMode::On);
}

void TfrmBarcodeScanner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && imgPreview->geometry().contains(event->pos())) {
    imgPreviewTap();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TfrmBarcodeScanner::CameraFrameArrived(const QImage& frame) {
  {
    std::lock_guard lock(FFrameLock);
    FNewestFrame = frame;
    if (FFrameQueued) return;  // the one queued hand-over takes the newest frame
    FFrameQueued = true;
  }
  PostToThreadOf(this, [this] { TakeFrame(); });
}

void TfrmBarcodeScanner::TakeFrame() {
  QImage frame;
  {
    std::lock_guard lock(FFrameLock);
    frame = std::move(FNewestFrame);
    FNewestFrame = QImage();
    FFrameQueued = false;
  }
  ProcessFrame(std::move(frame));
}

void TfrmBarcodeScanner::ProcessFrame(QImage frame) {
  if (!FCapturing) return;  // arrived after capture was switched off
  if (!TakeOverFrame(std::move(frame), FFrameBitmap)) return;
  const int w = FFrameBitmap.width();
  const int h = FFrameBitmap.height();
  const TScanRect rect = ScanRectFor(w, h, scanRectWidth->value(), scanRectHeight->value());
  // The preview draws the overlay over the frame as it shows it.
  ShowPicture(FFrameBitmap, rect);
  if (FScanBusy) return;  // one decode at a time: this frame is only shown
  FScanBusy = true;
  // The scan area is never darkened: the decoder reads it from the frame itself.
  StartDecode(CropScanArea(FFrameBitmap, rect), TScanSource::Camera, {});
}

void TfrmBarcodeScanner::DecodeImageFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const TLoadedPicture loaded = LoadCodePicture(path);
  if (loaded.Error == TPictureError::TooLarge) {
    SetInfo(PictureTooLargeText(name.toStdString(), kMaxPictureFileBytes >> 20,
                                kMaxPicturePixels / 1'000'000));
    return;
  }
  if (loaded.Image.isNull()) {
    SetInfo(NotAnImageText(name.toStdString()));
    return;
  }
  DecodePicture(loaded.Image, name);
}

void TfrmBarcodeScanner::DecodePicture(const QImage& picture, const QString& name) {
  if (!FCapturing) ShowPicture(picture);
  // A large picture without a code takes a moment to search through.
  SetInfo(SearchingImageText(name.toStdString()));
  if (FScanBusy) {
    FPendingFile = TPendingPicture{picture, name};  // decoded when the running one ends
    return;
  }
  FScanBusy = true;
  StartDecode(CropOf(picture, picture.rect()), TScanSource::ImageFile, name);
}

void TfrmBarcodeScanner::StartDecode(TScanCrop crop, TScanSource source, QString name) {
  FRunner->Start([this, crop = std::move(crop), source, name = std::move(name)] {
    std::optional<TDecodedBarcode> result =
        DecodeImage(crop, source == TScanSource::ImageFile ? TDecodeSearch::WholePicture
                                                           : TDecodeSearch::CameraFrame);
    PostToThreadOf(this, [this, result = std::move(result), source, name] {
      ScanFinished(result, source, name);
    });
  });
}

void TfrmBarcodeScanner::ScanFinished(const std::optional<TDecodedBarcode>& result,
                                      TScanSource source, const QString& name) {
  const TScanReaction reaction =
      ReactToScan(result, lblInfo->text().isEmpty(), source, name.toStdString());
  if (reaction.InfoText) SetInfo(*reaction.InfoText);
  if (reaction.ClearInfoLater) {
    FDelay(kLabelClearDelayMs, [label = QPointer<QLabel>(lblInfo)] {
      if (label) label->clear();
    });
  }
  FScanBusy = false;
  if (reaction.AcceptedCode) {
    FPendingFile.reset();  // the ticket has its code
    if (FOnCode) FOnCode(Q(*reaction.AcceptedCode));
    close();
  } else if (FPendingFile) {
    TPendingPicture next = std::move(*FPendingFile);
    FPendingFile.reset();
    FScanBusy = true;
    StartDecode(CropOf(next.Picture, next.Picture.rect()), TScanSource::ImageFile,
                std::move(next.Name));
  }
  emit ScanDone();
}

void TfrmBarcodeScanner::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  const bool file =
      mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().front().isLocalFile();
  if (file || mime->hasImage()) event->acceptProposedAction();
}

void TfrmBarcodeScanner::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().front().isLocalFile()) {
    event->acceptProposedAction();
    DecodeImageFile(mime->urls().front().toLocalFile());
  } else if (mime->hasImage()) {
    event->acceptProposedAction();
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    const QString name = UiText("перетащенное изображение");
    if (image.isNull()) {
      SetInfo(NotAnImageText(name.toStdString()));
    } else {
      DecodePicture(image.convertToFormat(kScanImageFormat), name);
    }
  }
}

void TfrmBarcodeScanner::ShowPicture(const QImage& picture, std::optional<TScanRect> scanRect) {
  FPreviewMessage = nullptr;
  FPictureSize = picture.size();
  PlacePreview();
  imgPreview->SetImage(picture, scanRect);
}

void TfrmBarcodeScanner::ShowPreviewMessage(std::function<std::string()> message) {
  FPictureSize = {};
  PlacePreview();
  FPreviewMessage = std::move(message);
  imgPreview->SetMessage(Q(FPreviewMessage()));
}

void TfrmBarcodeScanner::PlacePreview() {
  if (FPictureSize.isEmpty()) {
    imgPreview->setGeometry(rect());
    return;
  }
  // The preview spans the window's width, keeps the picture's proportions and
  // sits in the middle of the window.
  const int h = static_cast<int>(
      std::lround(PreviewHeightFor(width(), FPictureSize.width(), FPictureSize.height())));
  imgPreview->setGeometry(0, (height() - h) / 2, width(), h);
}

QImage TfrmBarcodeScanner::PreviewImage() const {
  return imgPreview->Shown();
}

QString TfrmBarcodeScanner::PreviewMessage() const {
  return imgPreview->Message();
}

}  // namespace fiscora
