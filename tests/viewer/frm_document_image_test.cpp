/*
 * Tests the document viewer window: fitting the image to the scroll box width, showing and raising
 * the window, the back and share actions, the screen-reader view of a receipt, language changes,
 * the wait overlay, and printing to network, USB and Bluetooth printers. The ViewerTest fixture
 * builds one form per test. It hands the form fake permission, share and message services plus a
 * Bluetooth double whose state the test keeps, so each request, dialog, message and discovery can
 * be checked afterwards. Tests drive the Qt event loop with Settle or PumpUntil, and count
 * after-show steps by reading the default log file.
 */
#include "viewer/frm_document_image.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "bluetooth_double.h"
#include "lang/lang_pack.h"
#include "lang/stored_pack.h"
#include "lang/translate.h"
#include "log/log_writer.h"
#include "render/ticket_image.h"
#include "support/accessibility.h"
#include "support/printer_emulator.h"
#include "support/render_fixtures.h"
#include "viewer/document_view.h"
#include "viewer/printer_bytes.h"
#include "widgets/ui_text.h"

namespace fiscora {
namespace {

using namespace std::chrono_literals;

// Records each request and answers at once with `answer`, so the form's continuation runs inside
// RequestPermissions itself.
struct TFakePermissions : IPermissionRequester {
  std::vector<std::vector<std::string>> requests;
  // One grant by default, matching the single permission the viewer asks for; a test later sets
  // two values to check that only exactly one result counts.
  std::vector<bool> answer{true};
  void RequestPermissions(const std::vector<std::string>& permissions,
                          std::function<void(const std::vector<bool>&)> done) override {
    requests.push_back(permissions);
    done(answer);
  }
};

struct TFakeShare : IShareTarget {
  std::optional<QString> path;
  std::vector<QString> errors;
  int asked = 0;
  // Counts each dialog the form opens; an empty `path` plays a cancelled dialog.
  std::optional<QString> ChooseSavePath(QWidget*, const QString&) override {
    ++asked;
    return path;
  }
  // Errors are kept rather than shown, so tests can assert on their exact text.
  void ShowError(QWidget*, const QString& message) override { errors.push_back(message); }
};

// Message boxes as the user would see them; the information box stays open
// until the test closes it.
struct TFakeMessages : IMessageService {
  std::vector<std::string> shown;
  std::function<void()> onClose;
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  // Only the latest close callback is kept; a test calls it to play the user dismissing the box.
  void ShowInformation(const std::string& text, std::function<void()> close) override {
    shown.push_back(text);
    onClose = std::move(close);
  }
  void ShowConfirmation(const std::string& text, std::function<void(bool)>) override {
    shown.push_back(text);  // the viewer asks nothing: left unanswered
  }
};

// Runs the event loop until `done` holds; false when it does not within 10 s.
bool PumpUntil(const std::function<bool()>& done) {
  // The clock is checked before each round and a round can take up to 20 ms, so a failing wait may
  // run slightly past 10 s.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// White page with one black dot every 7th row at column y % w (for w = 380, row 385 has its dot at
// x = 5), so two documents of different sizes never compare equal.
QImage Document(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < h; y += 7) img.setPixel(y % w, y, qRgb(0, 0, 0));
  return img;
}

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default log is chosen again after the data folder changes, and again in TearDown;
    // AfterShowSteps reads whichever file GetDefaultLogFile then names.
    SetDataFolderForTesting(dir.File("Ornek"));
    UseDailyDefaultLogFile();
    // The USB device folder must exist even when no printer pipe is placed in it.
    std::filesystem::create_directories(usb);
    auto p = std::make_unique<TFakePermissions>();
    auto s = std::make_unique<TFakeShare>();
    auto m = std::make_unique<TFakeMessages>();
    // Raw pointers are taken before ownership moves into the form; they stay valid only until
    // TearDown resets the form.
    permissions = p.get();
    share = s.get();
    messages = m.get();
    TViewerPrinting printing;
    printing.Messages = std::move(m);
    // The factory shares `bluetooth` with every double it creates, so the test sees each discovery
    // and socket and can call the stored OnEnd itself.
    printing.Sources.CreateBluetooth = testing::BluetoothDoubleFactory(bluetooth);
    printing.Sources.UsbDeviceFolder = usb;
    // Points at a folder that is never created.
    printing.Sources.UsbInfoFolder = dir.File("no-info");
    // The search test expects StartDiscovery to receive 10000.
    printing.Sources.Timeouts = {2000ms, 10000ms};
    // `stall` is set by a derived fixture's constructor, which runs before SetUp, so
    // ViewerShortStallTest gets its 300 ms here.
    if (stall) printing.Sources.Timeouts.Stall = *stall;
    form = std::make_unique<TfrmDocumentImage>(nullptr, std::move(p), std::move(s),
                                               std::move(printing));
  }
  void TearDown() override {
    // The form goes first, so the fakes it owns die before the data folder and log are restored.
    form.reset();
    SetDataFolderForTesting("");
    UseDailyDefaultLogFile();
  }
  // Five rounds of queued events, enough for posted after-show work; it does not wait for
  // anything.
  void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // How many after-show steps ran: each logs "AfterFormShow" first.
  int AfterShowSteps() {
    // Each log line carries a 27-character prefix before its message and ends in "\r", which
    // getline leaves in place; a line counts only when the rest is exactly that text, so
    // "AfterFormShowX" would not.
    std::ifstream log(GetDefaultLogFile());
    int steps = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.size() > 27 && line.compare(27, std::string::npos, "AfterFormShow\r") == 0) ++steps;
    }
    return steps;
  }
  QComboBox* Printers() { return form->findChild<QComboBox*>("cbBTDeviceList"); }
  // Presses "Распечатать" and waits for the message that ends the print.
  std::string PrintAndWait() {
    // Only a message added after the click ends the wait; on a 10 s time-out the text "(no
    // message)" comes back so the assertion fails with it instead of hanging.
    const size_t before = messages->shown.size();
    form->findChild<QPushButton*>("btnPrintDocument")->click();
    if (!PumpUntil([&] { return messages->shown.size() > before; })) return "(no message)";
    return messages->shown.back();
  }
  // The document's dots read pixel by pixel; the printed raster must be the
  // same, with white rows below it up to the end of the last band.
  void ExpectPrintedAsShown(const std::vector<uint8_t>& received) {
    std::string error;
    // Returns an empty result and fills `error` when the bytes do not decode.
    const auto raster = testing::DecodePrinterStream(received, error);
    ASSERT_TRUE(raster) << error;
    const QImage& shown = form->Bitmap();
    ASSERT_EQ(raster->Width, shown.width());
    // Height is rounded up to whole 24-row bands: a 500-row bitmap gives (500 + 23) / 24 * 24 =
    // 504, so four white rows follow the picture.
    ASSERT_EQ(raster->Height, (shown.height() + 23) / 24 * 24);
    int black = 0;
    for (int y = 0; y < raster->Height; ++y) {
      for (int x = 0; x < raster->Width; ++x) {
        // Rows past the shown height must be white; IsBlackDot decides each visible pixel.
        const bool want = y < shown.height() && IsBlackDot(shown.pixel(x, y));
        black += want;
        // Dots are stored row by row, one entry per pixel.
        ASSERT_EQ(raster->Dots[static_cast<size_t>(y * raster->Width + x)] != 0, want)
            << x << "," << y;
      }
    }
    EXPECT_GT(black, 1000);  // a real receipt, not a blank sheet
  }
  // Drawn and handed over the way a ticket completion does it.
  void RenderReceipt() {
    QImage receipt;
    // The image is drawn as a ticket completion would draw it and then moved into ShowDocument.
    ASSERT_TRUE(BuildTicketImage(receipt, testing_fixtures::SaleRequest(), false, 0,
                                 testing_fixtures::RegInfo(), {}, {}));
    form->ShowDocument(std::move(receipt));
  }

  // `dir` must be declared before `usb`, whose initializer uses it, since members are initialized
  // in declaration order.
  testing::TTempFolder dir;
  std::string usb = dir.File("usb");
  // Empty unless a derived fixture sets it before SetUp.
  std::optional<std::chrono::milliseconds> stall;
  std::shared_ptr<testing::TBluetoothState> bluetooth =
      std::make_shared<testing::TBluetoothState>();
  TFakePermissions* permissions = nullptr;
  TFakeShare* share = nullptr;
  TFakeMessages* messages = nullptr;
  std::unique_ptr<TfrmDocumentImage> form;
};

