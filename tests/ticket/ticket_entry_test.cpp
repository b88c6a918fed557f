// The ticket page while a ticket is composed: typing amounts, the item-name
// suggestions, adding and deleting positions, the totals, and the page's layout.

#include <QCheckBox>
#include <QCompleter>
#include <QGroupBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QWheelEvent>

#include "ticket_page_fixture.h"

namespace fiscora::ticket_test {
namespace {

// Each Type call focuses the field and sends one key click per character at its end, so the
// field's filter judges every character as a user would type it: the comma here becomes a point as
// it arrives.
TEST_F(TicketPageTest, AmountsAreCorrectedWhileTypedAndTheSumFollows) {
  Type("edPrice", "12,5");
  EXPECT_EQ(Edit("edPrice")->text(), "12.5");
  Type("edPrice", ".");  // a second point goes at once
  EXPECT_EQ(Edit("edPrice")->text(), "12.5");
  // Neither letters nor a minus sign pass the filter, so a negative or lettered amount cannot be
  // typed at all.
  Type("edPrice", "x-");  // not an amount character
  EXPECT_EQ(Edit("edPrice")->text(), "12.5");
  // The sum is price times quantity, recomputed as either field changes: 12.5 × 2 = 25. It is
  // shown without trailing zeros, and being read-only it can only be computed.
  Type("edQuantity", "2");
  EXPECT_EQ(Edit("edSum")->text(), "25");
  EXPECT_TRUE(Edit("edSum")->isReadOnly());

  // Retype empties the field with select-all and Delete before typing. A leading point gets a zero
  // put before it, so ".5" reads 0.5, and with quantity still 2 the sum is 0.5 × 2 = 1.
  Retype("edPrice", ".5");  // half a tenge, never five
  EXPECT_EQ(Edit("edPrice")->text(), "0.5");
  EXPECT_EQ(Edit("edSum")->text(), "1");
  // A point typed before the point a number has goes, like any second point.
  for (int at : {0, 1}) {
    // Cursor 0 puts the new point before the "1", cursor 1 puts it between the "1" and the
    // existing point. Either way it is dropped, and the cursor does not move.
    Retype("edPrice", "1.25");
    Edit("edPrice")->setCursorPosition(at);
    QTest::keyClick(Edit("edPrice"), '.');
    EXPECT_EQ(Edit("edPrice")->text(), "1.25") << at;
    EXPECT_EQ(Edit("edPrice")->cursorPosition(), at) << at;
  }
  // 3.333 × 3 = 9.999, which rounds to two decimals as 10.00 and is shown as "10".
  Retype("edPrice", "3.333");
  Retype("edQuantity", "3");
  EXPECT_EQ(Edit("edSum")->text(), "10");
  // 0.125 × 1 lies exactly halfway between cents. The expected "0.13" shows that a half rounds up,
  // not to the even 0.12.
  Retype("edPrice", "0.125");
  Retype("edQuantity", "1");
  EXPECT_EQ(Edit("edSum")->text(), "0.13");
  // An empty quantity leaves the sum empty, not "0".
  Edit("edQuantity")->selectAll();
  QTest::keyClick(Edit("edQuantity"), Qt::Key_Delete);
  EXPECT_EQ(Edit("edSum")->text(), "");

  Type("edClientID", "8704123001234567");  // digits only, at most 12
  EXPECT_EQ(Edit("edClientID")->text(), "870412300123");
  // The pin field keeps only digits: "12ab" leaves "12".
  Type("edTicketPin", "12ab");
  EXPECT_EQ(Edit("edTicketPin")->text(), "12");
}

// Typing an amount ticks its payment box, and unticking the box empties the amount. Emptying the
// amount by keys unticks the box again.
TEST_F(TicketPageTest, PaymentBoxesFollowTheirAmountsAndClearingKeepsThem) {
  auto* card = Find<QCheckBox>("cbCard");
  Type("edCard", "480,5");
  EXPECT_TRUE(card->isChecked());
  EXPECT_EQ(Edit("edCard")->text(), "480.5");
  card->setChecked(false);
  EXPECT_EQ(Edit("edCard")->text(), "");
  Type("edCard", "1");
  EXPECT_TRUE(card->isChecked());
  Edit("edCard")->selectAll();
  QTest::keyClick(Edit("edCard"), Qt::Key_Delete);
  EXPECT_FALSE(card->isChecked());

  // Every field the clear button treats is filled first: the ticket's contents and also what
  // describes the ticket, with a position in the list.
  Type("edClientID", "870412300123");
  EXPECT_TRUE(Find<QCheckBox>("cbClientID")->isChecked());
  Type("edCash", "1000");
  Type("edTicketPin", "1111");
  Type("edTicketKkmOfdId", "100101");
  Type("edSectionCode", "2");
  // Index 2 is a non-default choice, so keeping it after the clear can be seen.
  Find<QComboBox>("cbTaxationType")->setCurrentIndex(2);
  AddItem(0, "Pepsi 1 л", "450", "2");
  ASSERT_EQ(page->lbItems()->count(), 1);

  // Clearing empties the list, the entry fields and the payment amounts, and resets the total to
  // "0.00".
  Click("btnClearTicket");
  EXPECT_EQ(page->lbItems()->count(), 0);
  for (const char* name : {"edItemName", "edPrice", "edQuantity", "edSum", "edCash", "edClientID"})
    EXPECT_EQ(Edit(name)->text(), "") << name;
  EXPECT_EQ(Text("lblTotalSum"), "0.00");
  // What describes the ticket rather than its contents stays.
  EXPECT_EQ(Edit("edTicketPin")->text(), "1111");
  EXPECT_EQ(Edit("edTicketKkmOfdId")->text(), "100101");
  EXPECT_EQ(Edit("edSectionCode")->text(), "2");
  EXPECT_EQ(Find<QComboBox>("cbTaxationType")->currentIndex(), 2);
  // The cash box stays ticked although its amount was emptied by the clear. Emptying the amount by
  // keys unticks it, as the card case above shows, so clearing does not untick it.
  EXPECT_TRUE(Find<QCheckBox>("cbCash")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("cbClientID")->isChecked());
}

TEST_F(TicketPageTest, ItemNamesAreSuggestedAndACommittedNameSetsTheQuantity) {
  QCompleter* completer = Edit("edItemName")->completer();
  ASSERT_NE(completer, nullptr);
  // The suggestions come from a fixed string list model. The expected list fixes both its six
  // names and their order.
  auto* names = qobject_cast<QStringListModel*>(completer->model());
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->stringList(),
            QStringList({"Pepsi 1 л", "Coca-Cola 1 л", "Батон, шт", "Молоко Петропавловское, л",
                         "Картофель, кг", "Хлеб формовой, шт"}));
  // A lower-case fragment from inside a word finds the name. Matching therefore ignores case and
  // is not tied to the start of the name.
  completer->setCompletionPrefix("петро");
  EXPECT_EQ(completer->currentCompletion(), "Молоко Петропавловское, л");

