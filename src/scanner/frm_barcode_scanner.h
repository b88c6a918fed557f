#pragma once

// The barcode scanner window: reads a product marking code with the camera, or
// from a picture file opened with the title-bar button or dropped onto the
// window, and hands an accepted code to its owner (the ticket page's
// marking-code edit), then closes.
//
// Threads: frames arrive on the camera's thread and are handed to the
// user-interface thread, which takes them over without copying their pixels,
// shows them with the scan area marked and hands the scan area on; at most one
// decode runs in the background at a time, and its result is handed back to the
// user-interface thread. Only the user-interface thread touches the window.

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "scanner/barcode_decoder.h"
#include "scanner/scan_frame.h"
#include "scanner/scan_rules.h"
#include "scanner/scanner_camera.h"

class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class QFrame;

namespace fiscora {

// Runs decodes in the background.
class IDecodeRunner {
 public:
  virtual ~IDecodeRunner() = default;
  // Runs job on another thread. The window starts a job only after the previous
  // one has handed back its result.
  virtual void Start(std::function<void()> job) = 0;
};

// A thread per decode; the destructor waits for the last one to end.
class TThreadDecodeRunner : public IDecodeRunner {
 public:
  ~TThreadDecodeRunner() override;
  void Start(std::function<void()> job) override;

 private:
  std::thread FThread;
};

// What to do with an accepted marking code.
using TCodeSink = std::function<void(const QString& code)>;
// Calls call on the user-interface thread after ms milliseconds.
using TDelayedCall = std::function<void(int ms, std::function<void()> call)>;

// The platform parts of the window; an empty member gets the real one.
struct TScannerServices {
  std::unique_ptr<IScannerCamera> Camera;                   // the system camera (or none)
  std::unique_ptr<IDecodeRunner> Runner;                    // a thread per decode
  TDelayedCall Delay;                                       // a single-shot timer of the window
  std::function<QString(QWidget* parent)> ChooseImageFile;  // a file dialog; empty = cancelled
};

class TScanPreview;

class TfrmBarcodeScanner : public QWidget {
  Q_OBJECT
 public:
  // onCode receives each accepted code; the window closes right after. parent
  // only ties the window's life and position to its owner: it is always a
  // window of its own.
  explicit TfrmBarcodeScanner(TCodeSink onCode, QWidget* parent = nullptr,
                              TScannerServices services = {});
  ~TfrmBarcodeScanner() override;

  // A sink that writes the code into edit; nothing once the edit is gone.
  static TCodeSink FillEdit(QLineEdit* edit);

  // Closes the window.
  void btnActionClick();
  // Asks for a picture file and decodes it.
  void btnOpenImageClick();
  // A tap on the preview toggles the torch, when the camera has one.
  void imgPreviewTap();
  // Decodes the whole picture of a file like a scan, with a message when the
  // file is not a picture or holds no code. Also run for a dropped file.
  void DecodeImageFile(const QString& path);

  // State, for the owner and for tests.
  bool ScanBusy() const { return FScanBusy; }
  const QImage& FrameBitmap() const { return FFrameBitmap; }
  // The picture as the preview shows it, at the preview's size, with the scan
  // area marked over a camera frame; null when it shows no picture.
  QImage PreviewImage() const;
  QString PreviewMessage() const;

 signals:
  // A decode has finished and its result has been shown (and taken, when it
  // was a marking code).
  void ScanDone();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  // Sets every text the window shows from the language pack; runs again on
  // each language change.
  void RetranslateUi();
  void SetInfo(const std::string& text);
  void FormShow();
  void FormHide();
  void PermissionAnswered(const std::vector<bool>& answers);
  void StartCapture();
  void CameraFailed(const QString& reason);
  // Camera thread: keeps the newest frame and has the user-interface thread take it.
  void CameraFrameArrived(const QImage& frame);
  void TakeFrame();
  void ProcessFrame(QImage frame);
  void DecodePicture(const QImage& picture, const QString& name);
  void StartDecode(TScanCrop crop, TScanSource source, QString name);
  void ScanFinished(const std::optional<TDecodedBarcode>& result, TScanSource source,
                    const QString& name);
  // scanRect marks the scan area over a camera frame.
  void ShowPicture(const QImage& picture, std::optional<TScanRect> scanRect = std::nullopt);
  // Shows a message instead of a picture; the message is made again on a
  // language change.
  void ShowPreviewMessage(std::function<std::string()> message);
  void PlacePreview();

  TCodeSink FOnCode;
  TDelayedCall FDelay;
  std::function<QString(QWidget*)> FChooseImageFile;
  std::unique_ptr<IDecodeRunner> FRunner;

  QImage FFrameBitmap;     // the last frame as the camera gave it; 0 x 0 while hidden
  QSize FPictureSize;      // size of the picture in the preview
  bool FScanBusy = false;  // a decode is running; user-interface thread only
  bool FCapturing = false;
  bool FInfoIsInitial = true;                    // lblInfo still shows its initial text
  std::function<std::string()> FPreviewMessage;  // what the preview says instead of a picture
  struct TPendingPicture {
    QImage Picture;
    QString Name;
  };
  std::optional<TPendingPicture> FPendingFile;  // waits for the running decode

  std::mutex FFrameLock;  // guards the two members below, shared with the camera's thread
  QImage FNewestFrame;
  bool FFrameQueued = false;

  TScanPreview* imgPreview = nullptr;
  QWidget* LayoutTop = nullptr;
  QFrame* RectangleTop = nullptr;
  QLabel* Label1 = nullptr;
  QToolButton* btnAction = nullptr;
  QToolButton* btnOpenImage = nullptr;
  QWidget* GridPanelLayout1 = nullptr;
  QWidget* Layout1 = nullptr;
  QSlider* scanRectWidth = nullptr;
  QSlider* scanRectHeight = nullptr;
  QWidget* pnlBottom = nullptr;
  QLabel* lblInfo = nullptr;

  // Last, so that it is destroyed first: no frame arrives once it is gone.
  std::unique_ptr<IScannerCamera> CameraComponent1;
};

}  // namespace fiscora