// Width becomes client - 1 and height keeps the ratio: 380x1900 in a client of 301 gives 300 and
// 1900 / 380 * 300 = 1500; a client of 381 leaves 380x1000 unchanged.
TEST(FitImageToWidth, KeepsProportionsAndFillsTheWidth) {
  struct Case {
    QSize bitmap;
    int client;
    QSizeF want;
  } cases[] = {
      {{380, 1900}, 301, {300, 1500}},
      {{380, 380}, 191, {190, 190}},
      {{380, 1000}, 381, {380, 1000}},
      {{}, 301, {300, 77}},  // no bitmap: only the width follows
  };
  // 77 is the height used when there is no bitmap, as the last case shows.
  for (const Case& c : cases) EXPECT_EQ(FitImageToWidth(c.bitmap, c.client, 77), c.want);
}

TEST_F(ViewerTest, ControlsCarryTheirNames) {
  for (const char* name :
       {"VertScrollBox1", "Image1", "LayoutTop", "RectangleTop", "SpeedButton1", "cbBTDeviceList",
        "btnRefreshBTDeviceList", "LayoutBottom", "RectangleBottom", "btnPrintDocument",
        "SpeedButton2", "WaitLayout", "Rectangle1", "AniIndicator1"}) {
    // findChild searches all descendants, so nested controls are found by object name.
    EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
  }
  EXPECT_NE(form->findChild<QAction*>("ActionShowShareSheet"), nullptr);
  EXPECT_EQ(form->findChild<QPushButton*>("btnPrintDocument")->text(), "Распечатать");
  // Every control has an accessible name, the icon-only buttons included.
  for (QWidget* control : form->findChildren<QWidget*>()) {
    // Only buttons and combo boxes are checked for accessible names.
    if (qobject_cast<QAbstractButton*>(control) == nullptr &&
        qobject_cast<QComboBox*>(control) == nullptr)
      continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
        << control->objectName().toStdString();
  }
}