  // The price is typed first, so the quantity set by committing the name can be checked through
  // the sum: 1 × 450 = 450.
  Type("edPrice", "450");
  Type("edItemName", "Pepsi 1 л");
  QTest::keyClick(Edit("edItemName"), Qt::Key_Return);  // committed
  EXPECT_EQ(Edit("edQuantity")->text(), "1");
  EXPECT_EQ(Edit("edSum")->text(), "450");
  // Running the name-change handler again once a quantity of 3 is there leaves it alone. The
  // quantity is not put back to 1.
  Retype("edQuantity", "3");
  page->edItemNameChange();
  EXPECT_EQ(Edit("edQuantity")->text(), "3");
}

// Clicks are sent while the suggestion popup is open. The popup must close without swallowing the
// click, and the clicked widget must receive it.
TEST_F(TicketPageTest, AClickWhileTheNameSuggestionsAreOpenReachesWhatWasClicked) {
  // The window is active, as the one the user works in (the suggestions take
  // their text only into the field that has the focus).
  const auto activate = [&] {
    page->activateWindow();
    // Returns whether the page became the active window within five seconds. The test calls it
    // again after each popup closes.
    return QTest::qWaitForWindowActive(page.get(), 5000);
  };
  page->show();
  ASSERT_TRUE(activate());
  // The clicks go to the top-level QWindow at window coordinates. Qt then routes them as real
  // input, past any popup that is open.
  QWindow* window = page->window()->windowHandle();
  QWidget* popup = Edit("edItemName")->completer()->popup();
  // A click as the window system delivers it: to the window, at a point of it.
  const auto click = [&](QWidget* target) {
    // The target is scrolled into view first. Otherwise its mapped centre could lie outside the
    // scroll area's viewport, and the click would land on something else.
    page->vsbTicket()->ensureWidgetVisible(target);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      target->mapTo(page->window(), target->rect().center()));
  };
  // Ctrl+A selects whatever the focused widget holds so the typed text replaces it. It types into
  // the focus widget, not into a named field, so it also shows where the focus went.
  const auto type_into_focus = [](const char* text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, text);
  };
  // One existing position makes the row added later the second one, index 1.
  AddItem(0, "Pepsi 1 л", "450", "1");
  // "Хлеб" matches one listed name, so the popup opens.
  Retype("edItemName", "Хлеб");
  ASSERT_TRUE(popup->isVisible());
  click(Edit("edPrice"));
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Edit("edPrice"));
  type_into_focus("150");
  // The name keeps what was typed. The click on the price field took no suggestion into it.
  EXPECT_EQ(Edit("edItemName")->text(), "Хлеб");
  EXPECT_EQ(Edit("edPrice")->text(), "150");

  // The first click on the add button adds the position.
  ASSERT_TRUE(activate());  // the offscreen platform leaves no window active when a popup closes
  // The button in view before the suggestions open, as the user sees it beside them.
  page->vsbTicket()->ensureWidgetVisible(Find<QPushButton>("btnAddItem"));
  // The price 150 and the quantity 1 stay from before, because adding does not clear the fields.
  // That is why the row below reads "1 x 150".
  Retype("edItemName", "Хлеб");
  ASSERT_TRUE(popup->isVisible());
  // A single click must both close the popup and press the button. If the popup consumed it, the
  // count would stay at 1.
  click(Find<QPushButton>("btnAddItem"));
  EXPECT_FALSE(popup->isVisible());
  ASSERT_EQ(page->lbItems()->count(), 2);
  QWidget* row = page->lbItems()->itemWidget(page->lbItems()->item(1));
  // The row holds the name as typed, "Хлеб", not the longer suggestion that matched it.
  EXPECT_EQ(row->findChild<QLabel*>("ItemRowText")->text(), "Хлеб");
  EXPECT_EQ(row->findChild<QLabel*>("ItemRowDetail")->text(), "1 x 150");

  // Choosing a suggestion with the mouse still fills the name.
  ASSERT_TRUE(activate());
  // The lower-case fragment matches exactly one name, so the popup has a single row at index 0.
  Retype("edItemName", "петро");
  ASSERT_TRUE(popup->isVisible());
  auto* view = qobject_cast<QAbstractItemView*>(popup);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->model()->rowCount(), 1);
  const QRect item = view->visualRect(view->model()->index(0, 0));
  // visualRect is in viewport coordinates. It is mapped into the popup because the popup's own
  // window receives the mouse events.
  const QPoint at = view->viewport()->mapTo(popup, item.center());
  QTest::mouseMove(popup->windowHandle(), at);  // the pointer comes to it first
  QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_FALSE(popup->isVisible());
  // Choosing with the mouse fills in the whole suggested name.
  EXPECT_EQ(Edit("edItemName")->text(), "Молоко Петропавловское, л");
}

