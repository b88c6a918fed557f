// The whole program in one binary: every library the configurator links, so that
// two classes of the same name in different libraries would meet here.

#include <QtTest/QTest>

#include "viewer/frm_document_image.h"
#include "widgets/busy_indicator.h"
#include "window_fixture.h"

namespace fiscora::testing {
namespace {

TEST(Program, TheViewersWaitOverlayThenTheMainWindowsOneSpinAndHide) {
  ui::ApplyAppearance(*qApp);
  TRecordingMessages messages;
  TfrmConfigurator window(&messages);
  TfrmDocumentImage viewer;
  window.show();
  viewer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer, 5000));

  auto* viewer_indicator = viewer.findChild<TBusyIndicator*>("AniIndicator1");
  ASSERT_NE(viewer_indicator, nullptr);
  viewer.ShowWait(true);
  EXPECT_TRUE(viewer_indicator->IsSpinning());
  QCoreApplication::processEvents();
  viewer.ShowWait(false);
  EXPECT_FALSE(viewer_indicator->IsSpinning());

  window.ShowWait();
  EXPECT_TRUE(window.WaitLayout()->Indicator()->IsSpinning());
  QCoreApplication::processEvents();
  window.HideWait();
  EXPECT_FALSE(window.WaitLayout()->Indicator()->IsSpinning());
  EXPECT_FALSE(viewer.WaitShown());
}

}  // namespace
}  // namespace fiscora::testing
