/*
 * Adapts the system's default video input, through Qt Multimedia, to the scanner's camera
 * interface. Camera() creates the QCamera lazily on first need and attaches it to a capture
 * session. The session's video sink converts each frame to a QImage and passes it to the frame
 * handler on the delivering thread, under FHandlerLock. A quality setting picks a camera format by
 * resolution, and focus, torch and start or stop map onto QCamera calls. The permission request is
 * answered as granted at once.
 */
#include "scanner/qt_scanner_camera.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QVideoFrame>
#include <algorithm>

namespace fiscora {

namespace {

// Frames of at most this many pixels count as medium quality.
constexpr qint64 kMediumPixels = qint64{1280} * 720;

qint64 Pixels(const QCameraFormat& f) {
  return static_cast<qint64>(f.resolution().width()) * f.resolution().height();
}

// The camera's lowest resolution, or its largest one up to kMediumPixels.
QCameraFormat FormatFor(const QCameraDevice& device, TCaptureQuality quality) {
  QList<QCameraFormat> formats = device.videoFormats();
  if (formats.isEmpty()) return {};
  // Sorts by pixel count, smallest first; among equal sizes the higher maximum frame rate comes
  // first, so front() is the smallest resolution at its fastest rate.
  std::stable_sort(formats.begin(), formats.end(),
                   [](const QCameraFormat& a, const QCameraFormat& b) {
                     if (Pixels(a) != Pixels(b)) return Pixels(a) < Pixels(b);
                     return a.maxFrameRate() > b.maxFrameRate();
                   });
  if (quality == TCaptureQuality::Low) return formats.front();
  // Example: 640x480 (307200), 1280x720 (921600) and 1920x1080 give 1280x720 for Medium. A format
  // must beat the chosen one strictly, so ties keep the earlier, faster format. When every format
  // exceeds kMediumPixels, the smallest is kept.
  QCameraFormat chosen = formats.front();
  for (const QCameraFormat& f : formats) {
    if (Pixels(f) <= kMediumPixels && Pixels(f) > Pixels(chosen)) chosen = f;
  }
  return chosen;
}

}  // namespace

TQtScannerCamera::TQtScannerCamera() {
  // Frames are handed on from the thread that delivers them.
  QObject::connect(
      &FSink, &QVideoSink::videoFrameChanged, &FSink,
      [this](const QVideoFrame& frame) {
        // The lock is held during the handler call, so SetFrameHandler waits for a running call to
        // end and no call starts after it returns.
        std::lock_guard lock(FHandlerLock);
        if (FOnFrame) FOnFrame(frame.toImage());
      },
      Qt::DirectConnection);
  FSession.setVideoSink(&FSink);
}

TQtScannerCamera::~TQtScannerCamera() {
  // Cleared before stopping, so no frame reaches the owner once destruction has begun.
  SetFrameHandler({});
  if (FCamera) FCamera->stop();
  FSession.setCamera(nullptr);
  FSession.setVideoSink(nullptr);
}

QCamera* TQtScannerCamera::Camera() {
  if (!FCamera) {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // Without a default input every caller skips its step.
    if (device.isNull()) return nullptr;
    FCamera = std::make_unique<QCamera>(device);
    QObject::connect(FCamera.get(), &QCamera::errorOccurred, FCamera.get(),
                     [this](QCamera::Error error, const QString& text) {
                       if (error != QCamera::NoError && FOnError) FOnError(text);
                     });
    FSession.setCamera(FCamera.get());
  }
  return FCamera.get();
}

bool TQtScannerCamera::Present() const {
  // A camera already created counts even if the default input is gone now.
  return FCamera != nullptr || !QMediaDevices::defaultVideoInput().isNull();
}

void TQtScannerCamera::RequestPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const std::vector<bool>&)> done) {
  // Desktop systems ask for no run-time permission: access is decided when the
  // device is opened, and a refusal arrives as a camera error.
  if (done) done(std::vector<bool>(permissions.size(), true));
}

void TQtScannerCamera::SetQuality(TCaptureQuality quality) {
  if (QCamera* camera = Camera()) {
    const QCameraFormat format = FormatFor(camera->cameraDevice(), quality);
    if (!format.isNull()) camera->setCameraFormat(format);
  }
}

void TQtScannerCamera::SetFocusMode(TFocusMode) {
  // Qt's automatic focus mode keeps focusing continuously.
  QCamera* camera = Camera();
  if (camera && camera->isFocusModeSupported(QCamera::FocusModeAuto)) {
    camera->setFocusMode(QCamera::FocusModeAuto);
  }
}

bool TQtScannerCamera::HasTorch() const {
  // Does not create the camera: before SetQuality, SetFocusMode or SetActive has run, it reports
  // no torch.
  return FCamera && FCamera->isTorchModeSupported(QCamera::TorchOn);
}

TTorchMode TQtScannerCamera::Torch() const {
  return FCamera && FCamera->torchMode() == QCamera::TorchOn ? TTorchMode::On : TTorchMode::Off;
}

void TQtScannerCamera::SetTorch(TTorchMode mode) {
  if (HasTorch())
    FCamera->setTorchMode(mode == TTorchMode::On ? QCamera::TorchOn : QCamera::TorchOff);
}

void TQtScannerCamera::SetActive(bool on) {
  if (on) {
    if (QCamera* camera = Camera()) camera->start();
  } else if (FCamera) {
    FCamera->stop();
  }
}

bool TQtScannerCamera::Active() const {
  return FCamera && FCamera->isActive();
}

void TQtScannerCamera::SetFrameHandler(TFrameHandler handler) {
  std::lock_guard lock(FHandlerLock);
  FOnFrame = std::move(handler);
}

void TQtScannerCamera::SetErrorHandler(TErrorHandler handler) {
  FOnError = std::move(handler);
}

}  // namespace fiscora