// Positions are checked three ways: the rows shown, the draft behind them, and the totals. Item
// type 0 is a good, 1 a discount and 2 a markup, as the assertions on the draft show.
TEST_F(TicketPageTest, PositionsAreAddedToTheDraftAndShownAsRows) {
  // The section code typed once goes into every position added after it.
  Type("edSectionCode", "7");
  AddItem(0, "Молоко Петропавловское, л", "450.5", "2");
  AddItem(1, "Скидка", "25", "2");
  AddItem(2, "Упаковка", "10", "1");
  AddItem(0, "Молоко Петропавловское, л", "450.5", "2");  // the fields are kept for a repeat
  ASSERT_EQ(page->lbItems()->count(), 4);

  QWidget* first = page->lbItems()->itemWidget(page->lbItems()->item(0));
  EXPECT_EQ(first->findChild<QLabel*>("ItemRowText")->text(), "Молоко Петропавловское, л");
  EXPECT_EQ(first->findChild<QLabel*>("ItemRowDetail")->text(), "2 x 450.5");
  // The delete button of a row is a 32 by 32 button marked "X". Its accessible name lets a screen
  // reader announce it.
  auto* remove = qobject_cast<QPushButton*>(page->DeleteButtonOf(0));
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->text(), "X");
  EXPECT_EQ(remove->size(), QSize(32, 32));
  EXPECT_EQ(remove->accessibleName(), "Удалить позицию");
  QWidget* discount = page->lbItems()->itemWidget(page->lbItems()->item(1));
  // A discount row shows only its amount, 25 × 2 = 50, instead of the "quantity x price" detail of
  // a good.
  EXPECT_EQ(discount->findChild<QLabel*>("ItemRowDetail")->text(), "50");

  const std::vector<TDraftPosition>& positions = page->Draft().Positions();
  ASSERT_EQ(positions.size(), 4u);
  // The draft's positions run in the same order as the rows. Each row's UserRole data holds its
  // position's id, which is how a row is tied to the draft.
  for (int i = 0; i < 4; ++i)  // each row knows its position
    EXPECT_EQ(page->lbItems()->item(i)->data(Qt::UserRole).toULongLong(), positions[size_t(i)].id);
  const TSimpleItem& goods = positions[0].item;
  EXPECT_EQ(goods.commodity.section_code, "7");
  // 450.5 × 2 = 901. The amount is kept as a whole number here.
  EXPECT_EQ(goods.commodity.sum, 901);
  EXPECT_EQ(positions[1].item.discount.sum, 50);
  EXPECT_EQ(positions[2].item.markup.sum, 10);
  // The total adds only the goods: 901 + 901 = 1802. The sum to pay then applies the discount and
  // the markup: 1802 − 50 + 10 = 1762.
  EXPECT_EQ(Text("lblTotalSum"), "1802.00");
  EXPECT_EQ(Text("lblSumToPay"), "1762.00");
}

