#include "admin/kkm_page.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QStackedWidget>

#include "support/page_host.h"

namespace fiscora {
namespace {

TEST(KKMPage, TheHeaderFollowsTheSubPageOnlyWhileThePageIsShown) {
  testing::TRecordingPageHost host;
  TKKMPage page(host);
  int ofd_refreshes = 0;
  page.onRefreshOFDList = [&] { ++ofd_refreshes; };

  page.tcKKM()->setCurrentWidget(page.tabKKMDetails());  // another page is shown
  EXPECT_TRUE(host.header_titles.empty());
  EXPECT_TRUE(host.looks.empty());

  host.current_page = &page;
  page.tcKKM()->setCurrentWidget(page.tabSelectOFD());
  page.tcKKM()->setCurrentWidget(page.tabKKMList());
  EXPECT_EQ(host.header_titles, (std::vector<std::string>{"Добавление кассы", "Кассы"}));
  EXPECT_EQ(host.looks, std::vector<THeaderButtonLook>{THeaderButtonLook::Back});
  EXPECT_EQ(ofd_refreshes, 1);  // entering the new-register sub-page loads the OFD list
}

TEST(KKMPage, EnteringThePageReturnsToTheListAndLoadsItOnlyWhenEmpty) {
  testing::TRecordingPageHost host;
  TKKMPage page(host);
  int refreshes = 0;
  page.onRefreshKKMList = [&] { ++refreshes; };
  page.tcKKM()->setCurrentWidget(page.tabKKMDetails());
  page.PageEntered();
  EXPECT_EQ(page.tcKKM()->currentWidget(), page.tabKKMList());
  EXPECT_EQ(refreshes, 1);
  page.lbKKMList()->addItem("Касса 1");
  page.PageEntered();
  EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace fiscora
