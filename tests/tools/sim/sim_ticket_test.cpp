// Tickets, reports, cash movements and document copies.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/proto/report.h"
#include "model/proto/ticket.h"
#include "sim_service.h"
#include "support/sim_test_client.h"

namespace fiscora::sim::test {
namespace {

using proto::common::TOperationTypeEnum;
using proto::common::TPaymentTypeEnum;
using proto::ticket::TItemTypeEnum;

// Each test gets a fresh simulator built from TestOptions. The helpers below send requests for
// register 100101 by default and return the Reply.
class SimTicket : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.started()) << sim.error(); }

  Reply Trade(const TSimpleTicketRequest& t) const {
    return sim.Post("/TradeOperation", json::ToJson(t));
  }
  // The report type is cast to the enum without a range check, so invalid types such as 7 reach
  // the server as sent.
  Reply Report(int type, const std::string& pin = "1111") const {
    return sim.Post("/ZXReport",
                    json::ToJson(TSimpleReportRequest{
                        100101, pin, true, 0, static_cast<proto::report::TReportTypeEnum>(type)}));
  }
  // The tests use operation 0 as a deposit and 1 as a withdrawal; the sum is in tenge.
  Reply Placement(int operation, double sum, uint32_t kkm = 100101) const {
    return sim.Post(
        "/MoneyPlacement",
        json::ToJson(TSimpleMoneyPlacementRequest{
            kkm, "1111", static_cast<proto::report::TMoneyPlacementEnum>(operation), sum}));
  }
  // Looks the register up in the admin list by ofd_id. If it is missing, the test is marked failed
  // but goes on with a default object.
  TKKMObject Register(uint32_t ofd_id = 100101) const {
    const Reply list = sim.Admin("/GetKKMList");
    for (const Json& j : list.data()) {
      TKKMObject k;
      k.AssignFromJSON(j);
      if (k.ofd_id == ofd_id) return k;
    }
    ADD_FAILURE() << "no register " << ofd_id;
    return {};
  }

  SimFixture sim{TestOptions()};
};

// Operation rows of a report list, by operation type.
const Json& Row(const Json& list, int operation) {
  for (const Json& row : list) {
    if (row.at("operation") == operation) return row;
  }
  static const Json none;
  ADD_FAILURE() << "no row for operation " << operation;
  return none;
}

