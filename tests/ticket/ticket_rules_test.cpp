/*
 * Tests the ticket rules: how typed numbers are corrected and rounded, how form entries become
 * draft positions, how totals and the request body come from those positions plus the form's
 * choices, how request and response dumps reach disk, and how service answers are read back. A
 * draft is filled with Add, then Totals is computed from the whole-ticket markup and discount, and
 * Request takes the form together with those totals, so the tests call them in that order. The
 * Dumps tests share a fixture that creates a fresh folder before each test and removes it
 * afterwards. Expected JSON is compared byte for byte, so key order, number form and escapes all
 * count.
 */
#include "ticket/ticket_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "lang/lang_pack.h"
#include "lang/stored_pack.h"
#include "lang/translate.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "support/file_size_limit.h"
#include "support/scoped_time_zone.h"
#include "support/test_folder.h"
#include "ticket/ticket_draft.h"

namespace fiscora {
namespace {

using proto::common::TPaymentTypeEnum;
using proto::ticket::TItemTypeEnum;

// Reads the whole file in binary mode so CR LF pairs arrive unchanged; a file that cannot be
// opened gives an empty string, which the fixture test rules out with an explicit check.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Item-entry fields map to the item group and cash and card map to the totals block; any other
// name, including the mobile payment field and the empty name, maps to the empty string.
TEST(KeyboardScroll, OnlyItemEntryAndPaymentFieldsMoveThePage) {
  for (const char* name : {"edItemName", "edPrice", "edQuantity", "edSum", "edExciseStamp"})
    EXPECT_EQ(KeyboardScrollTargetFor(name), kItemEntryGroupName) << name;
  for (const char* name : {"edCash", "edCard"})
    EXPECT_EQ(KeyboardScrollTargetFor(name), kTotalsBlockName) << name;
  for (const char* name : {"edMobile", "edTicketPin", "edFiscoraHost", ""})
    EXPECT_EQ(KeyboardScrollTargetFor(name), "") << name;
}

// Commas count as points and at most one point stays, so "1.2.3" and "1,2,3" both become "1.23". A
// leading point gains a 0 (".5" becomes "0.5") unless a later point follows the digits, as in
// ".1.25" becoming "1.25". The empty text stays empty.
TEST(TypedNumbers, CorrectFloatValueKeepsOnePointAndTheValueTyped) {
  const std::pair<const char*, const char*> cases[] = {
      {"12,5", "12.5"},  {"1.2.3", "1.23"}, {"12.5.", "12.5"},  {"1,2,3", "1.23"},
      {".5", "0.5"},     {",5", "0.5"},     {"..5", "0.5"},     {".", "0."},
      {".1.25", "1.25"}, {",1,25", "1.25"}, {"..1.25", "1.25"}, {"", ""},
      {"100", "100"},    {"0.25", "0.25"},
  };
  for (auto [typed, shown] : cases) EXPECT_EQ(CorrectFloatValue(typed), shown) << typed;

  // A point typed into a number: the cursor stood just after it.
  struct Typed {
    const char* text;
    // Position just after the character that was typed; 0 stands for text that arrived without a
    // typed point, such as a paste.
    size_t cursor;
    const char* shown;
    // Where the cursor must land in the corrected text, so the caret stays next to the same digit.
    size_t cursor_after;
  };
  // The point that was just typed is the one dropped when it would be a second point, and the
  // cursor moves one place left: "1.2.5" with cursor 2 loses the point at index 1, giving "12.5"
  // with cursor 1. A 0 added in front moves the cursor one place right: ".5" with cursor 1 gives
  // "0.5" with cursor 2.
  const Typed typed_cases[] = {
      {".1.25", 1, "1.25", 0},  // at the start of 1.25
      {"1..25", 2, "1.25", 1},  // before its point
      {"1..25", 3, "1.25", 2},  // after its point
      {"1.2.5", 2, "12.5", 1},  // into 12.5, before its point
      {"12.5.", 5, "12.5", 4},  // at its end
      {"1,2.5", 2, "12.5", 1},  // a comma
      {".", 1, "0.", 2},        // the first point of an empty field
      {".5", 1, "0.5", 2},      // before 5
      {"2.5", 1, "2.5", 1},     // a digit typed: nothing to correct
      {"1.2.3", 0, "1.23", 0},  // pasted: the second point goes
  };
  for (const Typed& c : typed_cases) {
    const TCorrectedNumber corrected = CorrectFloatValue(c.text, c.cursor);
    EXPECT_EQ(corrected.text, c.shown) << c.text << " at " << c.cursor;
    EXPECT_EQ(corrected.cursor, c.cursor_after) << c.text << " at " << c.cursor;
  }
}

// Item figures show up to two decimals and drop trailing zeros, while totals always show two. Both
// round halves away from zero even when the double sits just below the half: 1.005 is stored
// slightly under 1.005 yet still gives "1.01". A tiny negative such as -0.004 gives "0", not "-0",
// and 1e15 is written out in full with no exponent.
TEST(TypedNumbers, FiguresAndTotalsRoundHalfAwayFromZero) {
  struct Case {
    double value;
    const char* figure;  // "0.##"
    const char* total;   // "0.00"
  };
  const Case cases[] = {
      {3.333 * 3, "10", "10.00"},
      {0.125, "0.13", "0.13"},
      {1.005, "1.01", "1.01"},
      {2.675, "2.68", "2.68"},
      {0.1 + 0.2, "0.3", "0.30"},
      {2.5, "2.5", "2.50"},
      {100, "100", "100.00"},
      {0, "0", "0.00"},
      {-0.004, "0", "0.00"},
      {-1.005, "-1.01", "-1.01"},
      {99.995, "100", "100.00"},
      {0.0049, "0", "0.00"},
      {1e-20, "0", "0.00"},
      {1234567.891, "1234567.89", "1234567.89"},
      {1e15, "1000000000000000", "1000000000000000.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatItemFigure(c.value), c.figure) << c.value;
    EXPECT_EQ(FormatTotal(c.value), c.total) << c.value;
  }
}

// Price times quantity, formatted like an item figure: "3.333" × "3" = 9.999, shown as "10". An
// empty price or quantity gives an empty sum rather than "0".
TEST(TypedNumbers, TheSumFollowsPriceTimesQuantityOrEmpties) {
  EXPECT_EQ(ItemSumText("3.333", "3"), "10");
  EXPECT_EQ(ItemSumText("0.125", "1"), "0.13");
  EXPECT_EQ(ItemSumText("12.5", "2"), "25");
  EXPECT_EQ(ItemSumText("", "1"), "");
  EXPECT_EQ(ItemSumText("5", ""), "");
}

// Every field is typed text, as the form holds it; the kind is stored as the int value of
// TItemKind.
TItemEntry Goods(const char* name, const char* price, const char* quantity, const char* sum) {
  TItemEntry e;
  e.item_type = int(TItemKind::Goods);
  e.name = name;
  e.price = price;
  e.quantity = quantity;
  e.sum = sum;
  return e;
}

// The kind alone decides whether the entry becomes a discount or a markup position; the quantity
// keeps its default value.
TItemEntry Modifier(TItemKind kind, const char* name, const char* sum) {
  TItemEntry e;
  e.item_type = int(kind);
  e.name = name;
  e.sum = sum;
  e.price = "1";  // neither price nor quantity belongs to a discount or markup
  return e;
}

TEST(Positions, AGoodsPositionKeepsEveryFieldAndShowsQuantityTimesPrice) {
  TItemEntry e = Goods("Молоко Петропавловское, л", "450.5", "1.5", "675.75");
  e.section_code = "2";
  e.excise_stamp = "0104600439931256";
  e.physical_label = "PL";
  e.product_id = "PID";
  e.barcode = "4600439931256";
  e.measure_unit_code = "112";
  TTicketDraft draft;
  // TAdded holds either the new position or, when the entry is refused, the message explaining
  // why.
  const TTicketDraft::TAdded added = draft.Add(e);
  ASSERT_TRUE(added.position.has_value()) << added.message;
  ASSERT_EQ(draft.Positions().size(), 1u);
  const TSimpleItem& item = draft.Positions()[0].item;
  const TPositionRow row = RowOfItem(item);
  EXPECT_EQ(row.text, "Молоко Петропавловское, л");
  EXPECT_EQ(row.detail, "1.5 x 450.5");
  EXPECT_EQ(json::ToText(item),
            R"({"type":1,"commodity":{"name":"\u041c\u043e\u043b\u043e\u043a\u043e )"
            R"(\u041f\u0435\u0442\u0440\u043e\u043f\u0430\u0432\u043b\u043e\u0432\u0441)"
            R"(\u043a\u043e\u0435, \u043b","section_code":"2","quantity":1.5,"price":450.5,)"
            R"("sum":675.75,"taxes":[],"excise_stamp":"0104600439931256","physical_label":"PL",)"
            R"("product_id":"PID","barcode":"4600439931256","measure_unit_code":"112",)"
            R"("auxiliary":[]},"markup":{"name":"","sum":0,"taxes":[],"auxiliary":[]},)"
            R"("discount":{"name":"","sum":0,"taxes":[],"auxiliary":[]}})");
}

// ItemOfEntry converts an entry without a draft. For a discount or markup the row detail is just
// the sum, the commodity price stays 0 even though the entry carried "1", and the other modifier
// stays zeroed.
TEST(Positions, ADiscountOrMarkupKeepsOnlyItsNameAndSum) {
  const TEntryItem discount = ItemOfEntry(Modifier(TItemKind::Discount, "Скидка", "50.5"));
  ASSERT_TRUE(discount.item.has_value());
  EXPECT_EQ(RowOfItem(*discount.item).detail, "50.5");
  const TSimpleItem& d = *discount.item;
  EXPECT_EQ(d.type, TItemTypeEnum::ITEM_TYPE_DISCOUNT);
  EXPECT_EQ(d.discount.name, "Скидка");
  EXPECT_EQ(d.discount.sum, 50.5);
  EXPECT_EQ(d.commodity.price, 0);
  EXPECT_EQ(d.markup.sum, 0);

  const TEntryItem markup = ItemOfEntry(Modifier(TItemKind::Markup, "Доставка", "200"));
  ASSERT_TRUE(markup.item.has_value());
  EXPECT_EQ(RowOfItem(*markup.item).text, "Доставка");
  EXPECT_EQ(RowOfItem(*markup.item).detail, "200");
  const TSimpleItem& m = *markup.item;
  EXPECT_EQ(m.type, TItemTypeEnum::ITEM_TYPE_MARKUP);
  EXPECT_EQ(m.markup.sum, 200);
  EXPECT_EQ(m.discount.sum, 0);
}

// The order of the checks shows in the cases: an empty price with an empty sum reports the price,
// and an empty quantity with an empty sum reports the quantity, so name, price and quantity are
// checked before the sum. A name of blanks counts as empty, and a quantity that parses to zero
// ("0.000") gets its own message. The draft stays empty after every refusal.
TEST(Positions, AnEntryThatCannotBeAPositionAddsNothingAndNamesItsField) {
  struct Case {
    TItemEntry entry;
    const char* message;  // after "Позиция не добавлена.\r\n"
  };
  const Case cases[] = {
      {Goods("", "180", "1", "180"), "Заполните поле \"Наименование позиции\"."},
      {Goods("  ", "180", "1", "180"), "Заполните поле \"Наименование позиции\"."},
      {Goods("Батон, шт", "", "1", ""), "В поле \"Цена\" должно быть число."},
      {Goods("Батон, шт", "180", "", ""), "В поле \"Кол-во\" должно быть число."},
      {Goods("Батон, шт", "180", "0", "0"), "В поле \"Кол-во\" должно быть число больше нуля."},
      {Goods("Батон, шт", "180", "0.000", "0"), "В поле \"Кол-во\" должно быть число больше нуля."},
      {Goods("Батон, шт", "180", "2", ""), "В поле \"Сумма\" должно быть число."},
      {Modifier(TItemKind::Discount, "Скидка", ""), "В поле \"Сумма\" должно быть число."},
      {Modifier(TItemKind::Markup, "Наценка", "."), "В поле \"Сумма\" должно быть число."},
  };
  for (const Case& c : cases) {
    TTicketDraft draft;
    const TTicketDraft::TAdded added = draft.Add(c.entry);
    EXPECT_FALSE(added.position.has_value()) << c.message;
    EXPECT_EQ(added.message, std::string("Позиция не добавлена.\r\n") + c.message);
    EXPECT_TRUE(draft.Positions().empty());
  }
}

// After ApplyLanguage("KZ") the refusal texts come out in Kazakh. The messages are captured first
// and the language pairs removed before any comparison, so the Kazakh texts do not reach later
// tests that expect Russian.
TEST(Positions, ARefusalFollowsTheLanguage) {
  TLangHolder lang{BuiltInLangPack()};
  ASSERT_EQ(lang.ApplyLanguage("KZ"), TLangHolder::TApplied::Changed);
  const std::string no_name = ItemOfEntry(Goods("", "180", "1", "180")).message;
  const std::string no_quantity = ItemOfEntry(Goods("Нан", "180", "0", "0")).message;
  const std::string no_price = ItemOfEntry(Goods("Нан", "", "1", "")).message;
  RemoveLanguagePairs();
  EXPECT_EQ(no_name, "Позиция қосылмады.\r\n\"Позицияның атауы\" өрісін толтырыңыз.");
  EXPECT_EQ(no_quantity, "Позиция қосылмады.\r\n\"Саны\" өрісінде нөлден үлкен сан болуы керек.");
  EXPECT_EQ(no_price, "Позиция қосылмады.\r\n\"Бағасы\" өрісінде сан болуы керек.");
}

TEST(Positions, WhatIsTypedIsWhatTheRequestSends) {
  // Texts a reader of JSON would take for dates and times.
  for (const char* typed : {"12:30:00", "2026-12-31T23:00:00Z", "2024-08-01", "12:30:00.5+05:00",
                            "2024-08-01T12:00:00", "Касса \"№1\" \\ 50%"}) {
    // Each text is put into every string field of the commodity, and into the names of a discount
    // and a markup, so that no field is given special handling.
    TItemEntry goods = Goods(typed, "450", "1", "450");
    goods.section_code = typed;
    goods.excise_stamp = typed;
    goods.physical_label = typed;
    goods.product_id = typed;
    goods.barcode = typed;
    goods.measure_unit_code = typed;
    TTicketDraft draft;
    ASSERT_TRUE(draft.Add(goods).position.has_value()) << typed;
    ASSERT_TRUE(draft.Add(Modifier(TItemKind::Discount, typed, "10")).position.has_value());
    ASSERT_TRUE(draft.Add(Modifier(TItemKind::Markup, typed, "5")).position.has_value());
    EXPECT_EQ(RowOfItem(draft.Positions()[0].item).text, typed);

    TTicketForm form;
    // Empty whole-ticket modifiers ({}) leave the totals to the positions alone.
    const TSimpleTicketRequest request = draft.Request(form, draft.Totals({}, {}));
    ASSERT_EQ(request.items.size(), 3u);
    const TSimpleCommodity& c = request.items[0].commodity;
    for (const std::string* field : {&c.name, &c.section_code, &c.excise_stamp, &c.physical_label,
                                     &c.product_id, &c.barcode, &c.measure_unit_code})
      EXPECT_EQ(*field, typed);
    EXPECT_EQ(request.items[1].discount.name, typed);
    EXPECT_EQ(request.items[2].markup.name, typed);
    // On the wire, escaped as every string is, and nothing else.
    const std::string text = json::ToText(request);
    std::string quoted;
    // AppendQuoted gives the plain JSON string form, so a match proves the request holds the typed
    // text and not a reformatted date or time.
    json::AppendQuoted(quoted, typed);
    EXPECT_NE(text.find(R"({"type":1,"commodity":{"name":)" + quoted + ","), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("discount":{"name":)" + quoted + ","), std::string::npos) << text;
  }
}

// Ids are distinct and never reused. Remove answers false for an id that is already gone, Find
// returns null for it, and the request keeps the remaining positions in the order they were added,
// totalling 900 + 400 = 1300.
TEST(Positions, AreRemovedByTheirIdAndKeepTheirOrder) {
  TTicketDraft draft;
  const uint64_t pepsi = draft.Add(Goods("Pepsi 1 л", "450", "2", "900")).position->id;
  const uint64_t bread = draft.Add(Goods("Батон, шт", "180", "1", "180")).position->id;
  const uint64_t milk =
      draft.Add(Goods("Молоко Петропавловское, л", "400", "1", "400")).position->id;
  EXPECT_NE(pepsi, bread);
  EXPECT_NE(bread, milk);
  EXPECT_TRUE(draft.Remove(bread));
  EXPECT_FALSE(draft.Remove(bread));  // gone already
  EXPECT_EQ(draft.Find(bread), nullptr);
  ASSERT_NE(draft.Find(milk), nullptr);
  EXPECT_EQ(draft.Find(milk)->item.commodity.name, "Молоко Петропавловское, л");
  const TSimpleTicketRequest r = draft.Request({}, draft.Totals({}, {}));
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].commodity.name, "Pepsi 1 л");
  EXPECT_EQ(r.items[1].commodity.name, "Молоко Петропавловское, л");
  EXPECT_EQ(r.amounts.total, 1300);
  // A position added after a removal never takes an id seen before.
  const uint64_t more = draft.Add(Goods("Батон, шт", "180", "1", "180")).position->id;
  // Even after a removal, the next id differs from all three seen so far.
  for (uint64_t id : {pepsi, bread, milk}) EXPECT_NE(more, id);
  // Clear empties the positions, so every total falls back to 0.
  draft.Clear();
  EXPECT_TRUE(draft.Positions().empty());
  EXPECT_EQ(draft.Totals({}, {}).sum_to_pay, 0);
}

// value() throws when the entry was refused, so a mistaken test entry fails loudly instead of
// passing an empty item on.
TSimpleItem Item(const TItemEntry& e) {
  return ItemOfEntry(e).item.value();
}

TEST(Totals, AreRecomputedFromThePositionsAndNeverGoBelowZero) {
  const TSimpleItem goods = Item(Goods("Pepsi 1 л", "450", "2", "900"));
  const TSimpleItem more_goods = Item(Goods("Батон, шт", "180.25", "1", "180.25"));
  const TSimpleItem discount = Item(Modifier(TItemKind::Discount, "Скидка", "100"));
  const TSimpleItem markup = Item(Modifier(TItemKind::Markup, "Наценка", "30.5"));
  // A default item with no type, which is added but counts toward none of the totals.
  const TSimpleItem no_type;                  // a position of no type
  const TWholeTicketModifier none{0, "500"};  // chosen "none": its text does not count

  struct Case {
    const char* label;
    std::vector<TSimpleItem> items;
    TWholeTicketModifier markup;
    TWholeTicketModifier discount;
    TTicketTotals expected;
  };
  const Case cases[] = {
      {"empty ticket", {}, none, none, {0, 0, 0, 0}},
      {"goods", {goods, more_goods}, none, none, {1080.25, 0, 0, 1080.25}},
      {"goods, discount and markup positions",
       {goods, discount, markup, more_goods},
       none,
       none,
       {1080.25, 100, 30.5, 1010.75}},
      {"whole-ticket discount and markup", {goods}, {1, "50"}, {1, "100.5"}, {900, 0, 0, 849.5}},
      {"chosen but empty or not a number", {goods}, {1, ""}, {1, "."}, {900, 0, 0, 900}},
      {"only discount and markup positions", {discount, markup}, none, none, {0, 100, 30.5, 0}},
      {"only markup positions", {markup}, none, none, {0, 0, 30.5, 30.5}},
      {"discount larger than the ticket", {goods}, none, {1, "1000"}, {900, 0, 0, 0}},
      {"a position of no type adds nothing", {goods, no_type}, none, none, {900, 0, 0, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TTicketDraft draft;
    // This Add overload takes a finished item and skips the entry checks; its result is not needed
    // here.
    for (const TSimpleItem& item : c.items) draft.Add(item);
    const TTicketTotals t = draft.Totals(c.markup, c.discount);
    EXPECT_DOUBLE_EQ(t.goods_total, c.expected.goods_total);
    EXPECT_DOUBLE_EQ(t.discount_positions, c.expected.discount_positions);
    EXPECT_DOUBLE_EQ(t.markup_positions, c.expected.markup_positions);
    EXPECT_DOUBLE_EQ(t.sum_to_pay, c.expected.sum_to_pay);
  }
}

// The goods total is floored first, so -300 goods with a markup of 50 pays 50 rather than 0.
TEST(Totals, NegativeGoodsAreRaisedToZeroBeforeDiscountsAndMarkups) {
  TSimpleItem returned;
  returned.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
  returned.commodity.sum = -300;
  TTicketDraft draft;
  draft.Add(returned);
  draft.Add(Item(Modifier(TItemKind::Markup, "Наценка", "50")));
  const TTicketTotals t = draft.Totals({}, {});
  EXPECT_EQ(t.goods_total, 0);
  EXPECT_EQ(t.sum_to_pay, 50);
}

// Choice 0 gives no tax, choice 1 gives 0 % and choice 2 gives 12 %, each as one tax of type 101
// counted inside the total. The tax sum is amount × 12 / 112, so 112 gives exactly 12.
TEST(Request, WholeTicketTaxIsIncludedInTheAmountToPay) {
  EXPECT_TRUE(WholeTicketTaxes(0, 112).empty());
  const auto zero = WholeTicketTaxes(1, 112);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(json::ToText(zero[0]),
            R"({"taxation_type":101,"percent":0,"sum":0,"is_in_total_sum":true})");
  const auto twelve = WholeTicketTaxes(2, 112);
  ASSERT_EQ(twelve.size(), 1u);
  EXPECT_EQ(json::ToText(twelve[0]),
            R"({"taxation_type":101,"percent":12,"sum":12,"is_in_total_sum":true})");
  // Not rounded: the share of 100 tenge.
  EXPECT_DOUBLE_EQ(WholeTicketTaxes(2, 100)[0].sum, 100.0 * 12 / 112);
}

// A payment is listed only when it is checked and its text parses to a number above zero, always
// in the order cash, card, mobile; "." is not a number and is skipped.
TEST(Request, PaymentsComeInCashCardMobileOrderWhenCheckedAndAboveZero) {
  struct Case {
    TPaymentEntry cash, card, mobile;
    std::vector<std::pair<TPaymentTypeEnum, double>> expected;
  };
  using enum TPaymentTypeEnum;
  const Case cases[] = {
      {{}, {}, {}, {}},
      {{true, "1000"}, {}, {}, {{PAYMENT_CASH, 1000}}},
      {{true, "500"}, {true, "480.5"}, {}, {{PAYMENT_CASH, 500}, {PAYMENT_CARD, 480.5}}},
      {{true, "1"},
       {true, "2"},
       {true, "3"},
       {{PAYMENT_CASH, 1}, {PAYMENT_CARD, 2}, {PAYMENT_MOBILE, 3}}},
      {{false, "1000"}, {true, ""}, {true, "0"}, {}},  // unchecked, empty, zero
      {{true, "."}, {false, "5"}, {true, "7"}, {{PAYMENT_MOBILE, 7}}},
  };
  for (const Case& c : cases) {
    const auto payments = TicketPayments(c.cash, c.card, c.mobile);
    ASSERT_EQ(payments.size(), c.expected.size());
    for (size_t i = 0; i < payments.size(); ++i) {
      EXPECT_EQ(payments[i].type, c.expected[i].first);
      EXPECT_EQ(payments[i].sum, c.expected[i].second);
    }
  }
}

// A sale with goods, a discount and a markup position, the whole-ticket discount,
// the 12 % tax, cash and card, and the customer's number.
TTicketDraft SaleDraft() {
  TTicketDraft draft;
  // EXPECT_TRUE reports a refused entry but still lets the helper return whatever draft was built.
  for (const TItemEntry& e : {Goods("Pepsi 1 л", "450", "2", "900"),
                              Modifier(TItemKind::Discount, "Скидка постоянного покупателя", "50"),
                              Modifier(TItemKind::Markup, "Упаковка", "20")})
    EXPECT_TRUE(draft.Add(e).position.has_value());
  return draft;
}

// Markup choice 0 makes its "25" ignored, while the discount of 10 is chosen. Taxation 2 is the 12
// % tax. The card at "0" and the unchecked mobile add no payment, so only the 1000 in cash is
// sent.
TTicketForm SaleForm() {
  TTicketForm f;
  f.kkm_ofd_id = "100101";
  f.pin = "1111";
  f.operation = 2;
  f.markup = {0, "25"};
  f.discount = {1, "10"};
  f.taxation = 2;
  f.cash = {true, "1000"};
  f.card = {true, "0"};
  f.mobile = {false, "300"};
  f.client_id_checked = true;
  f.client_id = "870412300123";
  return f;
}

TEST(Request, TheComposedBodyMatchesTheFixture) {
  const TTicketForm form = SaleForm();
  const TTicketDraft draft = SaleDraft();
  const TTicketTotals totals = draft.Totals(form.markup, form.discount);
  // 900 goods - 50 discount + 20 markup - 10 whole-ticket discount = 860; the unchosen markup of
  // 25 does not count.
  EXPECT_EQ(totals.sum_to_pay, 860);
  const TSimpleTicketRequest request = draft.Request(form, totals);
  const std::string fixture =
      ReadFile(std::filesystem::path(FISCORA_TICKET_FIXTURES) / "sale_request.json");
  ASSERT_FALSE(fixture.empty());
  // The fixture is laid out for reading; key order, numbers and escapes count.
  EXPECT_EQ(json::ToText(request), json::write(json::parse(fixture)));
}

// A kkm_ofd_id that is not a number becomes 0, and operation 3 maps to a sale return. On an empty
// draft the chosen markup of 25 becomes the whole total, the unchosen discount becomes the zeroed
// modifier, taxation 1 gives one tax at 0 %, and the unchecked client id leaves the IIN empty.
TEST(Request, EachChoiceOfTheFormShowsInTheRequest) {
  TTicketForm form = SaleForm();
  form.kkm_ofd_id = "not a number";
  form.operation = 3;
  form.markup = {1, "25"};
  form.discount = {0, "10"};
  form.taxation = 1;
  form.client_id_checked = false;
  const TTicketDraft empty;
  const TTicketTotals totals = empty.Totals(form.markup, form.discount);
  const TSimpleTicketRequest r = empty.Request(form, totals);
  EXPECT_EQ(r.kkm_ofd_id, 0u);
  EXPECT_EQ(r.operation, proto::common::TOperationTypeEnum::OPERATION_SELL_RETURN);
  EXPECT_TRUE(r.items.empty());
  EXPECT_EQ(r.amounts.total, 25);
  EXPECT_EQ(r.amounts.markup.name, kWholeTicketMarkupName);
  EXPECT_EQ(r.amounts.markup.sum, 25);
  EXPECT_EQ(r.amounts.discount.name, "");  // not chosen: the zeroed modifier
  EXPECT_EQ(r.amounts.discount.sum, 0);
  ASSERT_EQ(r.taxes.size(), 1u);
  EXPECT_EQ(r.taxes[0].percent, 0);
  EXPECT_EQ(r.customer_iin_or_bin, "");
  const std::string text = json::ToText(r);
  EXPECT_NE(text.find(R"("items":[],"payments":[{"type":0,"sum":1000}],"taxes":[{)"),
            std::string::npos)
      << text;

  // Request takes the modifier name from the form, not from the totals passed in, so a chosen
  // markup of 0 still gives the zeroed, nameless modifier.
  form.markup = {1, "0"};  // chosen, but 0: the zeroed modifier
  EXPECT_EQ(empty.Request(form, totals).amounts.markup.name, "");
}

// Each test gets its own fresh folder, removed after the test, so the dump files never collide
// between tests.
class Dumps : public ::testing::Test {
 protected:
  void SetUp() override { folder = test::FreshTestFolder("fiscora_ticket_dumps"); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

// The dump path is the folder joined to the name with "/". Fixing the time zone to UTC keeps
// date_time the same on any machine.
TEST_F(Dumps, TheRequestDumpIsIndentedInUtcAndReplacedOnEveryWrite) {
  test::ScopedTimeZone zone("UTC0");
  const std::string path = DumpPath(folder.string(), kRequestDumpName);
  EXPECT_EQ(DumpPath(".", kRequestDumpName), "./FCG_ticket_request.json");

  const TTicketForm form = SaleForm();
  const TTicketDraft draft = SaleDraft();
  const auto request = draft.Request(form, draft.Totals(form.markup, form.discount));
  std::string error;
  // The request dump uses CR LF line breaks, two spaces of indentation per level and UTC times.
  ASSERT_TRUE(WriteDumpFile(path, RequestDumpText(request), error)) << error;
  const std::string first = ReadFile(path);
  EXPECT_EQ(first.rfind("{\r\n  \"kkm_ofd_id\":100101,\r\n  \"pin\":\"1111\",\r\n", 0), 0u)
      << first;
  EXPECT_NE(first.find("\"date_time\":\"1899-12-30T00:00:00.000Z\""), std::string::npos);
  // The first LF comes right after a CR, so the breaks are CR LF pairs.
  EXPECT_EQ(first.find('\n', 0), first.find("\r\n") + 1);  // CR LF line breaks
  // Only line breaks and indentation set it apart from the compact UTC text.
  EXPECT_EQ(std::regex_replace(first, std::regex("\r\n *"), ""),
            json::ToText(request, /*indented=*/false, /*utc=*/true));

  // A second write of a shorter text must leave only that text.
  ASSERT_TRUE(WriteDumpFile(path, "{}", error)) << error;
  EXPECT_EQ(ReadFile(path), "{}");  // replaced, not appended to

  // Writing into a folder that does not exist fails and fills the error. DumpFailedMessage shows
  // the path and puts the system's error text into Russian.
  EXPECT_FALSE(WriteDumpFile((folder / "missing" / kRequestDumpName).string(), "{}", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(DumpFailedMessage("./FCG_ticket_request.json", "Permission denied"),
            "Не удалось записать файл ./FCG_ticket_request.json\r\nдоступ запрещён");
}

// The new text goes in whole or not at all. Under a 4096-byte file size limit the write of more
// than 16 KiB fails with "File too large", the previous dump stays intact, and no temporary file
// is left, so the folder still holds one entry.
TEST_F(Dumps, ADumpIsReplacedWholeOrNotAtAllAndNeverThroughALink) {
  const std::string path = DumpPath(folder.string(), kRequestDumpName);
  const std::string previous = "{\r\n  \"pin\":\"1111\"\r\n}";
  const std::string next =
      "{\r\n  \"pin\":\"2222\",\r\n  \"items\":[" + std::string(16 * 1024, ' ') + "]\r\n}";
  // Counts the entries in the folder, so a leftover temporary file would show as an extra entry.
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(folder),
                         std::filesystem::directory_iterator());
  };
  std::string error;

  // A full disk: the previous dump stays whole, and nothing else is left.
  ASSERT_TRUE(WriteDumpFile(path, previous, error)) << error;
  {
    // The size limit holds only inside this block.
    test::TScopedFileSizeLimit full(4096);
    EXPECT_FALSE(WriteDumpFile(path, next, error));
  }
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(ReadFile(path), previous);
  EXPECT_EQ(entries(), 1);

  // The dump holds the cashier's PIN: readable by its owner only, whatever the umask.
  const mode_t umask_before = ::umask(0);
  ASSERT_TRUE(WriteDumpFile(path, next, error)) << error;
  ::umask(umask_before);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A link planted where the dump goes is replaced, the file it names untouched.
  const std::filesystem::path elsewhere = folder / "elsewhere.txt";
  std::ofstream(elsewhere) << "someone else's file";
  std::filesystem::remove(path);
  std::filesystem::create_symlink(elsewhere, path);
  // A symbolic link at the dump path is replaced by a regular file, and the file the link points
  // to keeps its contents.
  ASSERT_TRUE(WriteDumpFile(path, previous, error)) << error;
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFile(path), previous);
  EXPECT_EQ(ReadFile(elsewhere), "someone else's file");
}

// Any JSON body is reindented, with every non-ASCII character escaped so each byte is below 0x80;
// parsing the dump back restores the text, emoji included. A body that is not JSON gives no dump.
TEST(ResponseDump, LosesNoCharacter) {
  const std::string body =
      R"({"response_code":0,"response_data":{"kkm_local_name":"Касса №1 «Ақ жол» — €5 😀"}})";
  const std::optional<std::string> dump = ResponseDumpText(body);
  ASSERT_TRUE(dump.has_value());
  EXPECT_NE(dump->find("\r\n  \"response_data\":\r\n  {"), std::string::npos) << *dump;
  for (unsigned char c : *dump) EXPECT_LT(c, 0x80);  // escaped, so any reader gets it whole
  const Json back = json::parse(*dump);
  EXPECT_EQ(back["response_data"]["kkm_local_name"], "Касса №1 «Ақ жол» — €5 😀");
  EXPECT_FALSE(ResponseDumpText("<html>Bad gateway</html>").has_value());
}

TEST(ResponseDump, ChangesTheLayoutAndNothingElse) {
  // Every token as the service wrote it: date-like texts, numbers in any form
  // (beyond a double's digits too), escapes, key order and a repeated key.
  const std::string body =
      "\xEF\xBB\xBF {\"response_code\" : 0,\"response_data\":{\"operator_name\":\"12:30:00\","
      R"("body":{"date_time":"2026-12-31T23:00:00Z","itemsList":[{"name":"2024-08-01"},)"
      R"({"name":" 12:30:00.5 "}],"sum":1.10,"rate":1e2,"big":18446744073709551616,)"
      R"("exact":12345678901234567890.123456789,"n":-7,"z":"a\u0000b\/c","sum":2,)"
      R"("e":[],"o":{},"t":[true,false,null]}}})";
  const std::optional<std::string> dump = ResponseDumpText(body);
  ASSERT_TRUE(dump.has_value());
  const std::string expected =
      "{\r\n"
      "  \"response_code\":0,\r\n"
      "  \"response_data\":\r\n"
      "  {\r\n"
      "    \"operator_name\":\"12:30:00\",\r\n"
      "    \"body\":\r\n"
      "    {\r\n"
      "      \"date_time\":\"2026-12-31T23:00:00Z\",\r\n"
      "      \"itemsList\":\r\n"
      "      [\r\n"
      "        {\r\n"
      "          \"name\":\"2024-08-01\"\r\n"
      "        },\r\n"
      "        {\r\n"
      "          \"name\":\" 12:30:00.5 \"\r\n"
      "        }\r\n"
      "      ],\r\n"
      "      \"sum\":1.10,\r\n"
      "      \"rate\":1e2,\r\n"
      "      \"big\":18446744073709551616,\r\n"
      "      \"exact\":12345678901234567890.123456789,\r\n"
      "      \"n\":-7,\r\n"
      "      \"z\":\"a\\u0000b\\/c\",\r\n"
      "      \"sum\":2,\r\n"
      "      \"e\":\r\n"
      "      [\r\n"
      "      ],\r\n"
      "      \"o\":\r\n"
      "      {\r\n"
      "      },\r\n"
      "      \"t\":\r\n"
      "      [\r\n"
      "        true,\r\n"
      "        false,\r\n"
      "        null\r\n"
      "      ]\r\n"
      "    }\r\n"
      "  }\r\n"
      "}";
  EXPECT_EQ(*dump, expected);
  // A scalar answer and a blank one (read as the empty object) are dumps too.
  EXPECT_EQ(ResponseDumpText(" 1.50 "), "1.50");
  // A blank body is read as the empty object; a trailing comma is still an error.
  EXPECT_EQ(ResponseDumpText(""), "{\r\n}");
  EXPECT_FALSE(ResponseDumpText(R"({"a":1,})").has_value());
}

// What the service answers to a closed sale, cut to what the page reads.
const char* const kTicketAnswer = R"({
  "fiscal_id": "123456789012", "qr_code": "http://consumer.oofd.kz/?i=1",
  "fr_shift_number": 3, "shift_document_number": 7,
  "reg_info": {"org": {"title": "ТОО \"Аружан Маркет\"", "inn": "123456789012"}},
  "body": {"operation": 2, "fr_shift_number": 3, "shift_document_number": 7,
           "printed_ticket": "http://consumer.oofd.kz/?i=1",
           "amounts": {"total": {"bills": 860, "coins": 0}, "taken": {"bills": 1000, "coins": 0},
                       "change": {"bills": 140, "coins": 50}},
           "itemsList": [{"type": 1, "commodity": {"name": "Pepsi 1 л", "quantity": 2000}}]}
})";

// The data field holds a JSON string's contents without quotes, and any other value rewritten
// compactly; code defaults to 0.
TEnvelope EnvelopeOf(const std::string& data, int64_t code = 0) {
  TEnvelope e;
  e.code = code;
  e.data_json = json::parse(data);
  e.data = e.data_json.is_string() ? e.data_json.get<std::string>() : json::write(e.data_json);
  return e;
}

// The change is the bills plus the coins as hundredths: 140 + 50 / 100 = 140.5. The quantity stays
// the integer 2000 as the service sent it.
TEST(Answers, AClosedTicketGivesItsReceiptAndTheServicesChange) {
  const TTicketAnswer answer = ReadTicketAnswer(EnvelopeOf(kTicketAnswer));
  ASSERT_TRUE(answer.ticket.has_value()) << answer.message;
  EXPECT_DOUBLE_EQ(answer.change, 140.5);
  const auto& ticket = answer.ticket->request;
  EXPECT_EQ(ticket.command, proto::message::TCommandTypeEnum::COMMAND_TICKET);
  EXPECT_EQ(ticket.ticket.itemsList.size(), 1u);
  EXPECT_EQ(ticket.ticket.itemsList[0].commodity.quantity, 2000u);
  ASSERT_TRUE(answer.ticket->response.reg_info.has_value());
  EXPECT_EQ(answer.ticket->response.reg_info->org.title, "ТОО \"Аружан Маркет\"");

  TSimpleTicketRequest sent;
  sent.kkm_ofd_id = 100101;
  sent.pin = "1111";
  // The copy request takes kkm_ofd_id and pin from the sent request and the shift and document
  // numbers from the answer, asks for a printable copy that is not the original, and uses
  // image_width 0.
  const TSimpleReprintRequest copy = CopyRequestFor(sent, ticket.ticket);
  EXPECT_EQ(json::ToText(copy),
            R"({"kkm_ofd_id":100101,"pin":"1111","is_printable":true,"image_width":0,)"
            R"("fr_shift_number":3,"shift_document_number":7,"is_original":false})");
}

// Answers that hold no ticket, such as a bare string, an object of another shape or null, give the
// fixed opening lines with code 0, followed by the answer's text.
TEST(Answers, AnAnswerWithoutATicketIsReportedWithItsCodeAndText) {
  struct Case {
    const char* data;
    const char* shown;
  };
  const Case cases[] = {
      {R"("kkm_is_not_initialized")", "kkm_is_not_initialized"},
      {R"({"report_type":0,"body":{"shift_number":1}})", R"({"report_type":0)"},
      {R"({"body":{"cash_sum":1}})", R"({"body":{"cash_sum":1}})"},
      {"null", "Текст ответа: "},
  };
  for (const Case& c : cases) {
    const TTicketAnswer answer = ReadTicketAnswer(EnvelopeOf(c.data));
    EXPECT_FALSE(answer.ticket.has_value()) << c.data;
    EXPECT_EQ(
        answer.message.rfind("Ошибка: ответ сервиса не содержит чека\r\nКод ответа: 0\r\n", 0), 0u)
        << answer.message;
    EXPECT_NE(answer.message.find(c.shown), std::string::npos) << answer.message;
  }
  // A whole document in place of a reason is shortened.
  const std::string long_text = "\"" + std::string(5000, 'x') + "\"";
  // A 5000-character answer is cut so the whole message stays under 500 characters.
  EXPECT_LT(ReadTicketAnswer(EnvelopeOf(long_text)).message.size(), 500u);
}

// A field of the wrong type, here bills as a string, produces the processing-error message instead
// of an exception.
TEST(Answers, ATicketOfTheWrongShapeIsAMessageNotACrash) {
  const TTicketAnswer answer =
      ReadTicketAnswer(EnvelopeOf(R"({"body":{"amounts":{"change":{"bills":"a lot"}}}})"));
  EXPECT_FALSE(answer.ticket.has_value());
  EXPECT_EQ(answer.message.rfind("Ошибка: ответ сервиса не удалось обработать\r\n", 0), 0u)
      << answer.message;
}

// With both the ticket response and "ticket" present, the copy is ok and the whole ticket can be
// redrawn. With only "ticket", just the numbers and the change are read. A bare string is not ok,
// and its text appears in the message.
TEST(Answers, ACopyAnswerGivesTheDocumentsNumbersAndTheWholeTicketWhenItHoldsIt) {
  // As the service answers: the ticket response, the document also under "ticket".
  Json whole = json::parse(kTicketAnswer);
  // Puts the document under "ticket" as well, matching the shape the service answers with.
  whole["ticket"] = whole["body"];
  TCopyAnswer copy = ReadCopyAnswer(EnvelopeOf(json::write(whole)));
  ASSERT_TRUE(copy.ok) << copy.message;
  EXPECT_DOUBLE_EQ(copy.change, 140.5);
  EXPECT_EQ(copy.fr_shift_number, 3);
  EXPECT_EQ(copy.shift_document_number, 7);
  ASSERT_TRUE(copy.ticket.has_value());
  EXPECT_EQ(copy.ticket->request.ticket.itemsList.size(), 1u);

  // Only "ticket": the numbers and the change, nothing to draw again.
  copy = ReadCopyAnswer(EnvelopeOf(
      R"({"ticket":{"fr_shift_number":4,"shift_document_number":2,"amounts":{"change":{"bills":5}}}})"));
  ASSERT_TRUE(copy.ok) << copy.message;
  EXPECT_EQ(copy.fr_shift_number, 4);
  EXPECT_EQ(copy.shift_document_number, 2);
  EXPECT_EQ(copy.change, 5);
  EXPECT_FALSE(copy.ticket.has_value());

  copy = ReadCopyAnswer(EnvelopeOf(R"("transaction_not_found")"));
  EXPECT_FALSE(copy.ok);
  EXPECT_NE(copy.message.find("transaction_not_found"), std::string::npos);
}

}  // namespace
}  // namespace fiscora
