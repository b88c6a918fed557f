#include "viewer/frm_document_image.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include "lang/translate.h"
#include "render/ticket_image.h"
#include "support/render_fixtures.h"
#include "widgets/ui_text.h"

namespace fiscora {
namespace {

struct TFakePermissions : IPermissionRequester {
  std::vector<std::vector<std::string>> requests;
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
  std::optional<QString> ChooseSavePath(QWidget*, const QString&) override {
    ++asked;
    return path;
  }
  void ShowError(QWidget*, const QString& message) override { errors.push_back(message); }
};

QImage Document(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < h; y += 7) img.setPixel(y % w, y, qRgb(0, 0, 0));
  return img;
}

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = std::make_unique<TFakePermissions>();
    auto s = std::make_unique<TFakeShare>();
    permissions = p.get();
    share = s.get();
    form = std::make_unique<TfrmDocumentImage>(nullptr, std::move(p), std::move(s));
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  TFakePermissions* permissions = nullptr;
  TFakeShare* share = nullptr;
  std::unique_ptr<TfrmDocumentImage> form;
};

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
  for (const Case& c : cases) EXPECT_EQ(FitImageToWidth(c.bitmap, c.client, 77), c.want);
}

TEST_F(ViewerTest, ControlsCarryTheirNames) {
  for (const char* name :
       {"VertScrollBox1", "Image1", "LayoutTop", "RectangleTop", "SpeedButton1", "cbBTDeviceList",
        "btnRefreshBTDeviceList", "LayoutBottom", "RectangleBottom", "btnPrintDocument",
        "SpeedButton2", "WaitLayout", "Rectangle1", "AniIndicator1"}) {
    EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
  }
  EXPECT_NE(form->findChild<QAction*>("ActionShowShareSheet"), nullptr);
  EXPECT_EQ(form->findChild<QPushButton*>("btnPrintDocument")->text(), "Распечатать");
  // Every control has an accessible name, the icon-only buttons included.
  for (QWidget* control : form->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(control) == nullptr &&
        qobject_cast<QComboBox*>(control) == nullptr)
      continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
        << control->objectName().toStdString();
  }
}

TEST_F(ViewerTest, ImageFitsTheScrollBoxAndRefitsOnResize) {
  form->Bitmap() = Document(380, 1900);
  form->resize(400, 700);
  form->show();
  Settle();
  form->VertScrollBox1Resize();
  const int client = form->ScrollBox()->viewport()->width();
  ASSERT_GT(client, 100);
  EXPECT_EQ(form->ImageWidget()->width(), client - 1);
  EXPECT_EQ(form->ImageWidget()->height(), qRound(1900.0 / 380 * (client - 1)));

  form->resize(250, 700);
  Settle();
  const int narrower = form->ScrollBox()->viewport()->width();
  ASSERT_LT(narrower, client);
  EXPECT_EQ(form->ImageWidget()->width(), narrower - 1);
  EXPECT_EQ(form->ImageWidget()->height(), qRound(1900.0 / 380 * (narrower - 1)));
}

TEST_F(ViewerTest, BackHidesAndKeepsTheDocument) {
  form->Bitmap() = Document(380, 500);
  const QImage shown = form->Bitmap();
  form->show();
  Settle();
  form->findChild<QToolButton*>("SpeedButton1")->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Bitmap(), shown);
}

TEST_F(ViewerTest, ShareSavesExactlyTheRenderedBitmap) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Rendered the way a ticket completion does it, straight into the viewer.
  BuildTicketImage(form->Bitmap(), testing_fixtures::SaleRequest(), false, 0,
                   testing_fixtures::RegInfo(), {}, {});
  form->VertScrollBox1Resize();
  ASSERT_GT(form->Bitmap().height(), 500);
  share->path = dir.filePath("receipt");  // the extension is added
  form->findChild<QAction*>("ActionShowShareSheet")->trigger();
  const QImage saved(dir.filePath("receipt.png"));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), form->Bitmap());
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
            form->Bitmap());
  EXPECT_TRUE(share->errors.empty());
}

TEST_F(ViewerTest, ShareCancelledOrFailingWritesNothing) {
  form->Bitmap() = Document(380, 100);
  share->path.reset();
  EXPECT_FALSE(form->ActionShowShareSheetExecute());
  EXPECT_TRUE(share->errors.empty());

  share->path = QStringLiteral("/nonexistent-folder/x/receipt.png");
  EXPECT_FALSE(form->ActionShowShareSheetExecute());
  ASSERT_EQ(share->errors.size(), 1u);
  EXPECT_TRUE(share->errors[0].contains("/nonexistent-folder/x/receipt.png"));

  // Nothing rendered yet: nothing to share, no dialog.
  form->Bitmap() = QImage();
  share->asked = 0;
  EXPECT_FALSE(form->ActionShowShareSheetExecute());
  EXPECT_EQ(share->asked, 0);
  EXPECT_EQ(share->errors.size(), 2u);
}

