// The ticket page as a screen-reader and keyboard user meets it: the amounts
// heard with their captions, the combo boxes named by their captions, the
// positions deleted from the keyboard and Tab in the order the page is seen.

#include <QCheckBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "lang/lang_pack.h"
#include "lang/stored_pack.h"
#include "support/accessibility.h"
#include "ticket_page_fixture.h"
#include "widgets/ui_text.h"

namespace fiscora::ticket_test {
namespace {

using testing::AccessibleDescription;
using testing::AccessibleName;
using testing::AccessibleRole;
using testing::AccessibleValue;

// Shows the page in a window of its own that has the keyboard.
void ShowActive(QWidget* page) {
  page->show();
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page, 5000));
}

// Applies a language of the built-in pack and tells the windows; no pack again
// at the end of the test.
class TLanguage {
 public:
  explicit TLanguage(const char* name) {
    ApplyLanguagePairs(PairsOf(*FindLanguage(BuiltInLangPack(), name)));
    AnnounceLanguageChange();
  }
  ~TLanguage() {
    RemoveLanguagePairs();
    AnnounceLanguageChange();
  }
};

TEST_F(TicketPageTest, TheAmountsAreHeardWithTheirCaptionsInEitherLanguage) {
  service.Answer("/TradeOperation", 200, SaleAnswer());
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  AddItem(0, "Pepsi 1 л", "400.99", "1");
  Type("edDiscount", "0.99");
  auto* total = Find<QLabel>("lblTotalSum");
  auto* to_pay = Find<QLabel>("lblSumToPay");
  auto* change = Find<QLabel>("lblChangeSum");
  EXPECT_EQ(AccessibleName(total), "Итого: 400.99");
  EXPECT_EQ(AccessibleName(to_pay), "К оплате: 400.00");
  EXPECT_EQ(AccessibleName(change), "Сдача:");  // nothing to give back yet

  Type("edCash", "1000");
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));
  EXPECT_EQ(AccessibleName(change), "Сдача: 100.25");  // as the service answered

  {
    TLanguage kazakh("KZ");
    EXPECT_EQ(AccessibleName(total), "Барлығы: 400.99");
    EXPECT_EQ(AccessibleName(to_pay), "Төлеуге: 400.00");
    AddItem(0, "Батон, шт", "180", "1");
    EXPECT_EQ(AccessibleName(total), "Барлығы: 580.99");
    EXPECT_EQ(AccessibleName(change), "Қайтарым:");  // a recomputation empties it
  }
  EXPECT_EQ(AccessibleName(to_pay), "К оплате: 580.00");
}

TEST_F(TicketPageTest, TheAdditionalDataAreCaptionedByTheirKeysAndDescribedInEitherLanguage) {
  const struct {
    const char* edit;
    const char* caption;
    const char* russian;
    const char* kazakh;
  } fields[] = {
      {"ed_physical_label", "physical_label", "Физическая метка товара",
       "Тауардың физикалық белгісі"},
      {"ed_product_id", "product_id", "Идентификатор товара", "Тауар идентификаторы"},
      {"ed_barcode", "barcode", "Штрих-код товара", "Тауардың штрих-коды"},
      {"ed_measure_unit_code", "measure_unit_code", "Код единицы измерения",
       "Өлшем бірлігінің коды"},
  };
  const auto check = [this](const auto& f, const char* description) {
    QLineEdit* edit = Edit(f.edit);
    EXPECT_EQ(AccessibleName(edit), f.caption);
    EXPECT_EQ(AccessibleDescription(edit), description);
    EXPECT_EQ(edit->toolTip(), description);
    EXPECT_EQ(Find<QLabel>((std::string("lbl_") + f.caption).c_str())->toolTip(), description);
  };
  for (const auto& f : fields) check(f, f.russian);
  TLanguage kazakh("KZ");
  for (const auto& f : fields) check(f, f.kazakh);
}

TEST_F(TicketPageTest, EachComboBoxIsNamedByItsCaptionAndGivesItsChoiceAsItsValue) {
  const QStringList wrong = testing::CombosNamedByTheirChoice(page.get());
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
  auto* operation = Find<QComboBox>("cbOperationType");
  EXPECT_EQ(AccessibleName(operation), "Тип операции:");
  EXPECT_EQ(AccessibleValue(operation), "Продажа");
  EXPECT_EQ(AccessibleRole(operation), QAccessible::ComboBox);
  operation->setCurrentIndex(1);
  EXPECT_EQ(AccessibleValue(operation), "Возврат покупки");
  EXPECT_EQ(AccessibleName(Find<QComboBox>("cbItemType")), "Тип позиции:");
  EXPECT_EQ(AccessibleName(Find<QComboBox>("cbDiscount")), "Скидка на весь чек");
  EXPECT_EQ(AccessibleName(Find<QComboBox>("cbTaxationType")), "Налог на весь чек");
  // Its list of items is there to be read.
  QAccessibleInterface* combo = testing::Accessible(operation);
  ASSERT_GE(combo->childCount(), 1);
  EXPECT_EQ(combo->child(0)->object(), operation->view());
  EXPECT_TRUE(combo->actionInterface()->actionNames().contains(
      QAccessibleActionInterface::showMenuAction()));
}