// A screen reader reads the receipt from the image: a read-only document whose
// text is the receipt's lines in order, with its caret on the line in view.
TEST_F(ViewerTest, AScreenReaderReadsTheReceiptLineByLine) {
  proto::message::TRequest req = testing_fixtures::SaleRequest();
  // Thirty extra items make the receipt taller than the 500-pixel window, so it has to scroll.
  for (int i = 0; i < 30; ++i)
    req.ticket.itemsList.push_back(testing_fixtures::Commodity("Товар " + std::to_string(i + 1),
                                                               1000, testing_fixtures::Money(10),
                                                               testing_fixtures::Money(10)));
  QImage receipt;
  const TRenderResult drawn =
      BuildTicketImage(receipt, req, false, 0, testing_fixtures::RegInfo(), {}, {});
  ASSERT_TRUE(drawn.Drawn);
  ASSERT_GT(drawn.Lines.size(), 40u);
  form->resize(400, 500);
  // This overload also takes the drawn lines, which become the accessible text.
  form->ShowDocument(receipt, drawn.Lines);
  Settle();

  QWidget* image = form->ImageWidget();
  QAccessibleInterface* document = testing::Accessible(image);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->role(), QAccessible::Document);
  EXPECT_EQ(document->text(QAccessible::Name), "Документ");
  EXPECT_TRUE(document->state().readOnly);
  EXPECT_TRUE(document->state().focusable);
  EXPECT_TRUE(testing::ReachableFrom(form.get(), image));
  QStringList lines;
  for (const TDocumentLine& line : drawn.Lines) lines << QString::fromStdString(line.Text);
  // The accessible text is the drawn lines joined by newlines, in order.
  EXPECT_EQ(testing::AccessibleText(image), lines.join(u'\n'));
  // Exactly one match shows the last item is present and not repeated.
  EXPECT_EQ(lines.filter(QStringLiteral("Товар 30")).size(), 1);

  // The document has the keyboard; the caret starts on the first line, and the
  // arrows move it a line, which is the line a screen reader speaks.
  QAccessibleTextInterface* text = document->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), image);
  // Text of the caret's line, trimmed to drop its trailing newline.
  const auto line_at_caret = [text] {
    int start = 0, end = 0;
    return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end)
        .trimmed();
  };
  EXPECT_EQ(text->cursorPosition(), 0);
  EXPECT_EQ(line_at_caret(), lines[0]);
  QTest::keyClick(image, Qt::Key_Down);
  QTest::keyClick(image, Qt::Key_Down);
  EXPECT_EQ(line_at_caret(), lines[2]);
  QTest::keyClick(image, Qt::Key_Up);
  EXPECT_EQ(line_at_caret(), lines[1]);

  // The caret's line is brought into view wherever it goes.
  auto* view = qobject_cast<TDocumentImageView*>(image);
  ASSERT_NE(view, nullptr);
  // Maps the viewport's origin into image coordinates to get the visible area there; the caret's
  // line must be non-empty and lie wholly inside it.
  const auto caret_line_in_view = [&] {
    const QRect line = view->LineRect(view->CaretLine());
    const QRect shown(image->mapFrom(form->ScrollBox()->viewport(), QPoint(0, 0)),
                      form->ScrollBox()->viewport()->size());
    return !line.isEmpty() && shown.contains(line);
  };
  QScrollBar* scroll = form->ScrollBox()->verticalScrollBar();
  // A positive maximum proves the document overflows, so the scroll checks below mean something.
  ASSERT_GT(scroll->maximum(), 0);
  EXPECT_TRUE(caret_line_in_view());
  QTest::keyClick(image, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(line_at_caret(), lines.back());
  EXPECT_GT(scroll->value(), 0);
  EXPECT_TRUE(caret_line_in_view());
  // Page Up leaves the last line, and the view must follow the caret.
  QTest::keyClick(image, Qt::Key_PageUp);
  EXPECT_NE(line_at_caret(), lines.back());
  EXPECT_TRUE(caret_line_in_view());
  QTest::keyClick(image, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(line_at_caret(), lines[0]);
  EXPECT_TRUE(caret_line_in_view());

  // The next document replaces the text, read from its start.
  QTest::keyClick(image, Qt::Key_Down);
  // A second, shorter receipt; the caret was moved down just before to prove it resets.
  const TRenderResult short_one = BuildTicketImage(receipt, testing_fixtures::SaleRequest(), true,
                                                   0, testing_fixtures::RegInfo(), {}, {});
  form->ShowDocument(receipt, short_one.Lines);
  EXPECT_EQ(text->cursorPosition(), 0);
  // The new text is shorter than the first receipt's, so the old text was replaced and not added
  // to.
  EXPECT_LT(text->characterCount(), lines.join(u'\n').size());
  EXPECT_TRUE(testing::AccessibleText(image).contains(QStringLiteral("*** КОПИЯ ДОКУМЕНТА ***")));
}

// The printer field's hint is read whole in either language, at the window's
// own size.
TEST_F(ViewerTest, ThePrintersHintIsShownWholeInEitherLanguage) {
  // Shown so the field has its real laid-out size.
  form->show();
  QLineEdit* field = form->DeviceList()->lineEdit();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->text().isEmpty());
  // Contents width of the line edit minus its own 4-pixel margins; Settle first so a changed hint
  // is already laid out.
  const auto room = [&] {
    Settle();
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    return field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() -
           4;  // the edit's own margins
  };
  EXPECT_LE(field->fontMetrics().horizontalAdvance(field->placeholderText()), room())
      << field->placeholderText().toStdString();
  // Applies the second built-in language; the announcement is what makes the widgets take the new
  // texts.
  ApplyLanguagePairs(PairsOf(BuiltInLangPack().Languages[1]));
  AnnounceLanguageChange();
  // Proves the hint actually changed before its width is checked again.
  EXPECT_NE(field->placeholderText().toStdString(), "Принтер или адрес");
  EXPECT_LE(field->fontMetrics().horizontalAdvance(field->placeholderText()), room())
      << field->placeholderText().toStdString();
  // Removed so later tests start from the source texts.
  RemoveLanguagePairs();
  AnnounceLanguageChange();
}

