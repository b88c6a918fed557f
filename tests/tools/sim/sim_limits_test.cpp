// Counters and sums at their largest: a ticket or cash movement that would take
// a register's cash, revenue, non-resettable sums, counts or numbers, a sum of
// the ticket itself or a sum of the shift's report past its largest value is
// refused with a result code, and the register stays as it was.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "sim_clock.h"
#include "sim_state.h"
#include "support/sim_test_client.h"

namespace fiscora::sim::test {
namespace {

using proto::common::TOperationTypeEnum;
using proto::common::TPaymentTypeEnum;
using proto::ticket::TItemTypeEnum;

constexpr double kLargest = 1e13;  // tenge: the largest amount

TSimpleItem Line(double price, const std::string& section,
                 TItemTypeEnum type = TItemTypeEnum::ITEM_TYPE_COMMODITY) {
  return Goods("Позиция", 1, price, section, type);
}

Json Sale(std::vector<TSimpleItem> items, TPaymentTypeEnum type, const std::vector<double>& sums) {
  std::vector<std::pair<TPaymentTypeEnum, double>> payments;
  for (double sum : sums) payments.emplace_back(type, sum);
  return json::ToJson(
      Ticket("1111", TOperationTypeEnum::OPERATION_SELL, std::move(items), payments));
}

Json Placement(int operation, double sum) {
  return Json{{"kkm_ofd_id", 100101}, {"pin", "1111"}, {"operation", operation}, {"sum", sum}};
}

// A ticket that sells the largest amount in section 1 and cancels all but 1
// tenge of it in section 2.
Json SectionsTicket() {
  return Sale(
      {Line(kLargest, "1"), Line(kLargest - 1, "2", TItemTypeEnum::ITEM_TYPE_STORNO_COMMODITY)},
      TPaymentTypeEnum::PAYMENT_CASH, {1});
}

// The moment of the tests' clock as a document date: a shift opened then is open.
double TestNow() {
  return ToDays(ToLocal(TestClock().clock()()));
}

void OpenShift(Register& r) {
  r.shift_open = true;
  r.shift_open_date = TestNow();
}

TEST(SimLimits, NothingTurnsOverAtItsLargestValue) {
  const Tiyn largest = kMaxAmount;
  const auto sale_of = [](double tenge, TPaymentTypeEnum type = TPaymentTypeEnum::PAYMENT_CASH) {
    return [=](const SimFixture& sim) {
      return sim.Post("/TradeOperation", Sale({Line(tenge, "1")}, type, {tenge}));
    };
  };
  const auto placement = [](int operation, double tenge) {
    return [=](const SimFixture& sim) {
      return sim.Post("/MoneyPlacement", Placement(operation, tenge));
    };
  };
  struct Case {
    const char* name;
    std::function<void(Register&)> seed;  // register 100101 as an earlier run left it
    std::function<Reply(const SimFixture&)> call;
    int code;
    std::function<void(const SimFixture&)> before_call = nullptr;
  };
  const Case cases[] = {
      {"the cash at the largest amount, a cash sale", [&](Register& r) { r.cash_sum = largest; },
       sale_of(1), rc_operation_failed},
      {"the cash at the largest amount, a deposit", [&](Register& r) { r.cash_sum = largest; },
       placement(0, 0.01), rc_operation_failed},
      {"the non-resettable sum of sales at the largest amount, a card sale",
       [&](Register& r) { r.non_nullable[kSell] = largest; },
       sale_of(1, TPaymentTypeEnum::PAYMENT_CARD), rc_operation_failed},
      {"the shift's document number at its largest, a sale",
       [](Register& r) {
         OpenShift(r);
         r.shift_document_number = std::numeric_limits<int32_t>::max();
       },
       sale_of(1), rc_operation_failed},
      {"the shift's document number at its largest, a deposit",
       [](Register& r) {
         OpenShift(r);
         r.shift_document_number = std::numeric_limits<int32_t>::max();
       },
       placement(0, 1), rc_operation_failed},
      {"the register's document number at its largest, a deposit",
       [](Register& r) { r.printed_document_number = std::numeric_limits<uint64_t>::max(); },
       placement(0, 1), rc_operation_failed},
      {"the shift number at its largest, a Z report",
       [](Register& r) {
         OpenShift(r);
         r.fr_shift_number = std::numeric_limits<int32_t>::max();
       },
       [](const SimFixture& sim) {
         return sim.Post("/ZXReport",
                         Json{{"kkm_ofd_id", 100101}, {"pin", "1111"}, {"report_type", 0}});
       },
       rc_operation_failed},
      {"the count of sales at its largest, a sale",
       [](Register& r) { r.tickets_total[kSell] = std::numeric_limits<uint32_t>::max(); },
       sale_of(1), rc_operation_failed},
      {"the count of deposits at its largest, a deposit",
       [](Register& r) { r.placements_total[kDeposit] = std::numeric_limits<uint32_t>::max(); },
       placement(0, 1), rc_operation_failed},
      {"32 lines and 32 cash payments of the largest amount", [](Register&) {},
       [](const SimFixture& sim) {
         return sim.Post("/TradeOperation",
                         Sale(std::vector<TSimpleItem>(32, Line(kLargest, "1")),
                              TPaymentTypeEnum::PAYMENT_CASH, std::vector<double>(32, kLargest)));
       },
       rc_invalid_fields},
      {"markups adding up past the largest amount", [](Register&) {},
       [](const SimFixture& sim) {
         return sim.Post("/TradeOperation",
                         Sale({Line(1, "1"), Markup(kLargest), Markup(kLargest)},
                              TPaymentTypeEnum::PAYMENT_CASH, {kLargest, kLargest, 1}));
       },
       rc_invalid_fields},
      {"a second ticket taking a section's sales past the largest amount", [](Register&) {},
       [](const SimFixture& sim) { return sim.Post("/TradeOperation", SectionsTicket()); },
       rc_operation_failed,
       [](const SimFixture& sim) {
         const Reply first = sim.Post("/TradeOperation", SectionsTicket());
         EXPECT_EQ(first.code(), 0) << first.text();
       }},
      // An earlier version may have left a counter past the largest amount: the
      // file still loads, and what brings the counter back is served.
      {"the cash past the largest amount, a withdrawal",
       [&](Register& r) { r.cash_sum = 2 * largest; }, placement(1, 1), 0},
  };
  for (const Case& c : cases) {
    const TempDataFile file("limits.json");
    State earlier = MakeDemoState("1234");
    c.seed(earlier.registers[0]);
    WriteEarlierDataFile(file.path, earlier);
    std::string before;
    {
      SimFixture sim(WithDataFile(file.path));
      ASSERT_TRUE(sim.started()) << c.name << ": " << sim.error();
      if (c.before_call) c.before_call(sim);
      before = json::ToText(sim.server().service().Snapshot().registers[0]);
      const Reply r = c.call(sim);
      EXPECT_EQ(r.code(), c.code) << c.name << ": " << r.text();
      if (c.code == 0) continue;
      EXPECT_EQ(r.status, 400) << c.name;
      const std::string why = r.text();
      EXPECT_TRUE(why.find("10000000000000.00") != std::string::npos ||
                  why.find("used up") != std::string::npos ||
                  why.find("at its largest") != std::string::npos)
          << c.name << ": the reason names the limit: " << why;
    }
    // Refused, it changed nothing, in memory or in the data file.
    SimFixture restarted(WithDataFile(file.path));
    ASSERT_TRUE(restarted.started()) << c.name << ": " << restarted.error();
    EXPECT_EQ(json::ToText(restarted.server().service().Snapshot().registers[0]), before) << c.name;
  }
}

}  // namespace
}  // namespace fiscora::sim::test
