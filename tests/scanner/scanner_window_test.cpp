// The scanner window driven like a user would: frames from a test camera that
// delivers them on a thread of its own, codes drawn with zxing-cpp's writer,
// picture files opened and dropped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPolygonF>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <QtTest/QTest>
#include <deque>
#include <thread>

#include "lang/translate.h"
#include "scanner/frm_barcode_scanner.h"
#include "scanner/scan_frame.h"
#include "support/code_pictures.h"
#include "widgets/ui_text.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace fiscora {
namespace {

using testing::DrawCode;
using testing::MarkingCode80;
using ZXing::BarcodeFormat;

// A camera that records what the window asks of it and delivers the frames it
// is given from a thread of its own.
class TTestCamera : public IScannerCamera {
 public:
  bool present = true;
  bool torch = false;
  std::vector<bool> answer{true};
  std::vector<std::string> calls;
  std::vector<std::vector<std::string>> permissionRequests;
  TTorchMode torchMode = TTorchMode::On;
  bool active = false;
  TFrameHandler onFrame;
  TErrorHandler onError;

  bool Present() const override { return present; }
  void RequestPermissions(const std::vector<std::string>& permissions,
                          std::function<void(const std::vector<bool>&)> done) override {
    permissionRequests.push_back(permissions);
    done(answer);
  }
  void SetQuality(TCaptureQuality q) override {
    calls.push_back(q == TCaptureQuality::Low ? "quality low" : "quality medium");
  }
  void SetFocusMode(TFocusMode) override { calls.push_back("focus continuous"); }
  bool HasTorch() const override { return torch; }
  TTorchMode Torch() const override { return torchMode; }
  void SetTorch(TTorchMode m) override {
    torchMode = m;
    calls.push_back(m == TTorchMode::On ? "torch on" : "torch off");
  }
  void SetActive(bool on) override {
    active = on;
    calls.push_back(on ? "capture on" : "capture off");
  }
  bool Active() const override { return active; }
  void SetFrameHandler(TFrameHandler h) override { onFrame = std::move(h); }
  void SetErrorHandler(TErrorHandler h) override { onError = std::move(h); }

  // Returns once the window's handler has returned on the camera's thread.
  void Deliver(const QImage& frame) {
    std::thread camera([&] { onFrame(frame); });
    camera.join();
  }
};

// Holds decode jobs until the test runs them (on a thread of their own).
class THeldRunner : public IDecodeRunner {
 public:
  std::deque<std::function<void()>> jobs;
  int started = 0;
  void Start(std::function<void()> job) override {
    ++started;
    jobs.push_back(std::move(job));
  }
  void RunNext() {
    ASSERT_FALSE(jobs.empty());
    std::function<void()> job = std::move(jobs.front());
    jobs.pop_front();
    std::thread worker(job);
    worker.join();
  }
};

// A white frame with the picture's pixels at (x, y); centred when x is negative.
QImage Frame(int w, int h, const testing::TGrayPicture* picture = nullptr, int x = -1, int y = -1,
             QImage::Format format = QImage::Format_RGB32) {
  QImage frame(w, h, format);
  frame.fill(Qt::white);
  if (picture != nullptr) {
    if (x < 0) x = (w - picture->Width) / 2;
    if (y < 0) y = (h - picture->Height) / 2;
    const QImage code(picture->Pixels.data(), picture->Width, picture->Height, picture->Width,
                      QImage::Format_Grayscale8);
    QPainter(&frame).drawImage(x, y, code);
  }
  return frame;
}

// A frame with things in it but no code: grey stripes of varying width.
QImage NoCodeFrame() {
  QImage frame(1280, 720, QImage::Format_RGB32);
  QPainter p(&frame);
  for (int x = 0, i = 0; x < frame.width(); x += 5 + i % 7, ++i) {
    p.fillRect(x, 0, 5 + i % 7, frame.height(), QColor::fromHsv((i * 37) % 360, 40, 120 + i % 90));
  }
  return frame;
}

class ScannerWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { form.reset(); }

