#pragma once

// The window in which a rendered receipt or report is shown, scrolled, shared
// and printed. It is created hidden at start-up; a completion draws a document
// apart and hands it over whole with ShowDocument(), which shows the window. The
// top bar's list offers Bluetooth, USB and network receipt printers;
// "Распечатать" sends the document to the chosen one.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/message_service.h"
#include "render/document_canvas.h"
#include "viewer/print_flow.h"

class QAction;
class QComboBox;
class QFrame;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace fiscora {

// Size of the shown image: the scroll box's client width minus 1, and the height
// that keeps the bitmap's proportions. A null bitmap keeps the given height.
QSizeF FitImageToWidth(const QSize& bitmap, int clientWidth, double currentHeight = 0);

// Run-time permissions. Desktop platforms have none and grant at once.
class IPermissionRequester {
 public:
  virtual ~IPermissionRequester() = default;
  // Calls done with one result per permission (true = granted). A platform that
  // wants a rationale first may never call done.
  virtual void RequestPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const std::vector<bool>&)> done) = 0;
};

class TDesktopPermissions : public IPermissionRequester {
 public:
  void RequestPermissions(const std::vector<std::string>& permissions,
                          std::function<void(const std::vector<bool>&)> done) override;
};

// Where a shared document goes on a desktop: a PNG file the user picks.
class IShareTarget {
 public:
  virtual ~IShareTarget() = default;
  // The path to save to, or nothing when the user cancels.
  virtual std::optional<QString> ChooseSavePath(QWidget* parent, const QString& suggestedName) = 0;
  virtual void ShowError(QWidget* parent, const QString& message) = 0;
};

class TDesktopShareTarget : public IShareTarget {
 public:
  std::optional<QString> ChooseSavePath(QWidget* parent, const QString& suggestedName) override;
  void ShowError(QWidget* parent, const QString& message) override;
};

class TDocumentImageView;
class TBusyIndicator;
class TWaitLayout;

// What the viewer prints with: its message boxes and where printers come from.
struct TViewerPrinting {
  // Message boxes; null: the app's own.
  std::unique_ptr<IMessageService> Messages;
  // Printers and time-outs; without a Bluetooth factory the Qt Bluetooth one is
  // used where the program was built with it.
  TPrinterSources Sources;
};

class TfrmDocumentImage : public QWidget, private IPrinterPanel {
  Q_OBJECT
 public:
  // The location permission asked for before the printer list is filled.
  static constexpr const char* kLocationPermission = "android.permission.ACCESS_FINE_LOCATION";

  explicit TfrmDocumentImage(QWidget* parent = nullptr,
                             std::unique_ptr<IPermissionRequester> permissions = nullptr,
                             std::unique_ptr<IShareTarget> share = nullptr,
                             TViewerPrinting printing = {});
  ~TfrmDocumentImage() override;

  // The shown document (the renderers' ResBitmap). The viewer keeps it until
  // the next document replaces it.
  const QImage& Bitmap() const { return FBitmap; }
  // The one way a drawn document reaches the viewer: takes it, fits it to the
  // width and shows it from its top, wherever the document before it was left,
  // then shows the window (restored when minimized), raises and activates it.
  // `lines` is its text as the renderer drew it (TRenderResult::Lines), which a
  // screen reader reads: the image is a read-only document on the accessibility
  // bus, and it takes the keyboard focus with its caret on the first line.
  void ShowDocument(QImage document, const std::vector<TDocumentLine>& lines = {});
  // Shows, raises and activates the window with the document it holds.
  void ShowDocument();

  // Fits Image1 to the scroll box width; also runs whenever the scroll box is
  // resized.
  void VertScrollBox1Resize();

  // Back: hides the window, keeping the document.
  void SpeedButton1Click();
  // Share: saves the shown document as a PNG file chosen by the user and puts it
  // on the clipboard. Returns true when the file was written.
  bool ActionShowShareSheetExecute();
  // Shows or hides the wait overlay. While it is up no control of the window
  // can be reached by mouse or keyboard.
  void ShowWait(bool visible) override;
  bool WaitShown() const;

  // Sets every text the window shows from the applied language pack; runs again
  // whenever the language changes.
  void RetranslateUi();

  // Run after showing once the location permission is granted: enables
  // Bluetooth and fills the printer list with the paired devices and the USB
  // printers.
  void AfterFormShow();
  // The printer search; the list is filled anew when it ends.
  void btnRefreshBTDeviceListClick();
  // Prints the shown document on the chosen printer, off the user-interface
  // thread with the wait overlay up.
  void btnPrintDocumentClick();
  // True while a printer search or a print is out.
  bool PrintingBusy() const { return FPrinterFlow->Busy(); }

  QComboBox* DeviceList() const { return cbBTDeviceList; }
  // The shown document (TDocumentImageView): its image and its text.
  QWidget* ImageWidget() const;
  QScrollArea* ScrollBox() const { return VertScrollBox1; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetDocument(QImage document, const std::vector<TDocumentLine>& lines);
  void BuildControls();
  void PlaceBars();
  void FormShow();

  // IPrinterPanel
  std::vector<TPrinterEntry> Printers() const override { return FPrinters; }
  int ChosenPrinter() const override;
  std::string TypedPrinter() const override;
  void SetPrinters(const std::vector<TPrinterEntry>& printers, int chosen) override;
  void DropDownPrinters() override;
  std::vector<uint8_t> DocumentPrinterBytes() const override;
  void RunPrintJob(std::function<std::optional<TPrintError>()> job,
                   std::function<void(const std::optional<TPrintError>&)> done) override;

  QImage FBitmap;
  std::unique_ptr<IPermissionRequester> FPermissions;
  std::unique_ptr<IShareTarget> FShare;
  std::unique_ptr<IMessageService> FMessages;
  std::vector<TPrinterEntry> FPrinters;  // the entries of cbBTDeviceList, in its order
  std::unique_ptr<TPrinterFlow> FPrinterFlow;

  QScrollArea* VertScrollBox1 = nullptr;
  TDocumentImageView* Image1 = nullptr;
  QWidget* LayoutTop = nullptr;
  QFrame* RectangleTop = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QComboBox* cbBTDeviceList = nullptr;
  QToolButton* btnRefreshBTDeviceList = nullptr;
  QWidget* LayoutBottom = nullptr;
  QFrame* RectangleBottom = nullptr;
  QPushButton* btnPrintDocument = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QAction* ActionShowShareSheet = nullptr;
  TWaitLayout* WaitLayout = nullptr;
  TBusyIndicator* AniIndicator1 = nullptr;
};

}  // namespace fiscora
