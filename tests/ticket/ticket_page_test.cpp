#include "ticket/ticket_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "support/page_host.h"

namespace fiscora {
namespace {

// The ticket page with a tall stand-in content: the item-entry group low down
// and the totals lower still, as the page lays them out.
class TTicketPageWithBlocks : public TTicketPage {
 public:
  explicit TTicketPageWithBlocks(IPageHost& host) : TTicketPage(host) {
    auto* layout = static_cast<QVBoxLayout*>(vsbTicket()->widget()->layout());
    layout->addSpacing(700);
    auto* group = new QGroupBox("Добавление позиций в чек");
    price = new QLineEdit;
    price->setObjectName("edPrice");
    (new QVBoxLayout(group))->addWidget(price);
    layout->addWidget(group);
    layout->addSpacing(700);
    mobile = new QLineEdit;
    mobile->setObjectName("edMobile");
    layout->addWidget(mobile);
    auto* total = new QLabel("0.00");
    layout->addWidget(total);
    cash = new QLineEdit;
    cash->setObjectName("edCash");
    layout->addWidget(cash);
    layout->addSpacing(700);
    gbAddItem_ = group;
    lblTotalSum_ = total;
  }
  QLineEdit* price;
  QLineEdit* mobile;
  QLineEdit* cash;
};

TEST(TicketPage, TheOnScreenKeyboardScrollsToTheBlockOfTheFocusedField) {
  testing::TRecordingPageHost host;
  TTicketPageWithBlocks page(host);
  page.resize(330, 500);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, 5000));
  QScrollBar* bar = page.vsbTicket()->verticalScrollBar();
  QWidget* content = page.vsbTicket()->widget();
  ASSERT_TRUE(QTest::qWaitFor([&] { return content->height() > 2000; }, 5000));

  page.ScrollForKeyboard(page.price);
  EXPECT_GT(bar->value(), 600);
  EXPECT_EQ(bar->value(), page.price->parentWidget()->mapTo(content, QPoint(0, 0)).y());

  page.ScrollForKeyboard(page.cash);
  EXPECT_GT(bar->value(), 1400);

  bar->setValue(10);
  page.ScrollForKeyboard(page.mobile);  // other fields move nothing
  EXPECT_EQ(bar->value(), 10);
  QLineEdit elsewhere;
  elsewhere.setObjectName("edPrice");  // a field of another window
  page.ScrollForKeyboard(&elsewhere);
  EXPECT_EQ(bar->value(), 10);
}

TEST(TicketPage, AShownRegisterFillsItsRegisterId) {
  testing::TRecordingPageHost host;
  TTicketPage page(host);
  page.RegisterShown("42");
  EXPECT_EQ(page.edTicketKkmOfdId()->text(), "42");
}

}  // namespace
}  // namespace fiscora