  void Make(bool holdDecodes = false) {
    auto cam = std::make_unique<TTestCamera>();
    camera = cam.get();
    TScannerServices services;
    services.Camera = std::move(cam);
    if (holdDecodes) {
      auto r = std::make_unique<THeldRunner>();
      runner = r.get();
      services.Runner = std::move(r);
    }
    services.Delay = [this](int ms, std::function<void()> call) {
      delayed.push_back({ms, std::move(call)});
    };
    services.ChooseImageFile = [this](QWidget*) { return chosenFile; };
    edit = std::make_unique<QLineEdit>();
    form = std::make_unique<TfrmBarcodeScanner>(TfrmBarcodeScanner::FillEdit(edit.get()), nullptr,
                                                std::move(services));
  }
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 5000));
  }
  template <class W>
  W* Find(const char* name) {
    W* w = form->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString Info() { return Find<QLabel>("lblInfo")->text(); }
  // Delivers a frame and waits until its decode has finished.
  bool Scan(const QImage& frame) {
    QSignalSpy done(form.get(), &TfrmBarcodeScanner::ScanDone);
    camera->Deliver(frame);
    return done.wait(10000);
  }
  // Lets the user-interface thread take a delivered frame.
  void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Drops onto the window as the platform does: over whichever control is
  // under the point (here the slider grid), which passes it on to the window.
  void Drop(const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(form->width() / 4, form->height() / 2);
    ASSERT_EQ(form->childAt(at), Find<QWidget>("GridPanelLayout1"));
    QWindow* window = form->windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(window, &drop);
    ASSERT_TRUE(drop.isAccepted());
  }

  std::unique_ptr<QLineEdit> edit;
  std::unique_ptr<TfrmBarcodeScanner> form;
  TTestCamera* camera = nullptr;
  THeldRunner* runner = nullptr;
  std::vector<std::pair<int, std::function<void()>>> delayed;
  QString chosenFile;
};

TEST_F(ScannerWindowTest, ShowingStartsTheCameraAndHidingStopsIt) {
  for (const bool torch : {true, false}) {
    SCOPED_TRACE(torch ? "with torch" : "without torch");
    Make();
    camera->torch = torch;
    Show();
    EXPECT_EQ(Info(), "Text");
    EXPECT_EQ(Find<QSlider>("scanRectWidth")->value(), 30);
    EXPECT_EQ(Find<QSlider>("scanRectHeight")->value(), 15);
    ASSERT_EQ(camera->permissionRequests.size(), 1u);
    EXPECT_EQ(camera->permissionRequests[0], std::vector<std::string>{"android.permission.CAMERA"});
    std::vector<std::string> expected{"quality low", "quality medium", "focus continuous"};
    if (torch) expected.push_back("torch off");
    expected.push_back("capture on");
    EXPECT_EQ(camera->calls, expected);

    ASSERT_TRUE(Scan(Frame(640, 480)));
    EXPECT_EQ(form->FrameBitmap().size(), QSize(640, 480));
    camera->calls.clear();
    Find<QToolButton>("btnAction")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(camera->calls, std::vector<std::string>{"capture off"});
    EXPECT_TRUE(form->FrameBitmap().isNull());
    EXPECT_TRUE(form->PreviewImage().isNull());
  }
}

TEST_F(ScannerWindowTest, WithoutACameraTheWindowSaysSoInsteadOfShowingBlack) {
  struct Case {
    const char* name;
    bool present;
    std::vector<bool> answer;
    std::string message;
  };
  const Case cases[] = {
      {"no camera", false, {true}, NoCameraText()},
      {"refused", true, {false}, CameraRefusedText()},
      {"more than one answer", true, {true, true}, CameraRefusedText()},
      {"no answer", true, {}, CameraRefusedText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    camera->present = c.present;
    camera->answer = c.answer;
    Show();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->PreviewMessage(), QString::fromStdString(c.message));
    EXPECT_FALSE(camera->active);
    EXPECT_EQ(Find<QWidget>("imgPreview")->geometry(), form->rect());
  }
  EXPECT_NE(NoCameraText().find("Камера не найдена."), std::string::npos);

  // A camera that fails after starting says why.
  Make();
  Show();
  camera->onError("Device busy");
  EXPECT_EQ(form->PreviewMessage(), QString::fromStdString(CameraFailedText("Device busy")));
  EXPECT_NE(form->PreviewMessage().indexOf("Device busy"), -1);
}