TEST_F(ViewerTest, ShowDocumentTakesFitsShowsAndRaisesTheWindow) {
  // Another window is in front; the viewer is hidden.
  QWidget other;
  other.resize(300, 300);
  other.show();
  other.activateWindow();
  // Another window is active first, so the test proves ShowDocument brings the viewer to the
  // front.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  form->resize(400, 700);
  // Width is client - 1, and height is the document's ratio times it: with a client of 381, a
  // 380x1900 document is 380 by 1900.
  const auto expect_shown_fitted_from_top = [this](const QImage& document) {
    EXPECT_EQ(form->Bitmap(), document);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const int client = form->ScrollBox()->viewport()->width();
    EXPECT_EQ(form->ImageWidget()->width(), client - 1);
    EXPECT_EQ(form->ImageWidget()->height(),
              qRound(static_cast<double>(document.height()) / document.width() * (client - 1)));
    EXPECT_EQ(form->ScrollBox()->verticalScrollBar()->value(), 0);
  };

  const QImage first = Document(380, 1900);
  form->ShowDocument(first);
  expect_shown_fitted_from_top(first);

  // Read down to its end, then left behind the other window and minimized: the
  // next document comes to the front, restored, from its top.
  QScrollBar* scroll = form->ScrollBox()->verticalScrollBar();
  // Scrolled to the bottom so the next document can be shown to start from the top.
  scroll->setValue(scroll->maximum());
  ASSERT_GT(scroll->value(), 0);
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  form->showMinimized();
  const QImage second = Document(380, 2500);
  form->ShowDocument(second);
  expect_shown_fitted_from_top(second);

  // Hidden with the back button, shown again with the document it holds.
  form->findChild<QToolButton*>("SpeedButton1")->click();
  ASSERT_FALSE(form->isVisible());
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // With no argument the held document is shown again.
  form->ShowDocument();
  expect_shown_fitted_from_top(second);
}

