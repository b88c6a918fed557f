#pragma once

// The system's default camera through Qt Multimedia.

#include <QCamera>
#include <QMediaCaptureSession>
#include <QVideoSink>
#include <memory>
#include <mutex>

#include "scanner/scanner_camera.h"

namespace fiscora {

class TQtScannerCamera : public IScannerCamera {
 public:
  TQtScannerCamera();
  ~TQtScannerCamera() override;

  bool Present() const override;
  void RequestPermissions(const std::vector<std::string>& permissions,
                          std::function<void(const std::vector<bool>&)> done) override;
  void SetQuality(TCaptureQuality quality) override;
  void SetFocusMode(TFocusMode mode) override;
  bool HasTorch() const override;
  TTorchMode Torch() const override;
  void SetTorch(TTorchMode mode) override;
  void SetActive(bool on) override;
  bool Active() const override;
  void SetFrameHandler(TFrameHandler handler) override;
  void SetErrorHandler(TErrorHandler handler) override;

 private:
  // The camera of the default video input, made when first needed; null when
  // the machine has none.
  QCamera* Camera();

  std::unique_ptr<QCamera> FCamera;
  QMediaCaptureSession FSession;
  QVideoSink FSink;
  std::mutex FHandlerLock;  // the sink may call from its own thread
  TFrameHandler FOnFrame;
  TErrorHandler FOnError;
};

}  // namespace fiscora