TEST_F(ScannerWindowTest, TappingThePreviewTogglesTheTorchWhenThereIsOne) {
  for (const bool torch : {true, false}) {
    SCOPED_TRACE(torch ? "with torch" : "without torch");
    Make();
    camera->torch = torch;
    Show();
    ASSERT_TRUE(Scan(Frame(640, 480)));
    camera->calls.clear();
    // Over the picture, away from the sliders: the tap passes the grid on.
    const QPoint tap(60, form->height() / 2);
    ASSERT_TRUE(Find<QWidget>("imgPreview")->geometry().contains(tap));
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, tap);
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, tap);
    if (torch) {
      EXPECT_EQ(camera->calls, (std::vector<std::string>{"torch on", "torch off"}));
    } else {
      EXPECT_TRUE(camera->calls.empty());
    }
  }
}

TEST_F(ScannerWindowTest, EachFrameIsShownDarkenedAroundTheScanAreaAndFramedInGreen) {
  Make();
  Show();
  const QImage frame = Frame(640, 480);
  camera->Deliver(frame);
  // The camera's thread only handed the frame over.
  EXPECT_TRUE(form->FrameBitmap().isNull());
  EXPECT_TRUE(form->PreviewImage().isNull());
  QSignalSpy done(form.get(), &TfrmBarcodeScanner::ScanDone);
  ASSERT_TRUE(done.wait(10000));

  // The frame is taken over as it is: its pixels are neither copied nor drawn on.
  EXPECT_EQ(form->FrameBitmap().constBits(), frame.constBits());
  // The preview keeps the frame's proportions across the window.
  const QRect preview = Find<QWidget>("imgPreview")->geometry();
  EXPECT_EQ(preview.width(), form->width());
  EXPECT_EQ(preview.height(), std::lround(form->width() * 480.0 / 640));

  const QImage shown = form->PreviewImage();
  ASSERT_EQ(shown.size(), preview.size());
  const double sx = shown.width() / 640.0;
  const double sy = shown.height() / 480.0;
  // The preview's pixel over a point of the frame.
  const auto at = [&](double x, double y) {
    return shown.pixel(static_cast<int>(x * sx), static_cast<int>(y * sy));
  };
  const QRgb white = qRgb(255, 255, 255);
  const QRgb green = qRgb(0, 255, 0);
  EXPECT_EQ(at(320, 240), white);  // inside the area (224, 204, 416, 276)
  EXPECT_EQ(at(235, 212), white);
  for (const QPointF dark : {QPointF(5, 5), QPointF(100, 240), QPointF(600, 240), QPointF(320, 100),
                             QPointF(320, 400), QPointF(635, 475)}) {
    SCOPED_TRACE(::testing::Message() << dark.x() << "," << dark.y());
    EXPECT_NEAR(qRed(at(dark.x(), dark.y())), 128, 1);
    EXPECT_EQ(qRed(at(dark.x(), dark.y())), qGreen(at(dark.x(), dark.y())));
  }
  // The green frame: 3 frame pixels wide around (222, 202, 418, 278), scaled
  // down to the preview but still drawn all along each side. Crossing a side
  // anywhere meets it within the stroke's width.
  const auto greenAcross = [&](double x, double y, bool vertical) {
    for (double d = -2; d <= 2; d += 0.25) {
      if (at(vertical ? x + d : x, vertical ? y : y + d) == green) return true;
    }
    return false;
  };
  for (double along = 0.1; along < 1; along += 0.2) {
    SCOPED_TRACE(along);
    const double x = 222 + along * (418 - 222);
    const double y = 202 + along * (278 - 202);
    EXPECT_TRUE(greenAcross(222, y, true));
    EXPECT_TRUE(greenAcross(418, y, true));
    EXPECT_TRUE(greenAcross(x, 202, false));
    EXPECT_TRUE(greenAcross(x, 278, false));
  }

  // Both sliders at 100: the area is the whole frame, nothing is darkened and
  // the green frame lies outside it.
  Find<QSlider>("scanRectWidth")->setValue(100);
  Find<QSlider>("scanRectHeight")->setValue(100);
  ASSERT_TRUE(Scan(Frame(640, 480)));
  const QImage whole = form->PreviewImage();
  ASSERT_EQ(whole.size(), preview.size());
  for (int y = 0; y < whole.height(); ++y) {
    for (int x = 0; x < whole.width(); ++x) {
      ASSERT_EQ(whole.pixel(x, y), white) << x << "," << y;
    }
  }
}