TEST_F(ViewerTest, ImageFitsTheScrollBoxAndRefitsOnResize) {
  form->resize(400, 700);
  form->ShowDocument(Document(380, 1900));
  Settle();
  const int client = form->ScrollBox()->viewport()->width();
  ASSERT_GT(client, 100);
  EXPECT_EQ(form->ImageWidget()->width(), client - 1);
  EXPECT_EQ(form->ImageWidget()->height(), qRound(1900.0 / 380 * (client - 1)));

  // Narrower window: the image must refit to the new viewport width.
  form->resize(250, 700);
  Settle();
  const int narrower = form->ScrollBox()->viewport()->width();
  ASSERT_LT(narrower, client);
  EXPECT_EQ(form->ImageWidget()->width(), narrower - 1);
  EXPECT_EQ(form->ImageWidget()->height(), qRound(1900.0 / 380 * (narrower - 1)));
}

TEST_F(ViewerTest, BackHidesAndKeepsTheDocument) {
  const QImage shown = Document(380, 500);
  form->ShowDocument(shown);
  Settle();
  form->findChild<QToolButton*>("SpeedButton1")->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Bitmap(), shown);
}

TEST_F(ViewerTest, ShareSavesExactlyTheRenderedBitmap) {
  QTemporaryDir shared;
  ASSERT_TRUE(shared.isValid());
  RenderReceipt();
  ASSERT_GT(form->Bitmap().height(), 500);
  share->path = shared.filePath("receipt");  // the extension is added
  form->findChild<QAction*>("ActionShowShareSheet")->trigger();
  const QImage saved(shared.filePath("receipt.png"));
  ASSERT_FALSE(saved.isNull());
  // The loaded file may come back in another pixel format, so both images are converted to RGB32
  // before comparing.
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), form->Bitmap());
  // Sharing also puts the same image on the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            form->Bitmap());
  EXPECT_TRUE(share->errors.empty());
}

TEST_F(ViewerTest, ShareCancelledOrFailingWritesNothing) {
  // Nothing rendered yet: nothing to share, no dialog.
  EXPECT_FALSE(form->ActionShowShareSheetExecute());
  EXPECT_EQ(share->asked, 0);
  ASSERT_EQ(share->errors.size(), 1u);
  share->errors.clear();

  form->ShowDocument(Document(380, 100));
  // A cancelled dialog returns false without an error.
  share->path.reset();
  EXPECT_FALSE(form->ActionShowShareSheetExecute());
  EXPECT_TRUE(share->errors.empty());

  // A folder that does not exist makes the write fail; the error must name the path.
  share->path = QStringLiteral("/nonexistent-folder/x/receipt.png");
  EXPECT_FALSE(form->ActionShowShareSheetExecute());
  ASSERT_EQ(share->errors.size(), 1u);
  EXPECT_TRUE(share->errors[0].contains("/nonexistent-folder/x/receipt.png"));
}