// The chosen operation is never cut short, whichever it is, in either language,
// at the main window's width.
TEST_F(TicketPageTest, TheChosenOperationIsShownWholeInEitherLanguage) {
  page->resize(330, 600);  // the main window's width
  page->show();
  auto* operation = Find<QComboBox>("cbOperationType");
  const auto check = [&] {
    QCoreApplication::processEvents();
    for (int i = 0; i < operation->count(); ++i) {
      operation->setCurrentIndex(i);
      QStyleOptionComboBox option;
      option.initFrom(operation);
      option.currentText = operation->currentText();
      const QRect text_room = operation->style()->subControlRect(
          QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, operation);
      EXPECT_GE(text_room.width(),
                operation->fontMetrics().horizontalAdvance(operation->currentText()))
          << operation->currentText().toStdString();
    }
  };
  check();
  TLanguage kazakh("KZ");
  ASSERT_EQ(operation->itemText(1), "Сатып алуды қайтару");
  check();
}

TEST_F(TicketPageTest, EachPositionsDeleteButtonIsFoundByAScreenReader) {
  AddItem(0, "Pepsi 1 л", "450", "1");
  AddItem(0, "Батон, шт", "180", "1");
  for (int row = 0; row < 2; ++row) {
    QAbstractButton* remove = page->DeleteButtonOf(row);
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(testing::ReachableFrom(page.get(), remove)) << row;
    EXPECT_EQ(AccessibleName(remove), "Удалить позицию");
    EXPECT_EQ(AccessibleRole(remove), QAccessible::Button);
  }
  EXPECT_EQ(AccessibleDescription(page->DeleteButtonOf(1)), "Батон, шт");
  TLanguage kazakh("KZ");
  EXPECT_EQ(AccessibleName(page->DeleteButtonOf(0)), "Позицияны жою");
}

TEST_F(TicketPageTest, DeleteOnARowAsksTheSameQuestionAndTheListKeepsTheFocus) {
  ShowActive(page.get());
  AddItem(0, "Pepsi 1 л", "450", "1");
  AddItem(0, "Батон, шт", "180", "1");
  AddItem(0, "Молоко, л", "300", "1");
  QListWidget* list = page->lbItems();
  list->setFocus();
  list->setCurrentRow(1);

  answer_yes = false;
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Удалить позицию?\r\n\r\nБатон, шт");  // as the button asks
  EXPECT_EQ(list->count(), 3);

  answer_yes = true;
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(questions.size(), 2u);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(page->Draft().Positions().size(), 2u);
  EXPECT_EQ(Text("lblSumToPay"), "750.00");
  EXPECT_EQ(QApplication::focusWidget(), list);
  EXPECT_EQ(list->currentRow(), 1);  // the next row: "Молоко, л"
  EXPECT_TRUE(list->currentItem()->isSelected());
  EXPECT_EQ(page->Draft().Positions()[1].item.commodity.name, "Молоко, л");

  // The last row gone, the one before it is chosen.
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(QApplication::focusWidget(), list);

  // The focused delete button asks the same and hands the focus back to the list.
  QTest::keyClick(list, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page->DeleteButtonOf(0));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_EQ(questions.size(), 4u);
  EXPECT_EQ(questions[3], "Удалить позицию?\r\n\r\nPepsi 1 л");
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(TicketPageTest, TabFollowsThePageAsItIsSeenWithNoStopThatCannotBeSeen) {
  service.Answer("/TradeOperation", 200, SaleAnswer());
  ShowActive(page.get());
  AddItem(0, "Pepsi 1 л", "450", "1");
  AddItem(0, "Батон, шт", "180", "1");
  Type("edCash", "1000");
  ASSERT_TRUE(RunCall("btnCompleteTIcket"));  // "Копия чека" shows
  ASSERT_TRUE(Find<QPushButton>("btnPrintCopy")->isVisible());
  viewer.hide();  // back from the receipt
  ShowActive(page.get());
  page->lbItems()->setCurrentRow(1);

  const QList<QWidget*> walk = testing::TabWalk(page->lbItems(), 14);
  QStringList names;
  for (QWidget* w : walk) names << w->objectName();
  const QStringList expected = {
      "btnDeleteItem",  "cbCash",       "edCash",      "cbCard",          "edCard",
      "cbMobile",       "edMobile",     "cbClientID",  "edClientID",      "btnCompleteTIcket",
      "btnClearTicket", "btnPrintCopy", "edTicketPin", "edTicketKkmOfdId"};
  EXPECT_EQ(names, expected);
  ASSERT_FALSE(walk.isEmpty());
  EXPECT_EQ(walk[0], page->DeleteButtonOf(1));  // the current row's
  for (QWidget* w : walk) {
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_FALSE(AccessibleName(w).isEmpty()) << w->objectName().toStdString();
  }

  // Every stop of a whole round is a control that can be seen and is named;
  // the scroll box is none.
  const QList<QWidget*> round = testing::TabWalk(Edit("edTicketPin"), 40);
  for (QWidget* w : round) {
    EXPECT_NE(w, page->vsbTicket()) << "the scroll box takes a stop";
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_FALSE(AccessibleName(w).isEmpty()) << w->objectName().toStdString();
  }
}

TEST_F(TicketPageTest, APageTallerThanItsWindowShowsItsScrollBar) {
  page->resize(330, 587);
  ShowActive(page.get());
  QScrollBar* bar = page->vsbTicket()->verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 5000));
  EXPECT_TRUE(bar->isVisible());
  // The page still fits its width beside it.
  QWidget* content = page->vsbTicket()->widget();
  EXPECT_LE(content->width(), page->vsbTicket()->viewport()->width());
}

}  // namespace
}  // namespace fiscora::ticket_test