// The scan area marked on the whole frame, independently of the scanner's own
// drawing: the part above and left of the area and the part below and right of
// it as two polygons, each one closed path, at half opacity, and the green
// frame 3 pixels wide, 2 pixels outside the area.
QImage MarkedOnTheWholeFrame(const QImage& frame, const TScanRect& r) {
  QImage marked = frame.copy();
  const double w = frame.width();
  const double h = frame.height();
  QPainter p(&marked);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.setOpacity(0.5);
  p.drawPolygon(QPolygonF({{0, 0},
                           {w, 0},
                           {r.Right, r.Top},
                           {r.Left, r.Top},
                           {0, 0},
                           {0, h},
                           {r.Left, r.Bottom},
                           {r.Left, r.Top}}));
  p.drawPolygon(QPolygonF({{w, h},
                           {0, h},
                           {r.Left, r.Bottom},
                           {r.Right, r.Bottom},
                           {w, h},
                           {w, 0},
                           {r.Right, r.Top},
                           {r.Right, r.Bottom}}));
  p.setOpacity(1);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 255, 0), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawRect(QRectF(QPointF(r.Left - 2, r.Top - 2), QPointF(r.Right + 2, r.Bottom + 2)));
  return marked;
}

// Marking the scan area over the preview rather than on the whole frame leaves
// the picture as it was: the frame marked in full and then scaled to the
// preview differs from it only along the green frame, where the lines fall on
// different pixels.
TEST_F(ScannerWindowTest, ThePreviewLooksAsIfTheWholeFrameWereDrawnOn) {
  const std::pair<int, int> sliders[] = {{30, 15}, {62, 47}};
  for (const auto& [width, height] : sliders) {
    SCOPED_TRACE(::testing::Message() << width << "/" << height);
    Make();
    Show();
    Find<QSlider>("scanRectWidth")->setValue(width);
    Find<QSlider>("scanRectHeight")->setValue(height);
    QImage frame = NoCodeFrame();
    // Sharp edges in the picture; a QR Code is only shown, so the window stays.
    const testing::TGrayPicture code = DrawCode(BarcodeFormat::QRCode, "edges", 3);
    QPainter(&frame).drawImage(
        560, 300,
        QImage(code.Pixels.data(), code.Width, code.Height, code.Width, QImage::Format_Grayscale8));
    ASSERT_TRUE(Scan(frame));
    const QImage shown = form->PreviewImage();
    ASSERT_FALSE(shown.isNull());

    const TScanRect rect = ScanRectFor(frame.width(), frame.height(), width, height);
    const QImage marked = MarkedOnTheWholeFrame(frame, rect);
    QImage reference(shown.size(), QImage::Format_RGB32);
    {
      QPainter p(&reference);
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.drawImage(reference.rect(), marked);
    }
    // The band where the edges of the area and the green frame fall, in
    // preview pixels: from 2 inside the area to 2 outside the stroke.
    const double sx = static_cast<double>(shown.width()) / frame.width();
    const double sy = static_cast<double>(shown.height()) / frame.height();
    const QRectF outer(QPointF((rect.Left - 3.5) * sx - 2, (rect.Top - 3.5) * sy - 2),
                       QPointF((rect.Right + 3.5) * sx + 2, (rect.Bottom + 3.5) * sy + 2));
    const QRectF inner(QPointF(rect.Left * sx + 2, rect.Top * sy + 2),
                       QPointF(rect.Right * sx - 2, rect.Bottom * sy - 2));
    int compared = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QPointF centre(x + 0.5, y + 0.5);
        if (outer.contains(centre) && !inner.contains(centre)) continue;
        ++compared;
        const QRgb a = shown.pixel(x, y);
        const QRgb b = reference.pixel(x, y);
        const int diff = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))});
        ASSERT_LE(diff, 2) << x << "," << y;
      }
    }
    EXPECT_GT(compared, shown.width() * shown.height() * 3 / 4);
  }
}