// Each refusal shows one message naming the first field at fault. It leaves the list, the draft
// and the totals as they were.
TEST_F(TicketPageTest, APositionThatCannotBeAddedIsRefusedWithItsFieldNamed) {
  AddItem(0, "Батон, шт", "180", "1");
  AddItem(0, "Хлеб формовой, шт", "", "1");
  EXPECT_EQ(page->lbItems()->count(), 1);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Позиция не добавлена.\r\nВ поле \"Цена\" должно быть число.");
  // With an empty price the sum field is empty too. That is why the discount's refusal names
  // "Сумма" rather than "Цена".
  AddItem(1, "Скидка", "", "1");  // a discount takes its amount from "Сумма:"
  EXPECT_EQ(host.messages.back(), "Позиция не добавлена.\r\nВ поле \"Сумма\" должно быть число.");
  AddItem(0, "", "180", "1");
  EXPECT_EQ(host.messages.back(),
            "Позиция не добавлена.\r\nЗаполните поле \"Наименование позиции\".");
  // A quantity of zero is refused with its own text, distinct from a quantity that is not a
  // number.
  AddItem(0, "Хлеб формовой, шт", "180", "0");
  EXPECT_EQ(host.messages.back(),
            "Позиция не добавлена.\r\nВ поле \"Кол-во\" должно быть число больше нуля.");
  // Four refusals give four messages, and the only position kept is the first good. The sum to pay
  // is still its 180.
  EXPECT_EQ(host.messages.size(), 4u);
  EXPECT_EQ(page->lbItems()->count(), 1);
  EXPECT_EQ(page->Draft().Positions().size(), 1u);
  EXPECT_EQ(Text("lblSumToPay"), "180.00");
}

TEST_F(TicketPageTest, DeletingAPositionAsksFirstAndRemovesTheRowClicked) {
  AddItem(0, "Pepsi 1 л", "450", "1");
  AddItem(0, "Батон, шт", "180", "1");
  // This calls the handler directly with the row's own button. The click further down shows that
  // the button reaches the same handler.
  auto remove = [&](int row) { page->DeleteItemButtonClick(page->DeleteButtonOf(row)); };
  // The fixture's confirmation records each question and answers with answer_yes. With false,
  // nothing may be removed.
  answer_yes = false;
  remove(1);
  ASSERT_EQ(questions.size(), 1u);
  // The question names the clicked row's position, row 1 "Батон, шт", after two CRLF line breaks.
  EXPECT_EQ(questions[0], "Удалить позицию?\r\n\r\nБатон, шт");
  EXPECT_EQ(page->lbItems()->count(), 2);

  answer_yes = true;
  QTest::mouseClick(page->DeleteButtonOf(0), Qt::LeftButton);
  ASSERT_EQ(page->lbItems()->count(), 1);
  ASSERT_EQ(page->Draft().Positions().size(), 1u);
  EXPECT_EQ(page->Draft().Positions()[0].item.commodity.name, "Батон, шт");
  // The remaining position is the one not clicked, and the sum to pay is recomputed from it alone.
  EXPECT_EQ(Text("lblSumToPay"), "180.00");
}