TEST_F(SimTicket, AShiftFromTheFirstSaleToTheZReportAddsUp) {
  // 1000 deposited; a sale paid by cash and card with change; a sale with a
  // whole-ticket discount and 12 % VAT; a sale return paid out in cash.
  ASSERT_EQ(Placement(0, 1000).code(), 0);

  // Goods: 2 × 150.5 = 301 and 1.5 × 420 = 630, so 931 − 31 discount = 900. Paid 500 in cash and
  // 500 by card = 1000, leaving 100 in change.
  auto sale1 =
      Ticket("1111", TOperationTypeEnum::OPERATION_SELL,
             {Goods("Хлеб формовой, шт", 2, 150.5, "1"),
              Goods("Молоко Петропавловское, л", 1.5, 420, "2"), Discount(31)},
             {{TPaymentTypeEnum::PAYMENT_CASH, 500}, {TPaymentTypeEnum::PAYMENT_CARD, 500}});
  const Reply r1 = Trade(sale1);
  ASSERT_EQ(r1.status, 200) << r1.text();
  ASSERT_EQ(r1.code(), 0);

  // The answer reads into the configurator's classes.
  TExtendedTicketResponse resp1;
  resp1.AssignFromJSON(r1.data());
  ASSERT_TRUE(resp1.body.value.has_value());
  const auto doc1 = json::FromJson<proto::ticket::TTicketRequest>(*resp1.body.value);
  EXPECT_EQ(resp1.shift_state, TShiftState::ssOpened);
  ASSERT_TRUE(resp1.reg_info.has_value());
  EXPECT_EQ(resp1.reg_info->kkm.fns_kkm_id, "010100012345");
  EXPECT_FALSE(resp1.ads_info.empty());
  EXPECT_DOUBLE_EQ(MoneyValue(doc1.amounts.total), 900.0);
  // taken is the cash handed over, 500; the card part is not in it.
  EXPECT_DOUBLE_EQ(MoneyValue(doc1.amounts.taken), 500.0);
  EXPECT_DOUBLE_EQ(MoneyValue(doc1.amounts.change), 100.0);
  EXPECT_EQ(doc1.fr_shift_number, 1u);
  EXPECT_EQ(doc1.shift_document_number, 2u);  // the deposit was document 1
  EXPECT_EQ(doc1.operator_.name, "Айгерим Садыкова");
  ASSERT_EQ(doc1.itemsList.size(), 3u);
  // Quantities travel in thousandths, so 1.5 arrives as 1500.
  EXPECT_EQ(doc1.itemsList[1].commodity.quantity, 1500u);
  EXPECT_DOUBLE_EQ(MoneyValue(doc1.itemsList[1].commodity.price), 420.0);
  // Items 0 and 1 are goods; the discount passed third is item 2.
  EXPECT_DOUBLE_EQ(MoneyValue(doc1.itemsList[2].discount.sum), 31.0);
  ASSERT_EQ(doc1.paymentsList.size(), 2u);
  EXPECT_FALSE(doc1.printed_document_number_old.empty());
  EXPECT_EQ(resp1.fiscal_id, doc1.printed_document_number_old);
  EXPECT_EQ(resp1.qr_code, doc1.printed_ticket);
  EXPECT_LT(doc1.printed_ticket.size(), 200u);
  // The QR text repeats the ticket's fiscal number and the register's id, states the total with
  // two decimals, and stays under 200 characters.
  EXPECT_EQ(doc1.printed_ticket,
            "https://consumer.example.kz/?i=" + doc1.printed_document_number_old +
                "&f=010100012345&s=900.00&t=20260302T150000");

  // The 450 line less the 50 whole-ticket discount gives 400, paid exactly in cash, with no
  // change.
  auto sale2 = Ticket("1111", TOperationTypeEnum::OPERATION_SELL, {Goods("Pepsi 1 л", 1, 450, "1")},
                      {{TPaymentTypeEnum::PAYMENT_CASH, 400}});
  sale2.amounts.discount.name = "Сумма общей скидки";
  sale2.amounts.discount.sum = 50;
  sale2.taxes.push_back(TSimpleTax{101, 12, 0, true});
  const Reply r2 = Trade(sale2);
  ASSERT_EQ(r2.code(), 0) << r2.text();
  const Json& body2 = r2.data().at("body");
  EXPECT_DOUBLE_EQ(MoneyOf(body2.at("amounts").at("total")), 400.0);
  // Percent comes back in thousandths: 12 becomes 12000.
  EXPECT_EQ(body2.at("taxesList")[0].at("percent"), 12000);
  EXPECT_DOUBLE_EQ(MoneyOf(body2.at("taxesList")[0].at("sum")), 42.86);  // 400 * 12 / 112
  EXPECT_EQ(body2.at("amounts").at("discount").at("name"), "Сумма общей скидки");

  // PIN 2222 belongs to a second operator, who appears separately in the operators report below.
  const Reply r3 =
      Trade(Ticket("2222", TOperationTypeEnum::OPERATION_SELL_RETURN,
                   {Goods("Pepsi 1 л", 1, 450, "1")}, {{TPaymentTypeEnum::PAYMENT_CASH, 450}}));
  ASSERT_EQ(r3.code(), 0) << r3.text();

  // Register counters: cash 1000 + (500 - 100) + 400 - 450, revenue 900 + 400 - 450.
  const TKKMObject k = Register();
  EXPECT_EQ(k.get_shift_state(), TShiftState::ssOpened);
  EXPECT_DOUBLE_EQ(k.get_cash_sum(), 1350.0);
  EXPECT_DOUBLE_EQ(k.get_revenue(), 850.0);
  // Non-nullable sums are indexed by operation. Sales (index 2) are 900 + 400 = 1300 and returns
  // (index 3) are 450; these never drop at a Z report.
  EXPECT_EQ(k.get_non_nullable_sums(), (TSimpleNonNullableSum{0, 0, 1300, 450}));
  EXPECT_EQ(k.get_start_shift_non_nullable_sums(), (TSimpleNonNullableSum{0, 0, 0, 0}));
  // The register holds the next document's number: deposit 1, sales 2 and 3, return 4, so 5 is
  // next.
  EXPECT_EQ(k.get_shift_document_number(), 5);
  EXPECT_GT(k.get_shift_open_date().value, 0);

  // The copy of the first sale.
  const Reply copy = sim.Post(
      "/GetDocument", json::ToJson(TSimpleReprintRequest{100101, "1111", true, 0, 1, 2, false}));
  ASSERT_EQ(copy.code(), 0) << copy.text();
  const Json& ticket = copy.data().at("ticket");
  EXPECT_DOUBLE_EQ(MoneyOf(ticket.at("amounts").at("change")), 100.0);
  EXPECT_EQ(ticket.at("fr_shift_number"), 1);
  EXPECT_EQ(ticket.at("shift_document_number"), 2);
  EXPECT_EQ(ticket, *resp1.body.value);

  // X report: goods less discounts plus markups give the totals; all of it
  // agrees with the tickets and the register.
  const Reply x = Report(1);
  ASSERT_EQ(x.code(), 0) << x.text();
  TExtendedReportResponse xr;
  xr.AssignFromJSON(x.data());
  EXPECT_EQ(xr.report_type, 1);
  const auto xrep = json::FromJson<proto::report::TZXReport>(*xr.body.value);
  const Json& xb = *xr.body.value;
  EXPECT_EQ(xrep.shift_number, 1u);
  EXPECT_DOUBLE_EQ(MoneyValue(xrep.cash_sum), 1350.0);
  EXPECT_DOUBLE_EQ(MoneyValue(xrep.revenue.sum), 850.0);
  EXPECT_FALSE(xrep.revenue.is_negative);
  EXPECT_EQ(xrep.close_shift_time.date.year, 0u);
  EXPECT_EQ(xrep.open_shift_time.date.year, 2026u);
  EXPECT_FALSE(xrep.checksum.empty());
  // For each of the four operations, the item-level totals must reconcile, and the ticket-level
  // sums must match both the totals and the register.
  for (int op = 0; op < 4; ++op) {
    const double goods = MoneyOf(Row(xb.at("operationsList"), op).at("sum"));
    const double discounts = MoneyOf(Row(xb.at("discountsList"), op).at("sum"));
    const double markups = MoneyOf(Row(xb.at("markupsList"), op).at("sum"));
    const double total = MoneyOf(Row(xb.at("total_resultList"), op).at("sum"));
    EXPECT_NEAR(goods - discounts + markups, total, 1e-9) << "operation " << op;
    EXPECT_DOUBLE_EQ(MoneyOf(Row(xb.at("ticket_operationsList"), op).at("tickets_sum")), total);
    EXPECT_DOUBLE_EQ(MoneyOf(Row(xb.at("non_nullable_sumsList"), op).at("sum")),
                     k.get_non_nullable_sums()[op]);
  }
  EXPECT_DOUBLE_EQ(MoneyOf(Row(xb.at("operationsList"), 2).at("sum")), 1381.0);  // 301+630+450
  EXPECT_EQ(Row(xb.at("total_resultList"), 2).at("count"), 2);
  // 1381 in goods less 81 in discounts (31 + 50) gives 1300 for the two sales.
  EXPECT_DOUBLE_EQ(MoneyOf(Row(xb.at("total_resultList"), 2).at("sum")), 1300.0);
  EXPECT_DOUBLE_EQ(MoneyOf(Row(xb.at("discountsList"), 2).at("sum")), 81.0);
  EXPECT_DOUBLE_EQ(MoneyOf(Row(xb.at("total_resultList"), 3).at("sum")), 450.0);
  const Json& sells = Row(xb.at("ticket_operationsList"), 2);
  EXPECT_EQ(sells.at("tickets_count"), 2);
  EXPECT_EQ(sells.at("tickets_total_count"), 2);
  EXPECT_DOUBLE_EQ(MoneyOf(sells.at("change_sum")), 100.0);
  ASSERT_EQ(sells.at("paymentsList").size(), 2u);
  EXPECT_DOUBLE_EQ(MoneyOf(sells.at("paymentsList")[0].at("sum")), 900.0);  // cash 500 + 400
  EXPECT_EQ(sells.at("paymentsList")[0].at("count"), 2);
  EXPECT_DOUBLE_EQ(MoneyOf(sells.at("paymentsList")[1].at("sum")), 500.0);  // card
  ASSERT_EQ(xrep.taxesList.size(), 1u);
  EXPECT_EQ(xrep.taxesList[0].percent, 12000u);
  EXPECT_DOUBLE_EQ(MoneyValue(xrep.taxesList[0].operationsList[0].turnover), 400.0);
  EXPECT_DOUBLE_EQ(MoneyValue(xrep.taxesList[0].operationsList[0].sum), 42.86);
  // Entry 0 holds deposits and entry 1 withdrawals, as the automatic-withdrawal test reads them.
  ASSERT_EQ(xrep.money_placementsList.size(), 2u);
  EXPECT_EQ(xrep.money_placementsList[0].operations_count, 1u);
  EXPECT_DOUBLE_EQ(MoneyValue(xrep.money_placementsList[0].operations_sum), 1000.0);
  // Cash paid (net of change) per payment type: 400 + 400 - 450, card 500.
  EXPECT_EQ(xr.total_payments, (std::vector<double>{350, 500, 0, 0, 0}));
  // Sections group the goods by section code.
  ASSERT_EQ(xrep.sectionsList.size(), 2u);
  EXPECT_EQ(xrep.sectionsList[0].section_code, "1");
  // Section "1" holds 301 + 450 = 751 and section "2" holds 630.
  EXPECT_DOUBLE_EQ(MoneyOf(Row(xb.at("sectionsList")[0].at("operationsList"), 2).at("sum")), 751.0);
  EXPECT_DOUBLE_EQ(MoneyOf(Row(xb.at("sectionsList")[1].at("operationsList"), 2).at("sum")), 630.0);

  // The X report changes nothing.
  EXPECT_EQ(Register().get_shift_document_number(), 5);

  // Sections and operators reports.
  const Reply sections = Report(2);
  ASSERT_EQ(sections.code(), 0);
  EXPECT_EQ(sections.data().at("report_type"), 2);
  EXPECT_EQ(sections.data().at("body").at("sectionsList").size(), 2u);
  // Report type 3 reuses sectionsList but keys each entry by the operator's name. The first entry
  // carries the two sales and the second the return.
  const Reply operators = Report(3);
  ASSERT_EQ(operators.code(), 0);
  const Json& by_operator = operators.data().at("body").at("sectionsList");
  ASSERT_EQ(by_operator.size(), 2u);
  EXPECT_EQ(by_operator[0].at("section_code"), "Айгерим Садыкова");
  EXPECT_DOUBLE_EQ(MoneyOf(Row(by_operator[0].at("operationsList"), 2).at("sum")), 1300.0);
  EXPECT_EQ(by_operator[1].at("section_code"), "Ерлан Жумабаев");
  EXPECT_DOUBLE_EQ(MoneyOf(Row(by_operator[1].at("operationsList"), 3).at("sum")), 450.0);

  // Z report closes the shift with the same figures and a close time.
  sim.test_clock.Advance(std::chrono::hours(2));
  const Reply z = Report(0);
  ASSERT_EQ(z.code(), 0) << z.text();
  EXPECT_EQ(z.data().at("report_type"), 0);
  EXPECT_EQ(z.data().at("shift_state"), 0);
  EXPECT_EQ(z.data().at("command_type"), 2);
  const Json& zb = z.data().at("body");
  // Nothing happened between the X and Z reports, so their totals must be identical.
  EXPECT_EQ(zb.at("total_resultList"), xb.at("total_resultList"));
  EXPECT_EQ(zb.at("close_shift_time").at("time").at("hour"), 17);
  EXPECT_EQ(zb.at("shift_number"), 1);

  const TKKMObject closed = Register();
  EXPECT_EQ(closed.get_shift_state(), TShiftState::ssClosed);
  // Closing moves the register to shift 2 with document counter 1. Cash stays 1350 because
  // automatic withdrawal is off.
  EXPECT_EQ(closed.get_fr_shift_number(), 2);
  EXPECT_EQ(closed.get_shift_document_number(), 1);
  EXPECT_GT(closed.get_shift_close_date().value, closed.get_shift_open_date().value);
  EXPECT_DOUBLE_EQ(closed.get_cash_sum(), 1350.0);
  // With the shift closed, both X and Z are refused.
  EXPECT_EQ(Report(1).code(), rc_kkm_shift_state_is_not_opened);
  EXPECT_EQ(Report(0).code(), rc_kkm_shift_state_is_not_opened);

  // The next ticket opens shift 2, starting from the sums at its start.
  const Reply next =
      Trade(Ticket("1111", TOperationTypeEnum::OPERATION_SELL, {Goods("Батон, шт", 1, 120, "")},
                   {{TPaymentTypeEnum::PAYMENT_CASH, 120}}));
  ASSERT_EQ(next.code(), 0) << next.text();
  EXPECT_EQ(next.data().at("body").at("fr_shift_number"), 2);
  EXPECT_EQ(next.data().at("body").at("shift_document_number"), 1);
  const TKKMObject k2 = Register();
  // The new shift's starting sums are the previous running totals, and revenue restarts at 120.
  EXPECT_EQ(k2.get_start_shift_non_nullable_sums(), (TSimpleNonNullableSum{0, 0, 1300, 450}));
  EXPECT_EQ(k2.get_non_nullable_sums(), (TSimpleNonNullableSum{0, 0, 1420, 450}));
  EXPECT_DOUBLE_EQ(k2.get_revenue(), 120.0);
  const Reply x2 = Report(1);
  // tickets_total_count counts since registration (3); tickets_count counts only this shift (1).
  EXPECT_EQ(Row(x2.data().at("body").at("ticket_operationsList"), 2).at("tickets_total_count"), 3);
  EXPECT_EQ(Row(x2.data().at("body").at("ticket_operationsList"), 2).at("tickets_count"), 1);
}

