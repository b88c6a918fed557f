// A small stand-in for the ticket page, to try the scanner window by hand: a
// marking-code edit with the scan button inside it, wired the way the ticket
// page wires it.
//
//   fiscora_scanner_harness [--open] [--drop FILE] [--camera-picture FILE] [--quit-after MS]
//
// --camera-picture FILE stands in for a camera that sees FILE, ten frames a
// second;
// --open presses the scan button at once (for machines where no one can click);
// --drop FILE also drops FILE onto the scanner a moment later, as a file manager would
// (for machines where no one can drag); the edit's text is printed on exit, the
// group separator of a marking code as <GS>.

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "scanner/frm_barcode_scanner.h"

namespace {

// A camera that sees one picture: it delivers it ten times a second from a
// thread of its own while capture is on.
class TPictureCamera : public fiscora::TNoCamera {
 public:
  explicit TPictureCamera(QImage picture) : FPicture(std::move(picture)) {}
  ~TPictureCamera() override { SetActive(false); }
  bool Present() const override { return true; }
  void RequestPermissions(const std::vector<std::string>& permissions,
                          std::function<void(const std::vector<bool>&)> done) override {
    done(std::vector<bool>(permissions.size(), true));
  }
  void SetActive(bool on) override {
    if (on == FThread.joinable()) return;
    if (on) {
      FStop = false;
      FThread = std::thread([this] {
        while (!FStop) {
          if (FOnFrame) FOnFrame(FPicture);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
    } else {
      FStop = true;
      FThread.join();
    }
  }
  bool Active() const override { return FThread.joinable(); }
  void SetFrameHandler(TFrameHandler handler) override { FOnFrame = std::move(handler); }

 private:
  const QImage FPicture;
  TFrameHandler FOnFrame;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser options;
  options.addOption({"open", "Press the scan button at once."});
  options.addOption({"drop", "Drop FILE onto the scanner window.", "FILE"});
  options.addOption({"camera-picture", "Use a camera that sees FILE.", "FILE"});
  options.addOption({"quit-after", "Quit after MS milliseconds.", "MS"});
  options.process(app);

  QWidget page;
  page.setWindowTitle("Код маркировки");
  auto* form = new QFormLayout(&page);
  auto* edExciseStamp = new QLineEdit(&page);
  edExciseStamp->setObjectName("edExciseStamp");
  edExciseStamp->setMinimumWidth(420);
  form->addRow("Код маркировки товара:", edExciseStamp);
  QAction* btnScanBarcode = edExciseStamp->addAction(
      page.style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
  btnScanBarcode->setToolTip("Сканировать код");

  // The ticket page's wiring: create the window on the first press, then show it.
  std::unique_ptr<fiscora::TfrmBarcodeScanner> scanner;
  const auto btnScanBarcodeClick = [&] {
    if (!scanner) {
      fiscora::TScannerServices services;
      if (options.isSet("camera-picture")) {
        services.Camera = std::make_unique<TPictureCamera>(QImage(options.value("camera-picture")));
      }
      scanner = std::make_unique<fiscora::TfrmBarcodeScanner>(
          fiscora::TfrmBarcodeScanner::FillEdit(edExciseStamp), &page, std::move(services));
    }
    scanner->show();
    scanner->raise();
    scanner->activateWindow();
  };
  QObject::connect(btnScanBarcode, &QAction::triggered, &page, btnScanBarcodeClick);
  page.move(20, 20);
  page.show();

  if (options.isSet("open") || options.isSet("drop")) {
    QTimer::singleShot(300, &page, btnScanBarcodeClick);
  }
  if (options.isSet("drop")) {
    const QString path = QFileInfo(options.value("drop")).absoluteFilePath();
    QTimer::singleShot(2500, &page, [&scanner, path] {
      QMimeData mime;
      mime.setUrls({QUrl::fromLocalFile(path)});
      const QPoint at = scanner->rect().center();
      QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(scanner.get(), &enter);
      QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
      QApplication::sendEvent(scanner.get(), &drop);
    });
  }
  if (options.isSet("quit-after")) {
    QTimer::singleShot(options.value("quit-after").toInt(), &app, &QApplication::quit);
  }
  const int rc = app.exec();
  // The group separator of a marking code is printed as <GS>.
  QString text = edExciseStamp->text();
  text.replace(QChar(0x1D), "<GS>");
  std::printf("edExciseStamp (%lld characters): %s\n",
              static_cast<long long>(edExciseStamp->text().size()), text.toUtf8().constData());
  scanner.reset();
  return rc;
}
