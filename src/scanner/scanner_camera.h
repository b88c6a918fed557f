#pragma once

// The camera as the scanner window uses it, behind an interface of our own so
// that the window runs without a camera and tests can feed it pictures.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fiscora {

enum class TCaptureQuality { Low, Medium };
enum class TFocusMode { ContinuousAuto };
enum class TTorchMode { Off, On };

class IScannerCamera {
 public:
  // Called for each captured frame on the camera's own thread. The frame is a
  // null image when it could not be converted. The window keeps sharing the
  // frame's pixels without copying them, so a frame must own its pixels (or
  // leave them unchanged): writing to a shared QImage copies it first.
  using TFrameHandler = std::function<void(const QImage& frame)>;
  // Called on the user-interface thread when the camera cannot capture.
  using TErrorHandler = std::function<void(const QString& reason)>;

  virtual ~IScannerCamera() = default;

  // Whether there is a camera to capture with at all.
  virtual bool Present() const = 0;
  // Asks for the given run-time permissions; done gets one answer per
  // permission (true = granted), possibly later. Desktop platforms grant at once.
  virtual void RequestPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const std::vector<bool>&)> done) = 0;
  virtual void SetQuality(TCaptureQuality quality) = 0;
  virtual void SetFocusMode(TFocusMode mode) = 0;
  virtual bool HasTorch() const = 0;
  virtual TTorchMode Torch() const = 0;
  virtual void SetTorch(TTorchMode mode) = 0;
  virtual void SetActive(bool on) = 0;
  virtual bool Active() const = 0;

  // Set both before capture is first switched on. Once SetFrameHandler has
  // returned, the previous handler is not called any more.
  virtual void SetFrameHandler(TFrameHandler handler) = 0;
  virtual void SetErrorHandler(TErrorHandler handler) = 0;
};

// A machine without a camera.
class TNoCamera : public IScannerCamera {
 public:
  bool Present() const override { return false; }
  void RequestPermissions(const std::vector<std::string>& permissions,
                          std::function<void(const std::vector<bool>&)> done) override {
    if (done) done(std::vector<bool>(permissions.size(), false));
  }
  void SetQuality(TCaptureQuality) override {}
  void SetFocusMode(TFocusMode) override {}
  bool HasTorch() const override { return false; }
  TTorchMode Torch() const override { return TTorchMode::Off; }
  void SetTorch(TTorchMode) override {}
  void SetActive(bool) override {}
  bool Active() const override { return false; }
  void SetFrameHandler(TFrameHandler) override {}
  void SetErrorHandler(TErrorHandler) override {}
};

// The system's camera through Qt Multimedia when the program is built with it,
// otherwise a TNoCamera.
std::unique_ptr<IScannerCamera> MakeSystemCamera();

}  // namespace fiscora