TEST_F(ViewerTest, EachShowAsksForLocationThenRunsTheAfterShowStep) {
  int afterShow = 0;
  form->OnAfterShow = [&] { ++afterShow; };
  form->show();
  Settle();
  ASSERT_EQ(permissions->requests.size(), 1u);
  EXPECT_EQ(permissions->requests[0],
            std::vector<std::string>{"android.permission.ACCESS_FINE_LOCATION"});
  EXPECT_EQ(afterShow, 1);

  form->hide();
  permissions->answer = {false};
  form->show();
  Settle();
  EXPECT_EQ(permissions->requests.size(), 2u);
  EXPECT_EQ(afterShow, 1);  // refused: nothing else happens

  form->hide();
  permissions->answer = {true, true};  // not exactly one result
  form->show();
  Settle();
  EXPECT_EQ(afterShow, 1);
}

TEST_F(ViewerTest, DesktopPermissionsGrantAtOnce) {
  TDesktopPermissions desktop;
  std::vector<bool> got;
  desktop.RequestPermissions({"a", "b"}, [&](const std::vector<bool>& r) { got = r; });
  EXPECT_EQ(got, (std::vector<bool>{true, true}));
}

TEST_F(ViewerTest, WhileTheWaitOverlayIsUpNoControlCanBeReached) {
  int prints = 0, searches = 0;
  form->OnPrintDocument = [&] { ++prints; };
  form->OnRefreshDeviceList = [&] { ++searches; };
  share->path = std::nullopt;  // a share that got through would ask for a path
  form->Bitmap() = Document(380, 500);
  form->resize(300, 600);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 5000));
  form->activateWindow();
  auto* print = form->findChild<QPushButton*>("btnPrintDocument");
  auto* search = form->findChild<QToolButton*>("btnRefreshBTDeviceList");
  auto* share_button = form->findChild<QToolButton*>("SpeedButton2");
  print->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == print; }, 5000));

  form->ShowWait(true);
  ASSERT_TRUE(form->WaitShown());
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
  EXPECT_EQ(prints, 0);
  EXPECT_EQ(searches, 0);
  EXPECT_EQ(share->asked, 0);

  // Hidden again, the controls work and the focus is back where it was.
  form->ShowWait(false);
  EXPECT_FALSE(form->WaitShown());
  EXPECT_EQ(QApplication::focusWidget(), print);
  QTest::mouseClick(search, Qt::LeftButton);
  QTest::keyClick(print, Qt::Key_Space);
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(prints, 1);
}

TEST_F(ViewerTest, EveryTextComesFromTheLanguagePackAndFollowsAChange) {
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
                       form->DeviceList()->accessibleName()};
  };
  const QStringList source = {"Документ",    "Назад",      "Назад",      "Найти принтеры",
                              "Распечатать", "Поделиться", "Поделиться", "Принтер"};
  EXPECT_EQ(texts(), source);

  ApplyLanguagePairs({{"Документ", "Құжат"},
                      {"Назад", "Артқа"},
                      {"Найти принтеры", "Принтерлерді іздеу"},
                      {"Распечатать", "Басып шығару"},
                      {"Поделиться", "Бөлісу"},
                      {"Принтер", "Принтер (KZ)"},
                      {"Нет документа для отправки.", "Жіберетін құжат жоқ."}});
  AnnounceLanguageChange();
  EXPECT_EQ(texts(), QStringList({"Құжат", "Артқа", "Артқа", "Принтерлерді іздеу", "Басып шығару",
                                  "Бөлісу", "Бөлісу", "Принтер (KZ)"}));
  // Messages built later use the pack of that moment.
  form->Bitmap() = QImage();
  form->ActionShowShareSheetExecute();
  EXPECT_EQ(share->errors, std::vector<QString>{"Жіберетін құжат жоқ."});
  // A window made while the pack is applied starts in that language.
  EXPECT_EQ(TfrmDocumentImage().windowTitle(), "Құжат");

  RemoveLanguagePairs();
  AnnounceLanguageChange();
  EXPECT_EQ(texts(), source);
}

}  // namespace
}  // namespace fiscora