TEST_F(ViewerTest, EachShowAsksForLocationThenRunsTheAfterShowStep) {
  // One paired printer before showing, so the after-show step has something to list.
  bluetooth->Paired = {{"MPT-II", "00:11:22:33:44:01"}};
  form->show();
  Settle();
  // Each show makes one request, for the fine location permission only.
  ASSERT_EQ(permissions->requests.size(), 1u);
  EXPECT_EQ(permissions->requests[0],
            std::vector<std::string>{"android.permission.ACCESS_FINE_LOCATION"});
  EXPECT_EQ(AfterShowSteps(), 1);
  ASSERT_EQ(Printers()->count(), 1);
  EXPECT_EQ(Printers()->itemText(0), "MPT-II");
  EXPECT_EQ(Printers()->currentIndex(), -1);  // listed, not chosen

  form->hide();
  // The next show is refused and the paired list emptied, so any refresh would be visible.
  permissions->answer = {false};
  bluetooth->Paired.clear();
  form->show();
  Settle();
  EXPECT_EQ(permissions->requests.size(), 2u);
  EXPECT_EQ(AfterShowSteps(), 1);  // refused: nothing else happens
  // The list still holds the earlier printer, since nothing refreshed it.
  EXPECT_EQ(Printers()->count(), 1);

  form->hide();
  permissions->answer = {true, true};  // not exactly one result
  form->show();
  Settle();
  EXPECT_EQ(AfterShowSteps(), 1);
}

TEST_F(ViewerTest, PrintsTheShownReceiptOnATypedNetworkPrinterWhileTheWindowStaysLive) {
  // Hold keeps the emulated printer from reading until Release, so the print stays in progress.
  testing::TTcpPrinter printer({.Hold = true});
  RenderReceipt();
  form->show();
  Settle();
  const QString address = QStringLiteral("127.0.0.1:%1").arg(printer.Port());
  Printers()->lineEdit()->setText(address);

  form->findChild<QPushButton*>("btnPrintDocument")->click();
  // The click has returned while the printer has not read a byte: the overlay
  // is up, no message yet, and the user-interface thread goes on running.
  EXPECT_TRUE(form->WaitShown());
  EXPECT_TRUE(form->PrintingBusy());
  EXPECT_TRUE(messages->shown.empty());
  bool ticked = false;
  // A zero-delay timer fires only if the event loop runs, proving the click did not block the
  // interface thread.
  QTimer::singleShot(0, [&] { ticked = true; });
  ASSERT_TRUE(PumpUntil([&] { return ticked; }));
  EXPECT_TRUE(messages->shown.empty());
  EXPECT_TRUE(form->WaitShown());

  // The printer now reads, so the print can finish and its message appear.
  printer.Release();
  ASSERT_TRUE(PumpUntil([&] { return !messages->shown.empty(); }));
  EXPECT_EQ(messages->shown, std::vector<std::string>{"Документ отправлен на печать."});
  EXPECT_FALSE(form->WaitShown());
  const auto received = printer.WaitForJob();
  ASSERT_TRUE(received);
  ExpectPrintedAsShown(*received);
  // The typed printer is now an entry of the list, and chosen.
  EXPECT_EQ(Printers()->currentText(), address);
  EXPECT_EQ(Printers()->findText(address), Printers()->currentIndex());
}

TEST_F(ViewerTest, PrintsOnAUsbPrinterListedWhenShown) {
  // The pipe is made before showing, so the device folder scan lists it as "USB: " plus its path.
  testing::TPipePrinter printer(usb + "/lp0");
  RenderReceipt();
  form->show();
  Settle();
  ASSERT_EQ(Printers()->count(), 1);
  EXPECT_EQ(Printers()->itemText(0).toStdString(), "USB: " + usb + "/lp0");
  Printers()->setCurrentIndex(0);
  EXPECT_EQ(PrintAndWait(), "Документ отправлен на печать.");
  // Waits for exactly the stream size that PrinterStreamSize gives for a 380-pixel width and the
  // bitmap's height.
  const auto received = printer.WaitForBytes(PrinterStreamSize(380, form->Bitmap().height()));
  ASSERT_TRUE(received);
  ExpectPrintedAsShown(*received);
}

// Printers that stop reading are given up after 300 ms.
class ViewerShortStallTest : public ViewerTest {
 protected:
  // Runs before SetUp, so the form is built with a 300 ms stall time-out.
  ViewerShortStallTest() { stall = 300ms; }
};