// Each name is a text a date parser could take for a time. They must come back byte for byte in
// the answer and in the copy.
TEST_F(SimTicket, TextsThatLookLikeDatesComeBackExactlyAsSent) {
  // What the cashier typed is printed on the receipt: a name is never read as a
  // time, however it looks. The request's own date-time member is still read.
  const char* const names[] = {"12:30:00", "2026-12-31T23:00:00Z", "2024-08-01", " 12:30:00.5 "};
  std::vector<TSimpleItem> items;
  for (const char* name : names) items.push_back(Goods(name, 1, 100, "1"));
  TSimpleTicketRequest sale = Ticket("1111", TOperationTypeEnum::OPERATION_SELL, items,
                                     {{TPaymentTypeEnum::PAYMENT_CASH, 400}});
  Json body = json::ToJson(sale);
  body["date_time"] = "2026-12-31T23:00:00Z";
  const Reply r = sim.Post("/TradeOperation", body);
  ASSERT_EQ(r.code(), 0) << r.text();
  const Reply copy = sim.Post(
      "/GetDocument", json::ToJson(TSimpleReprintRequest{100101, "1111", true, 0, 1, 1, false}));
  ASSERT_EQ(copy.code(), 0) << copy.text();
  for (const char* name : names) {
    // The raw JSON text is searched for "name":"<text>", so any reformatting of the value fails
    // the check.
    const std::string sent = std::string(R"("name":")") + name + '"';
    EXPECT_NE(r.body.find(sent), std::string::npos) << name << " in " << r.body.substr(0, 400);
    EXPECT_NE(copy.body.find(sent), std::string::npos) << name << " in the copy";
  }
  // These are the forms a date parser would have printed; none may appear.
  EXPECT_EQ(r.body.find("12:30:00.000"), std::string::npos);
  EXPECT_EQ(r.body.find("2026-12-31T23:00:00.000"), std::string::npos);
  EXPECT_EQ(r.body.find("2027-01-01T04:00:00.000"), std::string::npos);  // Almaty's time of it

  // A date-time member is read whatever form of a date-time it is given.
  body["date_time"] = "not a date";
  EXPECT_EQ(sim.Post("/TradeOperation", body).code(), 0);
}