// What the decoder gets: the scan area read where it lies in the frame when
// the decoder reads the frame's format, otherwise that area alone converted.
TEST(ScanCrop, TheScanAreaIsReadInTheFrameOrConvertedAlone) {
  const QImage frame = NoCodeFrame();
  const TScanRect rect = ScanRectFor(1280, 720, kScanWidthInitial, kScanHeightInitial);
  const QRect area(448, 306, 384, 108);
  struct Case {
    QImage::Format format;
    int inFrameBytes;  // bytes per pixel of a view into the frame; 0 = converted
  };
  const Case cases[] = {
      {QImage::Format_RGB32, 4},      {QImage::Format_ARGB32, 4},
      {QImage::Format_Grayscale8, 1}, {QImage::Format_ARGB32_Premultiplied, 0},
      {QImage::Format_RGB888, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const QImage picture = frame.convertToFormat(c.format);
    const TScanCrop crop = CropScanArea(picture, rect);
    const TScanPixels view = crop.View();
    ASSERT_NE(view.Data, nullptr);
    EXPECT_EQ(view.Width, 384);
    EXPECT_EQ(view.Height, 108);
    if (c.inFrameBytes > 0) {
      EXPECT_EQ(crop.Bitmap.constBits(), picture.constBits());
      EXPECT_EQ(view.Data,
                picture.constBits() + 306 * picture.bytesPerLine() + 448 * c.inFrameBytes);
      EXPECT_EQ(view.RowStride, picture.bytesPerLine());
    } else {
      EXPECT_EQ(crop.Bitmap.size(), area.size());
      EXPECT_EQ(crop.Bitmap, picture.convertToFormat(kScanImageFormat).copy(area));
    }
  }
  // An area reaching outside the picture is clipped to it; an empty one gives
  // nothing to decode.
  EXPECT_EQ(CropOf(frame, QRect(1200, 700, 200, 200)).Area, QRect(1200, 700, 80, 20));
  EXPECT_EQ(CropScanArea(frame, ScanRectFor(50, 50, 1, 1)).View().Data, nullptr);
  EXPECT_FALSE(DecodeImage(TScanCrop{}).has_value());
}

TEST_F(ScannerWindowTest, OnlyTheScanAreaIsDecoded) {
  Make();
  Show();
  const testing::TGrayPicture code = DrawCode(BarcodeFormat::EAN13, "4006381333931", 3);
  // Left of the initial area (448 to 832 across), on the middle rows.
  const QImage cornerCode = Frame(1280, 720, &code, 0, -1);
  ASSERT_TRUE(Scan(cornerCode));
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(form->isVisible());
  Find<QSlider>("scanRectWidth")->setValue(100);
  Find<QSlider>("scanRectHeight")->setValue(100);
  ASSERT_TRUE(Scan(cornerCode));
  EXPECT_EQ(edit->text(), "4006381333931");
}

TEST_F(ScannerWindowTest, DecodedCodesFillTheTicketOrAreOnlyShown) {
  struct Case {
    const char* name;
    BarcodeFormat format;
    std::string text;
    bool inverted;
    int widthPercent;
    int heightPercent;
    QString info;
    bool accepted;
  };
  const std::string marking = MarkingCode80();
  ASSERT_EQ(marking.size(), 80u);
  ASSERT_NE(marking.find('\x1D'), std::string::npos);
  const Case cases[] = {
      {"EAN-13", BarcodeFormat::EAN13, "4006381333931", false, 30, 15, "[128]: 4006381333931",
       true},
      {"Data Matrix marking code", BarcodeFormat::DataMatrix, marking, false, 30, 40,
       "[32]: " + QString::fromStdString(marking), true},
      // ITF-14 is wider than the initial area.
      {"ITF", BarcodeFormat::ITF, "12345678901231", false, 50, 15, "[0]: 12345678901231", true},
      {"QR Code", BarcodeFormat::QRCode, "https://fiscora.kz/t?i=5", false, 30, 40,
       "[0]: https://fiscora.kz/t?i=5", false},
      {"inverted Data Matrix", BarcodeFormat::DataMatrix, marking, true, 30, 40,
       "[32]: " + QString::fromStdString(marking), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    Show();
    Find<QSlider>("scanRectWidth")->setValue(c.widthPercent);
    Find<QSlider>("scanRectHeight")->setValue(c.heightPercent);
    const testing::TGrayPicture code = DrawCode(c.format, c.text, 3, c.inverted);
    // A camera usually hands over premultiplied ARGB pictures.
    ASSERT_TRUE(Scan(Frame(1280, 720, &code, -1, -1, QImage::Format_ARGB32_Premultiplied)));
    EXPECT_EQ(Info(), c.info);
    if (c.accepted) {
      EXPECT_EQ(edit->text(), QString::fromStdString(c.text));
      EXPECT_EQ(edit->text().toStdString(), c.text);
      EXPECT_FALSE(form->isVisible());
      EXPECT_FALSE(camera->active);
    } else {
      EXPECT_TRUE(edit->text().isEmpty());
      EXPECT_TRUE(form->isVisible());
      EXPECT_TRUE(camera->active);
    }
    EXPECT_FALSE(form->ScanBusy());
  }
}

// Whatever is read, the window keeps its size and the information line wraps,
// even a long text with no space in it, and shows it whole.
TEST_F(ScannerWindowTest, TheWindowKeepsItsSizeAndTheInformationLineWraps) {
  Make();
  Show();
  const QSize design = form->size();
  ASSERT_EQ(design, QSize(290, 513));
  auto* info = Find<QLabel>("lblInfo");
  const int one_line = info->height();
  std::string address = "https://consumer.oofd.kz/?i=100500&f=600&s=";
  while (address.size() < 172) address += char('0' + address.size() % 10);
  struct Case {
    const char* name;
    BarcodeFormat format;
    std::string text;
    QString info;
  };
  const Case cases[] = {
      {"172-character QR Code", BarcodeFormat::QRCode, address,
       "[0]: " + QString::fromStdString(address)},
      {"accepted Data Matrix", BarcodeFormat::DataMatrix, MarkingCode80(),
       "[32]: " + QString::fromStdString(MarkingCode80())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!form->isVisible()) Show();
    Find<QSlider>("scanRectHeight")->setValue(40);
    const testing::TGrayPicture code = DrawCode(c.format, c.text, 3, false);
    ASSERT_TRUE(Scan(Frame(1280, 720, &code)));
    ASSERT_EQ(Info(), c.info);
    Settle();
    if (!form->isVisible()) Show();  // opened again after the code was taken
    Settle();
    EXPECT_EQ(form->size(), design);
    EXPECT_LE(info->geometry().right(), form->width());
    EXPECT_GT(info->height(), one_line);                             // wrapped
    EXPECT_GE(info->height(), info->heightForWidth(info->width()));  // and shown whole
  }
}

TEST_F(ScannerWindowTest, AScanWithoutACodeEmptiesTheShownTextLater) {
  Make();
  Show();
  ASSERT_TRUE(Scan(NoCodeFrame()));
  EXPECT_EQ(Info(), "Text");
  ASSERT_EQ(delayed.size(), 1u);
  EXPECT_EQ(delayed[0].first, 3000);
  // Each empty scan while the text is shown asks for its own clearing.
  ASSERT_TRUE(Scan(NoCodeFrame()));
  ASSERT_EQ(delayed.size(), 2u);
  EXPECT_EQ(Info(), "Text");
  delayed[0].second();
  EXPECT_EQ(Info(), "");
  // Nothing to clear: no clearing is asked for.
  ASSERT_TRUE(Scan(NoCodeFrame()));
  EXPECT_EQ(delayed.size(), 2u);
  delayed[1].second();
  EXPECT_EQ(Info(), "");
  EXPECT_FALSE(form->ScanBusy());
}

TEST_F(ScannerWindowTest, FramesArrivingDuringADecodeAreOnlyShown) {
  Make(/*holdDecodes=*/true);
  Show();
  const testing::TGrayPicture code = DrawCode(BarcodeFormat::QRCode, "first", 3);
  camera->Deliver(Frame(1280, 720, &code));
  Settle();
  EXPECT_TRUE(form->ScanBusy());
  EXPECT_EQ(runner->started, 1);

  // Frames keep coming while the decode runs: they are shown, not decoded. The
  // camera may deliver several before the window takes one: it takes the newest.
  camera->Deliver(Frame(640, 480));
  camera->Deliver(Frame(800, 600));
  Settle();
  EXPECT_EQ(form->FrameBitmap().size(), QSize(800, 600));
  EXPECT_EQ(Find<QWidget>("imgPreview")->height(), std::lround(form->width() * 600.0 / 800));
  EXPECT_EQ(runner->started, 1);

  QSignalSpy done(form.get(), &TfrmBarcodeScanner::ScanDone);
  runner->RunNext();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_FALSE(form->ScanBusy());
  EXPECT_EQ(Info(), "[0]: first");

  // The next frame is decoded again; a frame that cannot be copied is skipped.
  camera->Deliver(QImage());
  Settle();
  EXPECT_FALSE(form->ScanBusy());
  EXPECT_EQ(runner->started, 1);
  camera->Deliver(Frame(640, 480));
  Settle();
  EXPECT_TRUE(form->ScanBusy());
  EXPECT_EQ(runner->started, 2);

  // Hidden while the decode runs: the result still clears the flag, and frames
  // that arrive after the hide are dropped.
  form->hide();
  camera->Deliver(Frame(640, 480));
  Settle();
  EXPECT_TRUE(form->FrameBitmap().isNull());
  runner->RunNext();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_FALSE(form->ScanBusy());
  EXPECT_EQ(runner->started, 2);
  // The flag is not reset by showing; it is simply clear.
  Show();
  camera->Deliver(Frame(640, 480));
  Settle();
  EXPECT_EQ(runner->started, 3);
}

class ScannerFileTest : public ScannerWindowTest {
 protected:
  void SetUp() override {
    ScannerWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
  }
  QString SavePng(const char* name, const QImage& image) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  QString SaveText(const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture\n");
    return path;
  }
  // Waits for the decode that the last action started.
  bool WaitScan(QSignalSpy& done) { return done.count() > 0 || done.wait(10000); }
  QTemporaryDir dir;
};

TEST_F(ScannerFileTest, ADroppedPictureOfAMarkingCodeFillsTheTicketWithoutACamera) {
  Make();
  camera->present = false;
  Show();
  ASSERT_EQ(form->PreviewMessage(), QString::fromStdString(NoCameraText()));
  // The whole picture is read, wherever the code is in it.
  const testing::TGrayPicture code = DrawCode(BarcodeFormat::DataMatrix, MarkingCode80(), 4);
  const QString path = SavePng("marking code.png", Frame(1600, 1200, &code, 40, 900));
  QSignalSpy done(form.get(), &TfrmBarcodeScanner::ScanDone);
  Drop({QUrl::fromLocalFile(path)});
  ASSERT_TRUE(WaitScan(done));
  EXPECT_EQ(edit->text().toStdString(), MarkingCode80());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(ScannerFileTest, PicturesWithoutACodeAndOtherFilesGetAMessage) {
  Make();
  camera->present = false;
  Show();
  Drop({QUrl::fromLocalFile(SaveText("notes.txt"))});
  EXPECT_EQ(Info(), "Файл «notes.txt» не является изображением.");
  Drop({QUrl::fromLocalFile(dir.filePath("gone.png"))});
  EXPECT_EQ(Info(), "Файл «gone.png» не является изображением.");

  QSignalSpy done(form.get(), &TfrmBarcodeScanner::ScanDone);
  Drop({QUrl::fromLocalFile(SavePng("blank.png", Frame(300, 200)))});
  ASSERT_TRUE(WaitScan(done));
  EXPECT_EQ(Info(), "На изображении «blank.png» штрих-код не найден.");
  EXPECT_TRUE(delayed.empty());  // the message stays
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(form->isVisible());

  // A code that is only shown, from the title-bar button; cancelling does nothing.
  const testing::TGrayPicture qr = DrawCode(BarcodeFormat::QRCode, "shown only", 4);
  chosenFile = SavePng("qr.png", Frame(400, 400, &qr));
  Find<QToolButton>("btnOpenImage")->click();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(Info(), "[0]: shown only");
  chosenFile.clear();
  Find<QToolButton>("btnOpenImage")->click();
  EXPECT_EQ(Info(), "[0]: shown only");
  EXPECT_TRUE(form->isVisible());
}

TEST_F(ScannerFileTest, ACodeCutTightAndAFileTooLargeAreHandledAsTheFileReaderDoes) {
  Make();
  camera->present = false;
  Show();
  // Over the size limit: said so, nothing decoded (a sparse file, nothing written).
  QFile big(dir.filePath("big.png"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(static_cast<qint64>(kMaxPictureFileBytes) + 1));
  big.close();
  Drop({QUrl::fromLocalFile(big.fileName())});
  EXPECT_EQ(Info(),
            "Изображение «big.png» слишком велико: читаются файлы до 64 МБ и до 50 млн точек.");
  EXPECT_FALSE(form->ScanBusy());
  // zint's default Data Matrix, with no quiet zone, fills the ticket with its
  // group separators.
  QSignalSpy done(form.get(), &TfrmBarcodeScanner::ScanDone);
  Drop({QUrl::fromLocalFile(QStringLiteral(FISCORA_SCANNER_PICTURES "/quiet_zone.png"))});
  ASSERT_TRUE(WaitScan(done));
  EXPECT_EQ(edit->text().toStdString(),
            "0104601234567893215Ab!Cd\x1D"
            "91EE07\x1D"
            "92dGhpcyBpcyBhIHRlc3Q=");
  EXPECT_FALSE(form->isVisible());
}

TEST_F(ScannerFileTest, APictureOpenedDuringACameraDecodeWaitsForIt) {
  Make(/*holdDecodes=*/true);
  Show();
  camera->Deliver(NoCodeFrame());
  Settle();
  ASSERT_EQ(runner->started, 1);
  const testing::TGrayPicture code = DrawCode(BarcodeFormat::EAN8, "96385074", 3);
  chosenFile = SavePng("ean8.png", Frame(400, 300, &code));
  Find<QToolButton>("btnOpenImage")->click();
  EXPECT_EQ(runner->started, 1);

  QSignalSpy done(form.get(), &TfrmBarcodeScanner::ScanDone);
  runner->RunNext();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(runner->started, 2);  // the picture's decode follows at once
  EXPECT_TRUE(form->ScanBusy());
  runner->RunNext();
  ASSERT_TRUE(done.wait(10000));
  EXPECT_EQ(edit->text(), "96385074");
  EXPECT_FALSE(form->isVisible());
}

TEST_F(ScannerWindowTest, TextsComeFromTheLanguagePackAndFollowAChange) {
  Make();
  camera->present = false;
  Show();
  const auto texts = [this] {
    return QStringList{form->windowTitle(), Find<QLabel>("Label1")->text(),
                       Find<QToolButton>("btnAction")->toolTip(), Info(),
                       form->PreviewMessage().section('\n', 0, 0)};
  };
  const QStringList source = {"Сканер штрих-кода", "Сканер штрих-кода", "Закрыть", "Text",
                              "Камера не найдена."};
  EXPECT_EQ(texts(), source);
  ApplyLanguagePairs({{"Сканер штрих-кода", "Штрих-код сканері"},
                      {"Закрыть", "Жабу"},
                      {"Text", "Мәтін"},
                      {"Камера не найдена.", "Камера табылмады."}});
  AnnounceLanguageChange();
  EXPECT_EQ(texts(), QStringList({"Штрих-код сканері", "Штрих-код сканері", "Жабу", "Мәтін",
                                  "Камера табылмады."}));
  RemoveLanguagePairs();
  AnnounceLanguageChange();
  EXPECT_EQ(texts(), source);
}

TEST_F(ScannerWindowTest, EveryControlHasAnAccessibleName) {
  Make();
  for (const char* name : {"btnAction", "btnOpenImage", "scanRectWidth", "scanRectHeight",
                           "lblInfo", "Label1", "imgPreview"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Find<QWidget>(name)->accessibleName().isEmpty());
  }
  for (const char* name : {"btnAction", "btnOpenImage"}) {
    EXPECT_FALSE(Find<QToolButton>(name)->toolTip().isEmpty()) << name;
  }
  EXPECT_EQ(Find<QLabel>("Label1")->text(), "Сканер штрих-кода");
}

TEST_F(ScannerWindowTest, TheWindowCanGoWhileADecodeRunsAndTheEditCanGoFirst) {
  Make();
  Show();
  const testing::TGrayPicture code = DrawCode(BarcodeFormat::EAN13, "4006381333931", 3);
  camera->Deliver(Frame(1280, 720, &code));
  Settle();
  form.reset();  // waits for the running decode; its result is dropped

  Make();
  Show();
  edit.reset();
  ASSERT_TRUE(Scan(Frame(1280, 720, &code)));
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace fiscora