TEST_F(ViewerShortStallTest, PrinterFailuresEndInTheirErrorMessageWithTheOverlayDown) {
  RenderReceipt();
  form->show();
  Settle();
  {
    // This printer must end the print with EConnectionLost.
    testing::TTcpPrinter printer({.CloseAfter = 1000, .ReceiveBuffer = 4096});
    Printers()->lineEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(printer.Port()));
    // rfind with position 0 is a prefix test: 0 means the message starts with that text.
    EXPECT_EQ(PrintAndWait().rfind("Error: [EConnectionLost] ", 0), 0u) << messages->shown.back();
    EXPECT_FALSE(form->WaitShown());
  }
  {
    // A printer that never reads, behind a small receive buffer, stalls the send until the 300 ms
    // time-out fires.
    testing::TTcpPrinter printer({.NeverRead = true, .ReceiveBuffer = 4096});
    Printers()->lineEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(printer.Port()));
    EXPECT_EQ(PrintAndWait().rfind("Error: [ETimeout] ", 0), 0u) << messages->shown.back();
    EXPECT_FALSE(form->WaitShown());
  }
}

TEST_F(ViewerTest, SearchKeepsTheOverlayUpUntilDiscoveryEndsThenOpensTheList) {
  form->show();
  Settle();
  form->findChild<QToolButton*>("btnRefreshBTDeviceList")->click();
  EXPECT_TRUE(form->WaitShown());
  // The search started one discovery, with a 10000 time-out.
  ASSERT_EQ(bluetooth->Discoveries, std::vector<int>{10000});
  // The test ends discovery itself; the nameless device is left out of the list.
  bluetooth->OnEnd({{"", "00:11:22:33:44:02"}, {"Printer 58", "00:11:22:33:44:03"}});
  EXPECT_FALSE(form->WaitShown());
  ASSERT_EQ(Printers()->count(), 1);
  EXPECT_EQ(Printers()->itemText(0), "Printer 58");
  EXPECT_TRUE(Printers()->view()->isVisible());  // the drop-down is open
  Printers()->hidePopup();

  // Nothing chosen: the message, then the drop-down once it is closed.
  Printers()->setCurrentIndex(-1);
  form->findChild<QPushButton*>("btnPrintDocument")->click();
  EXPECT_EQ(messages->shown,
            std::vector<std::string>{"Выберите принтер перед отправкой документа на печать."});
  // The message's close callback is kept; calling it plays the user closing the box.
  ASSERT_TRUE(messages->onClose);
  messages->onClose();
  EXPECT_TRUE(Printers()->view()->isVisible());
}