// Each case changes one thing on a valid base ticket. It expects HTTP 400 and the case's code; for
// codes other than rc_invalid_fields, the text must also equal the code's name.
TEST_F(SimTicket, TicketsThatBreakARuleAreRefusedWithTheirCode) {
  using P = TPaymentTypeEnum;
  using O = TOperationTypeEnum;
  // One 100 line paid with exactly 100 in cash; that this ticket passes is checked after the loop.
  const auto base = [] {
    return Ticket("1111", O::OPERATION_SELL, {Goods("Хлеб", 1, 100, "1")},
                  {{P::PAYMENT_CASH, 100}});
  };
  struct Case {
    const char* what;
    std::function<void(TSimpleTicketRequest&)> change;
    int code;
  };
  const Case cases[] = {
      {"unknown register", [](auto& t) { t.kkm_ofd_id = 4242; }, rc_invalid_kkm_ofd_id},
      {"register without registration data", [](auto& t) { t.kkm_ofd_id = 100103; },
       rc_kkm_is_not_initialized},
      {"no items", [](auto& t) { t.items.clear(); }, rc_items_list_is_empty},
      {"negative quantity", [](auto& t) { t.items[0].commodity.quantity = -1; },
       rc_quantity_value_is_negative},
      {"negative price", [](auto& t) { t.items[0].commodity.price = -1; },
       rc_money_value_is_negative},
      {"unset item type", [](auto& t) { t.items[0].type = TItemTypeEnum::item_type_unset; },
       rc_unknown_item_type},
      {"storno larger than the goods",
       [](auto& t) {
         // Cancelling 2 × 100 against 1 × 100 leaves a total of −100.
         t.items.push_back(Goods("Хлеб", 2, 100, "1", TItemTypeEnum::ITEM_TYPE_STORNO_COMMODITY));
       },
       rc_total_sum_is_negative},
      {"negative discount", [](auto& t) { t.items.push_back(Discount(-5)); },
       rc_discount_sum_is_negative},
      {"negative markup", [](auto& t) { t.items.push_back(Markup(-5)); },
       rc_markup_sum_is_negative},
      {"discount above the total", [](auto& t) { t.amounts.discount.sum = 100.01; },
       rc_discount_sum_is_greater_than_total},
      {"whole-ticket discount and markup",
       [](auto& t) {
         t.amounts.discount.sum = 10;
         t.amounts.markup.sum = 10;
       },
       rc_discount_and_markup_are_mutually_exclusive},
      {"paid less", [](auto& t) { t.payments[0].sum = 99.99; }, rc_paid_sum_is_less_than_total},
      {"no payment", [](auto& t) { t.payments.clear(); }, rc_paid_sum_is_less_than_total},
      {"card above the total",
       [](auto& t) {
         // A card cannot overpay, whereas cash can and gives change.
         t.payments = {{P::PAYMENT_CARD, 100.01}};
       },
       rc_card_sum_is_greater_than_total},
      {"negative payment",
       [](auto& t) {
         // The two payments add up to 100 and meet the total, so only the negative entry is the
         // reason for refusal.
         t.payments = {{P::PAYMENT_CASH, 150}, {P::PAYMENT_MOBILE, -50}};
       },
       rc_paid_sum_is_negative},
      {"tax rate above 100 %",
       [](auto& t) {
         t.taxes = {TSimpleTax{101, 112, 0, true}};
       },
       rc_taxation_type_is_incorrect},
      {"line sum not price x quantity", [](auto& t) { t.items[0].commodity.sum = 99.9; },
       rc_invalid_fields},
      {"customer IIN/BIN of 11 digits", [](auto& t) { t.customer_iin_or_bin = "12345678901"; },
       rc_invalid_fields},
      {"quantity of zero", [](auto& t) { t.items[0].commodity.quantity = 0; }, rc_invalid_fields},
      {"cancelled line of quantity zero",
       [](auto& t) {
         t.items.push_back(Goods("Хлеб", 0, 100, "1", TItemTypeEnum::ITEM_TYPE_STORNO_COMMODITY));
       },
       rc_invalid_fields},
      {"quantity with a fourth decimal",
       [](auto& t) { t.items[0] = Goods("Хлеб", 1.0004, 100, "1"); }, rc_invalid_fields},
      {"quantity with a fourth decimal, sum left to the register",
       [](auto& t) {
         // Even when the register computes the sum (1000.4, covered by the 1001 paid), the
         // quantity alone is refused.
         t.items[0] = Goods("Хлеб", 1.0004, 1000, "1");
         t.items[0].commodity.sum = 0;
         t.payments[0].sum = 1001;
       },
       rc_invalid_fields},
      {"more positions than a ticket holds",
       [](auto& t) {
         // Each line costs 1 and the payment matches, so only the number of positions is wrong.
         t.items.assign(kMaxTicketPositions + 1, Goods("Хлеб", 1, 1, "1"));
         t.payments[0].sum = kMaxTicketPositions + 1;
       },
       rc_invalid_fields},
      {"more taxes on a line than a list holds",
       [](auto& t) {
         t.items[0].commodity.taxes.assign(kMaxListEntries + 1, TSimpleTax{100, 0, 0, true});
       },
       rc_invalid_fields},
      {"more payments than a list holds",
       [](auto& t) {
         t.payments.assign(kMaxListEntries + 1, TSimplePayment{P::PAYMENT_CASH, 100});
       },
       rc_invalid_fields},
      {"customer is the seller", [](auto& t) { t.customer_iin_or_bin = "180440012345"; },
       rc_same_taxpayer_and_customer},
      {"return with an empty drawer", [](auto& t) { t.operation = O::OPERATION_SELL_RETURN; },
       rc_not_enough_cash},
  };
  for (const auto& c : cases) {
    auto t = base();
    c.change(t);
    const Reply r = Trade(t);
    EXPECT_EQ(r.status, 400) << c.what;
    EXPECT_EQ(r.code(), c.code) << c.what << ": " << r.text();
    if (c.code != rc_invalid_fields) {
      EXPECT_EQ(r.text(), ResultCodeName(c.code)) << c.what;
    }
  }
  // None of them touched the register.
  const TKKMObject k = Register();
  EXPECT_EQ(k.get_shift_state(), TShiftState::ssClosed);
  EXPECT_EQ(k.get_shift_document_number(), 1);

  // The base ticket itself is fine, and so are a storno that leaves goods and
  // exact card payments; a zero-total ticket needs no payment.
  EXPECT_EQ(Trade(base()).code(), 0);
  // 100 + 100 − 100 cancelled = 100, paid exactly by card, with no change.
  auto storno = base();
  storno.items.push_back(Goods("Хлеб", 1, 100, "1"));
  storno.items.push_back(Goods("Хлеб", 1, 100, "1", TItemTypeEnum::ITEM_TYPE_STORNO_COMMODITY));
  storno.payments = {{P::PAYMENT_CARD, 100}};
  const Reply s = Trade(storno);
  ASSERT_EQ(s.code(), 0) << s.text();
  EXPECT_DOUBLE_EQ(MoneyOf(s.data().at("body").at("amounts").at("total")), 100.0);
  EXPECT_DOUBLE_EQ(MoneyOf(s.data().at("body").at("amounts").at("change")), 0.0);
  // The cancelled line keeps its storno type in the answer.
  EXPECT_EQ(s.data().at("body").at("itemsList")[2].at("type"), 2);
  // The configurator rounds the line sum to 0.##: 3.333 x 3 arrives as 10.
  auto rounded = base();
  // 3 × 3.333 = 9.999 is sent rounded to 10 and must be accepted. The valid 12-digit customer
  // number is echoed in extension_options.
  rounded.items = {Goods("Pepsi", 3, 3.333, "1")};
  rounded.items[0].commodity.sum = 10;
  rounded.payments = {{P::PAYMENT_CASH, 10}};
  rounded.customer_iin_or_bin = "990101300123";
  const Reply rr = Trade(rounded);
  ASSERT_EQ(rr.code(), 0) << rr.text();
  EXPECT_EQ(rr.data().at("body").at("extension_options").at("customer_iin_or_bin"), "990101300123");
  // A line sum of 0 is computed by the register.
  auto computed = base();
  // 2.5 × 100.1 = 250.25 is computed by the register; 300 paid leaves change.
  computed.items[0] = Goods("Хлеб", 2.5, 100.1, "1");
  computed.items[0].commodity.sum = 0;
  computed.payments = {{P::PAYMENT_CASH, 300}};
  const Reply cr = Trade(computed);
  ASSERT_EQ(cr.code(), 0) << cr.text();
  EXPECT_DOUBLE_EQ(MoneyOf(cr.data().at("body").at("amounts").at("total")), 250.25);
  // A discount of 100 on a total of 100 gives 0, which needs no payment at all.
  auto free = base();
  free.items.push_back(Discount(100));
  free.payments.clear();
  EXPECT_EQ(Trade(free).code(), 0);
}

