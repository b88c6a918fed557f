#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include "window_fixture.h"

namespace fiscora::testing {
namespace {

class MainWindow : public WindowTest {
 protected:
  void ClickMenuRow(int row) {
    auto* menu = Find<QListWidget>("lbMainMenu");
    QRect r = menu->visualItemRect(menu->item(row));
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, r.center());
  }
  void ClickHeaderButton() {
    QTest::mouseClick(Find<QToolButton>("btnMainAction"), Qt::LeftButton);
  }
  QString Look() { return Find<QToolButton>("btnMainAction")->property("styleLookup").toString(); }
  bool MenuShown() { return Find("mvMainMenu")->isVisible(); }
  // The slide cover still moving over a page control, if any.
  QWidget* SlideCover(QStackedWidget* stack) {
    return stack->findChild<QWidget*>("SlideCover", Qt::FindDirectChildrenOnly);
  }
};

TEST_F(MainWindow, StartsOnTheSettingsPageWithInitialValues) {
  EXPECT_EQ(window->windowTitle(), QString("Fiscora: Конфигуратор"));
  EXPECT_EQ(window->size(), QSize(330, 657));
  EXPECT_EQ(window->tcMain()->currentWidget(), window->tabFiscoraSettings());
  EXPECT_EQ(HeaderText(), QString("Настройки кассового ядра"));
  EXPECT_EQ(Look(), "detailstoolbutton");
  EXPECT_FALSE(MenuShown());
  EXPECT_FALSE(window->WaitLayout()->isVisible());
  EXPECT_EQ(window->tcKKM()->currentWidget(), window->tabKKMList());
  EXPECT_EQ(window->tcOperators()->currentWidget(), window->tabOperatorList());

  EXPECT_EQ(Find<QComboBox>("cbHTTPScheme")->currentText(), "http://");
  EXPECT_EQ(Find<QLineEdit>("edFiscoraHost")->text(), "127.0.0.1");
  EXPECT_EQ(Find<QLineEdit>("edFiscoraPort")->text(), "8080");
  auto* pin = Find<QLineEdit>("edAccessPin");
  EXPECT_EQ(pin->text(), "");
  EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(Find<QPushButton>("btnCheckConnectionToFiscora")->isEnabled());
  EXPECT_EQ(Find<QComboBox>("cbLang")->currentText(), "RU");
  EXPECT_NE(Find<QToolButton>("btnShareLangFile"), nullptr);
}

TEST_F(MainWindow, MenuHasTheFivePageTitlesThenTheClosingRow) {
  auto* menu = Find<QListWidget>("lbMainMenu");
  QStringList rows;
  for (int i = 0; i < menu->count(); ++i) rows << menu->item(i)->text();
  EXPECT_EQ(rows, QStringList({"Настройки кассового ядра", "Кассы", "Кассиры", "Оформление чека",
                               "Отчёты", "Закрыть конфигуратор"}));
  EXPECT_FALSE(menu->item(0)->icon().isNull());
  EXPECT_TRUE(menu->item(5)->icon().isNull());
}

TEST_F(MainWindow, MenuRowsOpenPagesAndRefreshOnlyEmptyLists) {
  int kkm_refreshes = 0, operator_refreshes = 0;
  window->onRefreshKKMList = [&] { ++kkm_refreshes; };
  window->onRefreshOperatorList = [&] { ++operator_refreshes; };

  ClickHeaderButton();
  ASSERT_TRUE(WaitFor([&] { return MenuShown() && Find("mvMainMenu")->x() == 0; }));
  EXPECT_EQ(Find("mvMainMenu")->width(), 300);
  ClickMenuRow(1);
  EXPECT_EQ(window->tcMain()->currentWidget(), window->tabKKMs());
  EXPECT_EQ(HeaderText(), QString("Кассы"));
  EXPECT_EQ(kkm_refreshes, 1);
  EXPECT_TRUE(WaitFor([&] { return !MenuShown(); }));

  // Once the list has rows, entering the page again does not reload it.
  auto* list = new QListWidget(window->tabKKMList());
  list->setObjectName("lbKKMList");
  list->addItem("Касса 1");
  ClickHeaderButton();
  ClickMenuRow(0);
  EXPECT_EQ(HeaderText(), QString("Настройки кассового ядра"));
  ClickHeaderButton();
  ClickMenuRow(1);
  EXPECT_EQ(kkm_refreshes, 1);
  list->clear();
  ClickHeaderButton();
  ClickMenuRow(2);
  EXPECT_EQ(HeaderText(), QString("Кассиры"));
  EXPECT_EQ(operator_refreshes, 1);
  ClickHeaderButton();
  ClickMenuRow(1);
  EXPECT_EQ(kkm_refreshes, 2);
}

TEST_F(MainWindow, RegisterSubPagesGoBackWithAReversedSlideThenTheButtonOpensTheMenu) {
  int ofd_refreshes = 0;
  window->onRefreshOFDList = [&] { ++ofd_refreshes; };
  window->tcMain()->setCurrentWidget(window->tabKKMs());

  window->OpenKKMSubPage(window->tabKKMDetails());
  EXPECT_EQ(window->tcKKM()->currentWidget(), window->tabKKMDetails());
  EXPECT_EQ(HeaderText(), QString("Данные о кассе"));
  EXPECT_EQ(Look(), "priortoolbutton");
  ASSERT_NE(SlideCover(window->tcKKM()), nullptr);
  EXPECT_FALSE(SlideCover(window->tcKKM())->property("reversed").toBool());
  EXPECT_EQ(ofd_refreshes, 0);

  ClickHeaderButton();
  EXPECT_EQ(window->tcKKM()->currentWidget(), window->tabKKMList());
  EXPECT_EQ(HeaderText(), QString("Кассы"));
  EXPECT_EQ(Look(), "detailstoolbutton");
  ASSERT_NE(SlideCover(window->tcKKM()), nullptr);
  EXPECT_TRUE(SlideCover(window->tcKKM())->property("reversed").toBool());
  EXPECT_FALSE(MenuShown());
  EXPECT_TRUE(WaitFor([&] { return SlideCover(window->tcKKM()) == nullptr; }, 2000));
  EXPECT_TRUE(window->tabKKMList()->isVisible());

  ClickHeaderButton();
  EXPECT_TRUE(WaitFor([&] { return MenuShown(); }));

  // The new-register sub-page loads the operators of fiscal data.
  window->HideMainMenu();
  window->OpenKKMSubPage(window->tabSelectOFD());
  EXPECT_EQ(HeaderText(), QString("Добавление кассы"));
  EXPECT_EQ(ofd_refreshes, 1);
}

TEST_F(MainWindow, OperatorEditorKeepsTheHeaderAndTheButtonReturnsToTheList) {
  window->tcMain()->setCurrentWidget(window->tabOperators());
  window->OpenOperatorSubPage(window->tabOperatorDetails());
  EXPECT_EQ(HeaderText(), QString("Кассиры"));
  EXPECT_EQ(Look(), "priortoolbutton");
  ClickHeaderButton();
  EXPECT_EQ(window->tcOperators()->currentWidget(), window->tabOperatorList());
  EXPECT_EQ(Look(), "detailstoolbutton");
  EXPECT_TRUE(SlideCover(window->tcOperators())->property("reversed").toBool());
  EXPECT_FALSE(MenuShown());
}

TEST_F(MainWindow, ClickOutsideTheMenuClosesIt) {
  ClickHeaderButton();
  ASSERT_TRUE(WaitFor([&] { return Find("mvMainMenu")->x() == 0; }));
  QWidget* shadow = Find("MenuShadow");
  ASSERT_TRUE(shadow->isVisible());
  QTest::mouseClick(shadow, Qt::LeftButton, {}, QPoint(315, 300));
  EXPECT_TRUE(WaitFor([&] { return !MenuShown() && !shadow->isVisible(); }));
  EXPECT_EQ(window->tcMain()->currentWidget(), window->tabFiscoraSettings());
}

TEST_F(MainWindow, LastMenuRowClosesTheWindowWithoutAQuestion) {
  QSignalSpy closed(window.get(), &TfrmConfigurator::Closed);
  ClickHeaderButton();
  ClickMenuRow(5);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindow, SchemeSetsThePortAndTheCheckButtonFollowsTheFields) {
  auto* scheme = Find<QComboBox>("cbHTTPScheme");
  auto* port = Find<QLineEdit>("edFiscoraPort");
  auto* pin = Find<QLineEdit>("edAccessPin");
  auto* host = Find<QLineEdit>("edFiscoraHost");
  auto* check = Find<QPushButton>("btnCheckConnectionToFiscora");

  scheme->setCurrentIndex(1);
  EXPECT_EQ(port->text(), "8443");
  port->clear();
  QTest::keyClicks(port, "12ab3");  // only digits get in
  EXPECT_EQ(port->text(), "123");
  scheme->setCurrentIndex(0);
  EXPECT_EQ(port->text(), "8080");

  QTest::keyClicks(pin, "4x2");
  EXPECT_EQ(pin->text(), "42");
  EXPECT_TRUE(check->isEnabled());
  port->setText("000");
  EXPECT_FALSE(check->isEnabled());
  port->setText("99999");
  EXPECT_TRUE(check->isEnabled());
  host->setText(" ");
  EXPECT_TRUE(check->isEnabled());
  host->clear();
  EXPECT_FALSE(check->isEnabled());
  host->setText("127.0.0.1");
  pin->clear();
  EXPECT_FALSE(check->isEnabled());
}

TEST_F(MainWindow, FreshWindowForgetsWhatWasTyped) {
  Find<QLineEdit>("edFiscoraHost")->setText("10.0.0.5");
  Find<QLineEdit>("edAccessPin")->setText("1234");
  Find<QComboBox>("cbHTTPScheme")->setCurrentIndex(1);
  window.reset();
  window = std::make_unique<TfrmConfigurator>(&messages);
  EXPECT_EQ(Find<QLineEdit>("edFiscoraHost")->text(), "127.0.0.1");
  EXPECT_EQ(Find<QLineEdit>("edFiscoraPort")->text(), "8080");
  EXPECT_EQ(Find<QLineEdit>("edAccessPin")->text(), "");
  EXPECT_EQ(Find<QComboBox>("cbHTTPScheme")->currentIndex(), 0);
}

TEST_F(MainWindow, OnScreenKeyboardScrollsTheTicketPageToTheFocusedBlock) {
  // A stand-in for the ticket page: a tall scroll box with the entry group low down.
  auto* scroll = new QScrollArea(window->tabTicket());
  scroll->setObjectName("vsbTicket");
  auto* page_layout = new QVBoxLayout(window->tabTicket());
  page_layout->addWidget(scroll);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->addSpacing(700);
  auto* group = new QGroupBox("Добавление позиций в чек");
  auto* group_layout = new QVBoxLayout(group);
  auto* price = new QLineEdit;
  price->setObjectName("edPrice");
  group_layout->addWidget(price);
  layout->addWidget(group);
  layout->addSpacing(700);
  auto* mobile = new QLineEdit;
  mobile->setObjectName("edMobile");
  layout->addWidget(mobile);
  scroll->setWidget(content);
  window->tcMain()->setCurrentWidget(window->tabTicket());
  ASSERT_TRUE(WaitFor([&] { return scroll->isVisible() && content->height() > 1400; }));
  scroll->horizontalScrollBar()->setValue(0);

  price->setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == price; }));
  window->FormVirtualKeyboardShown();
  EXPECT_EQ(scroll->verticalScrollBar()->value(),
            qMin(group->mapTo(content, QPoint(0, 0)).y(), scroll->verticalScrollBar()->maximum()));
  EXPECT_GT(scroll->verticalScrollBar()->value(), 600);

  scroll->verticalScrollBar()->setValue(10);
  mobile->setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == mobile; }));
  window->FormVirtualKeyboardShown();
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 10);  // other fields move nothing
}

}  // namespace
}  // namespace fiscora::testing