// Only some actions recompute the sum to pay: typing an amount and clicking certain captions.
// Changing a combo's index takes effect only at the next recomputation.
TEST_F(TicketPageTest, TotalsAreRecomputedByTheirTriggersOnly) {
  AddItem(0, "Pepsi 1 л", "1000", "1");
  // 1000 − 100 = 900.
  Type("edDiscount", "100");  // "Скидка на весь чек:" is the default
  EXPECT_EQ(Text("lblSumToPay"), "900.00");
  Find<QComboBox>("cbDiscount")->setCurrentIndex(0);  // counts from the next recomputation
  EXPECT_EQ(Text("lblSumToPay"), "900.00");
  QTest::mouseClick(Find<QLabel>("lblSumToPayCaption"), Qt::LeftButton);
  // Clicking the sum-to-pay caption recomputes. With the discount combo at index 0 the 100 no
  // longer comes off, giving 1000.00.
  EXPECT_EQ(Text("lblSumToPay"), "1000.00");
  Find<QComboBox>("cbMarkup")->setCurrentIndex(1);
  // The leading comma turns into "0.5", and typing recomputes with the markup at index 1: 1000 +
  // 0.5 = 1000.50.
  Type("edMarkup", ",5");
  EXPECT_EQ(Edit("edMarkup")->text(), "0.5");
  EXPECT_EQ(Text("lblSumToPay"), "1000.50");
  // Each of these captions recomputes when clicked. Switching the markup combo between indexes 0
  // and 1 before each click shows the markup dropped and added again.
  for (const char* caption : {"lblTotalSumCaption", "lbl_physical_label", "lbl_product_id",
                              "lbl_barcode", "lbl_measure_unit_code"}) {
    Find<QComboBox>("cbMarkup")->setCurrentIndex(0);
    QTest::mouseClick(Find<QLabel>(caption), Qt::LeftButton);
    EXPECT_EQ(Text("lblSumToPay"), "1000.00") << caption;
    Find<QComboBox>("cbMarkup")->setCurrentIndex(1);
    QTest::mouseClick(Find<QLabel>(caption), Qt::LeftButton);
    EXPECT_EQ(Text("lblSumToPay"), "1000.50") << caption;
  }
}

TEST_F(TicketPageTest, ThePageFitsThePhoneShapedWindowWithoutScrollingSideways) {
  struct Case {
    const char* name;
    const char* price;
    const char* quantity;
    const char* cash;
  };
  // The first case has a long name and large quantity. The others have prices, quantities or cash
  // amounts of 14 characters and more, up to 30 digits. Each could widen the layout.
  const Case cases[] = {
      {"Молоко Петропавловское, л", "450.5", "1000", ""},  // a long row
      {"Хлеб", "99999999999", "999", "123456789012345"},   // 14 characters and more
      {"Хлеб", "1", "99999999999999", "99999999999999.99"},
      {"Хлеб", "123456789012345678901234567890", "1", ""},
  };
  // 330 by 600 is the narrow window the layout must fit, with no horizontal scrolling.
  page->resize(330, 600);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 5000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    // The clear between cases leaves exactly one row, which is the one measured.
    Click("btnClearTicket");
    AddItem(0, QString::fromUtf8(c.name), c.price, c.quantity);
    Type("edCash", c.cash);
    ASSERT_EQ(page->lbItems()->count(), 1);
    // Pending events are processed so the layout has settled before widths are read.
    QApplication::processEvents();
    QWidget* content = page->vsbTicket()->widget();
    const int width = page->vsbTicket()->viewport()->width();
    // The content's minimum width fits the viewport and the content is exactly as wide as it. So
    // nothing needs a horizontal scroll.
    EXPECT_LE(content->minimumSizeHint().width(), width);
    EXPECT_EQ(content->width(), width);
    // Every visible descendant must end within the content's width. A widget wider than its layout
    // would show up here, even if the content itself fits.
    for (QWidget* child : content->findChildren<QWidget*>()) {
      if (!child->isVisible()) continue;
      const QRect where(child->mapTo(content, QPoint(0, 0)), child->size());
      EXPECT_LE(where.right(), content->width()) << child->objectName().toStdString();
    }
    // The row keeps its delete button in view, over its right end.
    QWidget* list = page->lbItems()->viewport();
    QAbstractButton* remove = page->DeleteButtonOf(0);
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isVisible());
    const QRect button(remove->mapTo(content, QPoint(0, 0)), remove->size());
    // The row is taken as the list viewport's first 32 pixels, the height of the 32 by 32 delete
    // button. The button's top-right corner must match the row's.
    const QRect row(list->mapTo(content, QPoint(0, 0)), QSize(list->width(), 32));
    EXPECT_EQ(button.right(), row.right());
    EXPECT_EQ(button.top(), row.top());
  }
}