// Quantities travel in thousandths, so a receipt line prints exactly the
// quantity it was computed with and adds up: quantity x price = sum.
TEST_F(SimTicket, QuantitiesInWholeThousandthsGiveLinesThatAddUp) {
  struct Case {
    double quantity;
    double price;
    double sum;  // 0: the register computes it
    uint32_t thousandths;
    double expected_sum;
  };
  // For example, 2.345 × 10 becomes 2345 thousandths and 23.45. The inexact 3.3000000000000003
  // rounds to 3300. 4000 × 0.5 becomes 4,000,000 thousandths and 2000.
  const Case cases[] =
      {
          {1.001, 1000, 1001, 1001, 1001}, {1.001, 1000, 0, 1001, 1001},
          {2.345, 10, 0, 2345, 23.45},     {0.001, 1000, 0, 1, 1},
          {1.1 * 3, 100, 330, 3300, 330},  // 3.3000000000000003 as a client computes it
          {4000, 0.5, 0, 4000000, 2000},
      };
  for (const auto& c : cases) {
    auto t = Ticket("1111", TOperationTypeEnum::OPERATION_SELL,
                    {Goods("Хлеб", c.quantity, c.price, "1")},
                    {{TPaymentTypeEnum::PAYMENT_CASH, c.expected_sum}});
    // A sum of 0 leaves it to the register to compute.
    t.items[0].commodity.sum = c.sum;
    const Reply r = Trade(t);
    ASSERT_EQ(r.code(), 0) << c.quantity << " x " << c.price << ": " << r.text();
    const Json& line = r.data().at("body").at("itemsList")[0].at("commodity");
    EXPECT_EQ(line.at("quantity"), c.thousandths) << c.quantity;
    EXPECT_DOUBLE_EQ(MoneyOf(line.at("sum")), c.expected_sum) << c.quantity;
    // Recomputing from the returned thousandths and price must match the line sum to within half a
    // tiyn.
    EXPECT_NEAR(line.at("quantity").get<double>() / 1000 * MoneyOf(line.at("price")),
                MoneyOf(line.at("sum")), 0.005)
        << c.quantity;
  }
}