TEST_F(ViewerTest, TypedAddressIsTakenAsTypedNotCompletedFromTheList) {
  testing::TTcpPrinter printer;
  RenderReceipt();
  form->show();
  Settle();
  const QString known = QStringLiteral("127.0.0.1:%1").arg(printer.Port());
  Printers()->lineEdit()->setText(known);
  ASSERT_EQ(PrintAndWait(), "Документ отправлен на печать.");
  // After a successful print the typed address is the list's first entry.
  ASSERT_EQ(Printers()->findText(known), 0);
  // A host typed without its port (so 9100) must not turn into the known
  // address it begins.
  Printers()->lineEdit()->clear();
  // Activated and focused so the typed keys reach the line edit.
  form->activateWindow();
  Printers()->lineEdit()->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // Typed key by key, so the combo box's completion gets its chance to extend the text.
  QTest::keyClicks(Printers()->lineEdit(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(Printers()->currentText().toStdString(), "127.0.0.1");
}

TEST_F(ViewerTest, DesktopPermissionsGrantAtOnce) {
  // Desktop permissions answer at once with one grant per name asked.
  TDesktopPermissions desktop;
  std::vector<bool> got;
  desktop.RequestPermissions({"a", "b"}, [&](const std::vector<bool>& r) { got = r; });
  EXPECT_EQ(got, (std::vector<bool>{true, true}));
}

TEST_F(ViewerTest, WhileTheWaitOverlayIsUpNoControlCanBeReached) {
  // A print with no printer chosen shows its message; a search starts a discovery.
  const auto prints = [&] { return messages->shown.size(); };
  const auto searches = [&] { return bluetooth->Discoveries.size(); };
  // Any share that got through would call ChooseSavePath and count in `asked`.
  share->path = std::nullopt;  // a share that got through would ask for a path
  form->resize(300, 600);
  form->ShowDocument(Document(380, 500));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 5000));
  form->activateWindow();
  auto* print = form->findChild<QPushButton*>("btnPrintDocument");
  auto* search = form->findChild<QToolButton*>("btnRefreshBTDeviceList");
  auto* share_button = form->findChild<QToolButton*>("SpeedButton2");
  print->setFocus();
  // Focus is put on the print button so its return after the overlay can be checked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == print; }, 5000));

  form->ShowWait(true);
  ASSERT_TRUE(form->WaitShown());
  // The overlay covers the whole window.
  EXPECT_EQ(form->findChild<QWidget*>("WaitLayout")->geometry(), form->rect());
  // Keys: Tab through the controls and Space on each, then clicks on each.
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  }
  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{print, search, share_button})
    QTest::mouseClick(button, Qt::LeftButton);
  QTest::keyClick(print, Qt::Key_Space);  // even aimed straight at a control
  // No print message, no discovery and no share dialog while the overlay is up.
  EXPECT_EQ(prints(), 0u);
  EXPECT_EQ(searches(), 0u);
  EXPECT_EQ(share->asked, 0);

  // Hidden again, the controls work and the focus is back where it was.
  form->ShowWait(false);
  EXPECT_FALSE(form->WaitShown());
  // Hiding the overlay gives focus back to the control that had it before.
  EXPECT_EQ(QApplication::focusWidget(), print);
  QTest::keyClick(print, Qt::Key_Space);
  QTest::mouseClick(search, Qt::LeftButton);
  // With no printer chosen, a working print shows its message, and the search starts one
  // discovery.
  EXPECT_EQ(prints(), 1u);
  EXPECT_EQ(searches(), 1u);
}

TEST_F(ViewerTest, EveryTextComesFromTheLanguagePackAndFollowsAChange) {
  // The nine visible and accessible texts, in a fixed order compared with `source`.
  const auto texts = [this] {
    auto* back = form->findChild<QToolButton*>("SpeedButton1");
    auto* search = form->findChild<QToolButton*>("btnRefreshBTDeviceList");
    auto* share_button = form->findChild<QToolButton*>("SpeedButton2");
    return QStringList{form->windowTitle(),
                       back->toolTip(),
                       back->accessibleName(),
                       search->toolTip(),
                       form->findChild<QPushButton*>("btnPrintDocument")->text(),
                       form->findChild<QAction*>("ActionShowShareSheet")->text(),
                       share_button->toolTip(),
                       form->DeviceList()->accessibleName(),
                       testing::AccessibleName(form->ImageWidget())};
  };
  const QStringList source = {"Документ",       "Назад",       "Назад",
                              "Найти принтеры", "Распечатать", "Поделиться",
                              "Поделиться",     "Принтер",     "Документ"};
  EXPECT_EQ(texts(), source);

  // Each pair maps a source text to its translation; the last one covers a message built only
  // later.
  ApplyLanguagePairs({{"Документ", "Құжат"},
                      {"Назад", "Артқа"},
                      {"Найти принтеры", "Принтерлерді іздеу"},
                      {"Распечатать", "Басып шығару"},
                      {"Поделиться", "Бөлісу"},
                      {"Принтер", "Принтер (KZ)"},
                      {"Нет документа для отправки.", "Жіберетін құжат жоқ."}});
  AnnounceLanguageChange();
  EXPECT_EQ(texts(), QStringList({"Құжат", "Артқа", "Артқа", "Принтерлерді іздеу", "Басып шығару",
                                  "Бөлісу", "Бөлісу", "Принтер (KZ)", "Құжат"}));
  // Messages built later use the pack of that moment (no document: nothing to share).
  form->ActionShowShareSheetExecute();
  EXPECT_EQ(share->errors, std::vector<QString>{"Жіберетін құжат жоқ."});
  // A window made while the pack is applied starts in that language.
  EXPECT_EQ(TfrmDocumentImage().windowTitle(), "Құжат");

  // Removing the pairs and announcing it brings every text back to the source.
  RemoveLanguagePairs();
  AnnounceLanguageChange();
  EXPECT_EQ(texts(), source);
}

}  // namespace
}  // namespace fiscora