// ScrollForKeyboard moves the page so the block holding a field sits at the top of the view, as
// far as the scroll bar's maximum allows.
TEST_F(TicketPageTest, TheOnScreenKeyboardScrollsToTheBlockOfTheFocusedField) {
  page->resize(330, 300);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 5000));
  QScrollBar* bar = page->vsbTicket()->verticalScrollBar();
  QWidget* content = page->vsbTicket()->widget();
  // The layout must first make the content more than 600 pixels taller than the 300-pixel view, so
  // there is room to scroll.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 600; }, 5000));

  page->ScrollForKeyboard(Edit("edPrice"));
  // The price field belongs to the item entry group, so the scroll targets that group's top. It is
  // capped by the bar's maximum.
  const int entry = Find<QGroupBox>("gbAddItem")->mapTo(content, QPoint(0, 0)).y();
  EXPECT_GT(entry, 0);
  EXPECT_EQ(bar->value(), std::min(entry, bar->maximum()));

  // The cash field belongs to the totals block, which starts at the total-sum caption, below the
  // entry group.
  page->ScrollForKeyboard(Edit("edCash"));
  const int totals = Find<QLabel>("lblTotalSumCaption")->mapTo(content, QPoint(0, 0)).y();
  EXPECT_GT(totals, entry);
  EXPECT_EQ(bar->value(), std::min(totals, bar->maximum()));

  // A field outside both blocks leaves the position alone. So does a field with a matching object
  // name that is not inside the page, so matching is not by name alone.
  bar->setValue(10);
  page->ScrollForKeyboard(Edit("edMobile"));  // other fields move nothing
  EXPECT_EQ(bar->value(), 10);
  QLineEdit elsewhere;
  elsewhere.setObjectName("edPrice");  // a field of another window
  page->ScrollForKeyboard(&elsewhere);
  EXPECT_EQ(bar->value(), 10);
}

TEST_F(TicketPageTest, TheWheelOverAComboScrollsThePageAndKeepsTheChoice) {
  page->resize(330, 300);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), 5000));
  QScrollBar* bar = page->vsbTicket()->verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 600; }, 5000));
  auto* type = Find<QComboBox>("cbItemType");
  // The item entry is scrolled into view so the type combo is on screen and has room to scroll
  // further down.
  page->ScrollForKeyboard(Edit("edPrice"));  // the item entry in view
  const int before = bar->value();
  const auto wheel_down = [&] {
    const QPoint at = type->rect().center();
    // An angle delta of −120 is one wheel notch down. It is sent straight to the combo.
    QWheelEvent wheel(at, type->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(type, &wheel);
  };
  // Without focus the combo passes the wheel on. The page scrolls and the choice stays at index 0.
  wheel_down();
  EXPECT_EQ(type->currentIndex(), 0);
  EXPECT_GT(bar->value(), before);
  // Once the combo has focus, the same notch changes its choice to index 1.
  type->setFocus();  // chosen on purpose: the wheel changes it
  ASSERT_TRUE(QTest::qWaitFor([&] { return type->hasFocus(); }, 5000));
  wheel_down();
  EXPECT_EQ(type->currentIndex(), 1);
}

}  // namespace
}  // namespace fiscora::ticket_test