// Line taxes and a whole-ticket tax state the same tax twice; the report counts
// the whole-ticket one when the ticket has it, the line taxes otherwise.
TEST_F(SimTicket, EachTaxIsCountedOnceInTheReport) {
  // The 112 price includes the 12 % line tax. The same 12 % is also stated once more for the whole
  // ticket.
  auto item = Goods("Pepsi 1 л", 1, 112, "1");
  item.commodity.taxes.push_back(TSimpleTax{100, 12, 12, true});
  auto both = Ticket("1111", TOperationTypeEnum::OPERATION_SELL, {item},
                     {{TPaymentTypeEnum::PAYMENT_CASH, 112}});
  both.taxes.push_back(TSimpleTax{101, 12, 12, true});
  ASSERT_EQ(Trade(both).code(), 0);

  // Expects exactly one 12 % group (12000 in thousandths) and returns its first operation row, the
  // sales.
  const auto taxes_of_sales = [&] {
    const Reply x = Report(1);
    const auto rep = json::FromJson<proto::report::TZXReport>(x.data().at("body"));
    EXPECT_EQ(rep.taxesList.size(), 1u);
    EXPECT_EQ(rep.taxesList.at(0).percent, 12000u);
    return rep.taxesList.at(0).operationsList.at(0);
  };
  auto sales = taxes_of_sales();
  // Counted once: 12 tax on 112 gross, which is 100 net, not 24.
  EXPECT_DOUBLE_EQ(MoneyValue(sales.sum), 12.0);
  EXPECT_DOUBLE_EQ(MoneyValue(sales.turnover), 112.0);
  EXPECT_DOUBLE_EQ(MoneyValue(sales.turnover_without_tax), 100.0);

  // A ticket with line taxes only counts them.
  ASSERT_EQ(Trade(Ticket("1111", TOperationTypeEnum::OPERATION_SELL, {item},
                         {{TPaymentTypeEnum::PAYMENT_CASH, 112}}))
                .code(),
            0);
  sales = taxes_of_sales();
  // The second ticket adds its own 12 from the line taxes alone.
  EXPECT_DOUBLE_EQ(MoneyValue(sales.sum), 24.0);
  EXPECT_DOUBLE_EQ(MoneyValue(sales.turnover), 224.0);
}

TEST_F(SimTicket, CashMovementsAndReportsCheckTheirInput) {
  // Before any deposit: a withdrawal lacks cash, a negative or zero amount is refused, and an
  // unregistered or unknown register is refused. An X report on the closed shift is refused too.
  EXPECT_EQ(Placement(1, 10).code(), rc_not_enough_cash);
  EXPECT_EQ(Placement(0, -5).code(), rc_money_value_is_negative);
  EXPECT_EQ(Placement(0, 0).code(), rc_invalid_fields);
  EXPECT_EQ(Placement(0, 10, 100103).code(), rc_kkm_is_not_initialized);
  EXPECT_EQ(Placement(0, 10, 1).code(), rc_invalid_kkm_ofd_id);
  EXPECT_EQ(Report(1).code(), rc_kkm_shift_state_is_not_opened);

  // The first deposit opens the shift. 250.76 is one tiyn over, and 50.75 leaves 200.
  const Reply deposit = Placement(0, 250.75);
  ASSERT_EQ(deposit.status, 200);
  EXPECT_EQ(deposit.data().at("cash_sum"), 250.75);
  EXPECT_EQ(Placement(1, 250.76).code(), rc_not_enough_cash);
  EXPECT_EQ(Placement(1, 50.75).code(), 0);
  EXPECT_DOUBLE_EQ(Register().get_cash_sum(), 200.0);
  EXPECT_EQ(Register().get_shift_state(), TShiftState::ssOpened);

  const Reply bad_type = Report(7);
  EXPECT_EQ(bad_type.status, 400);
  EXPECT_EQ(bad_type.code(), rc_invalid_report_type);

  // Document 99 does not exist in shift 1.
  const Reply missing = sim.Post(
      "/GetDocument", json::ToJson(TSimpleReprintRequest{100101, "1111", true, 0, 1, 99, false}));
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.code(), rc_transaction_not_found);
}

TEST_F(SimTicket, AShiftOlderThanADayTakesNoTicketsUntilClosed) {
  const auto sale = Ticket("1111", TOperationTypeEnum::OPERATION_SELL, {Goods("Хлеб", 1, 100, "1")},
                           {{TPaymentTypeEnum::PAYMENT_CASH, 100}});
  ASSERT_EQ(Trade(sale).code(), 0);
  // 25 hours exceeds a day: sales stop, but the X and Z reports still work, and after the Z a sale
  // opens a new shift.
  sim.test_clock.Advance(std::chrono::hours(25));
  EXPECT_EQ(Trade(sale).code(), rc_shift_duration_is_too_long);
  EXPECT_EQ(Report(1).code(), 0);
  EXPECT_EQ(Report(0).code(), 0);
  EXPECT_EQ(Trade(sale).code(), 0);
}

// 500 deposited; a 100 return and a 10 × 25 = 250 purchase both pay cash out. That leaves 150 in
// cash and −350 in revenue, with 250 at index 0 and 100 at index 3.
TEST_F(SimTicket, AShiftOfReturnsHasNegativeRevenue) {
  ASSERT_EQ(Placement(0, 500).code(), 0);
  const Reply ret =
      Trade(Ticket("2222", TOperationTypeEnum::OPERATION_SELL_RETURN,
                   {Goods("Молоко", 1, 100, "2")}, {{TPaymentTypeEnum::PAYMENT_CASH, 100}}));
  ASSERT_EQ(ret.code(), 0) << ret.text();
  // A purchase from a supplier also pays cash out.
  const Reply buy =
      Trade(Ticket("2222", TOperationTypeEnum::OPERATION_BUY, {Goods("Картофель", 10, 25, "3")},
                   {{TPaymentTypeEnum::PAYMENT_CASH, 250}}));
  ASSERT_EQ(buy.code(), 0) << buy.text();
  const TKKMObject k = Register();
  EXPECT_DOUBLE_EQ(k.get_revenue(), -350.0);
  EXPECT_DOUBLE_EQ(k.get_cash_sum(), 150.0);
  EXPECT_EQ(k.get_non_nullable_sums(), (TSimpleNonNullableSum{250, 0, 0, 100}));
  const Reply x = Report(1);
  const Json& revenue = x.data().at("body").at("revenue");
  // The report states revenue as a positive amount with a separate negative flag.
  EXPECT_DOUBLE_EQ(MoneyOf(revenue.at("sum")), 350.0);
  EXPECT_EQ(revenue.at("is_negative"), true);
  EXPECT_DOUBLE_EQ(MoneyOf(x.data().at("body").at("cash_sum")), 150.0);
}

TEST_F(SimTicket, CopiesAreKeptForTheLastTenClosedShifts) {
  const auto sale = Ticket("1111", TOperationTypeEnum::OPERATION_SELL, {Goods("Хлеб", 1, 100, "1")},
                           {{TPaymentTypeEnum::PAYMENT_CASH, 100}});
  // Eleven shifts of one sale each are closed. Shift 1's copies are dropped and shifts 2 to 11
  // (ten shifts) remain.
  for (int shift = 1; shift <= 11; ++shift) {
    ASSERT_EQ(Trade(sale).code(), 0);
    ASSERT_EQ(Report(0).code(), 0);
  }
  const auto copy = [&](int32_t shift) {
    return sim.Post("/GetDocument",
                    json::ToJson(TSimpleReprintRequest{100101, "1111", true, 0, shift, 1, false}));
  };
  EXPECT_EQ(copy(1).code(), rc_transaction_not_found);
  EXPECT_EQ(copy(2).code(), 0);
  EXPECT_EQ(copy(11).code(), 0);
  // The counters since registration still count every ticket.
  ASSERT_EQ(Trade(sale).code(), 0);
  const Reply x = Report(1);
  // Twelve sales of 100 are counted since registration: 12 tickets and a running total of 1200.
  EXPECT_EQ(Row(x.data().at("body").at("ticket_operationsList"), 2).at("tickets_total_count"), 12);
  EXPECT_EQ(Register().get_non_nullable_sums()[2], 1200.0);
}

TEST_F(SimTicket, AutomaticWithdrawalEmptiesTheDrawerAtTheZReport) {
  // The flag is set on the first register in the admin list and saved back through /SaveKKM.
  Json reg = sim.Admin("/GetKKMList").data()[0];
  reg["auto_withdraw_money"] = true;
  ASSERT_EQ(sim.Admin("/SaveKKM", reg).code(), 0);
  ASSERT_EQ(Placement(0, 300).code(), 0);
  const Reply z = Report(0);
  ASSERT_EQ(z.code(), 0) << z.text();
  // The Z report's withdrawal entry shows the 300 deposited as one automatic withdrawal, leaving
  // the drawer empty.
  const Json& withdrawals = z.data().at("body").at("money_placementsList")[1];
  EXPECT_EQ(withdrawals.at("operations_count"), 1);
  EXPECT_DOUBLE_EQ(MoneyOf(withdrawals.at("operations_sum")), 300.0);
  EXPECT_DOUBLE_EQ(MoneyOf(z.data().at("body").at("cash_sum")), 0.0);
  EXPECT_DOUBLE_EQ(Register().get_cash_sum(), 0.0);
}

}  // namespace
}  // namespace fiscora::sim::test
