/*
 * Checks how protocol message types are read from and written as JSON, and how their number fields
 * become application values. MoneyValue and DateTimeValue turn the bills/coins and date/time parts
 * of common types into a double and a DateTime, and CommandTypeName names command numbers. The
 * JSON mapping reads request, ticket and report trees with key lookup that ignores case. Absent
 * parts stay at their construction values, numbered tax codes are never filled, and each class
 * writes its keys in a fixed order. On repeated assignment some lists append what each call reads,
 * while others are replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/date_time.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/proto/bind_taxation.h"
#include "model/proto/common.h"
#include "model/proto/message.h"
#include "model/proto/report.h"
#include "model/proto/ticket.h"

namespace proto {
namespace {

using fiscora::DateTime;
using fiscora::EncodeDateTime;
using fiscora::Json;
namespace json = fiscora::json;

// Collects the member names of value's JSON form in the order items() yields them. The expected
// lists below are not alphabetical, so they match only if the object keeps the order in which the
// class writes its keys.
template <class T>
std::vector<std::string> KeysOf(const T& value) {
  const Json object = json::ToJson(value);
  std::vector<std::string> keys;
  for (const auto& [key, v] : object.items()) keys.push_back(key);
  return keys;
}

// The value is bills plus coins / 100, negated on request: 1500 and 50 give 1500.5. Coins are not
// limited to 0–99, and bills span the whole uint64 range, so the largest count of bills becomes a
// double of that size.
TEST(MoneyValueTest, BillsPlusCoinsWithOptionalSign) {
  const struct {
    uint64_t bills;
    uint32_t coins;
    bool negate;
    double expected;
  } cases[] = {
      {1500, 50, false, 1500.5},
      {1500, 50, true, -1500.5},
      {0, 5, false, 0.05},
      {0, 250, false, 2.5},  // coins beyond 99 still count as hundredths
      {18446744073709551615u, 0, false, 18446744073709551615.0},  // bills are unsigned
      {7, 0, true, -7},
  };
  for (const auto& c : cases) {
    common::TMoney m;
    m.bills = c.bills;
    m.coins = c.coins;
    EXPECT_DOUBLE_EQ(MoneyValue(m, c.negate), c.expected) << c.bills << "." << c.coins;
  }
  // A negated zero is plain zero, so it is never shown as "-0.00".
  EXPECT_FALSE(std::signbit(MoneyValue(common::TMoney{}, true)));
}

// Fills each date and time field of a common::TDateTime; the parameters are uint32_t so that tests
// can pass values above 16 bits.
common::TDateTime MakeDateTime(uint32_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi,
                               uint32_t s) {
  common::TDateTime dt;
  dt.date.year = y;
  dt.date.month = mo;
  dt.date.day = d;
  dt.time.hour = h;
  dt.time.minute = mi;
  dt.time.second = s;
  return dt;
}

// A zero year, month or day gives the empty DateTime{} rather than an error. Only the low 16 bits
// count, so 65536 + 2024 reads as 2024, and month 65536 becomes 0 and therefore empty.
TEST(DateTimeValueTest, DocumentMomentsBecomeDateTimes) {
  const struct {
    common::TDateTime value;
    DateTime expected;
  } cases[] = {
      {MakeDateTime(2024, 8, 1, 12, 34, 56), EncodeDateTime(2024, 8, 1, 12, 34, 56, 0)},
      {MakeDateTime(2024, 0, 5, 12, 0, 0), DateTime{}},
      {MakeDateTime(0, 8, 1, 12, 0, 0), DateTime{}},
      {MakeDateTime(2024, 8, 0, 12, 0, 0), DateTime{}},
      {MakeDateTime(0, 0, 0, 0, 0, 0), DateTime{}},
      // Only the low 16 bits of each number count.
      {MakeDateTime(65536 + 2024, 65536 + 8, 65536 + 1, 65536 + 23, 65536 + 59, 65536 + 58),
       EncodeDateTime(2024, 8, 1, 23, 59, 58, 0)},
      {MakeDateTime(2024, 65536, 1, 0, 0, 0), DateTime{}},  // month cut to 0
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(DateTimeValue(c.value).value, c.expected.value)
        << c.value.date.year << "-" << c.value.date.month << "-" << c.value.date.day;
  }
}

// A nonzero part that names no real moment throws, unlike a zero part. The cases are hour 25, hour
// 65536 + 24 cut to 24 (so 24:00 is refused), 30 February even in the leap year 2024, month 13 and
// minute 60.
TEST(DateTimeValueTest, ImpossibleMomentIsAConversionError) {
  const common::TDateTime cases[] = {
      MakeDateTime(2024, 8, 1, 25, 0, 0), MakeDateTime(2024, 8, 1, 65536 + 24, 0, 0),  // cut to 24
      MakeDateTime(2024, 2, 30, 0, 0, 0), MakeDateTime(2024, 13, 1, 0, 0, 0),
      MakeDateTime(2024, 8, 1, 0, 60, 0),
  };
  for (const auto& c : cases) {
    // The streamed fields identify the failing case.
    EXPECT_THROW(DateTimeValue(c), json::ConversionError)
        << c.date.month << "/" << c.date.day << " " << c.time.hour << ":" << c.time.minute;
  }
}

// A response body fills request.ticket through AssignFromJson. The request's command is set by
// hand because it is neither read from nor written to JSON. The key operator lands in operator_,
// operation 2 reads as OPERATION_SELL and payment type 4 as PAYMENT_MOBILE. 12345678901 is larger
// than 2^32, yet it arrives whole.
TEST(TicketTest, ResponseBodyFillsTheTicketOfARequest) {
  const Json body = json::parse(R"({
    "operation":2,
    "date_time":{"date":{"year":2024,"month":8,"day":1},"time":{"hour":9,"minute":5,"second":0}},
    "operator":{"code":15,"name":"Cashier"},
    "amounts":{"total":{"bills":1500,"coins":50},"taken":{"bills":2000}},
    "printed_ticket":"http://check?i=1","printed_document_number":12345678901,
    "taxesList":[{"percent":12000,"sum":{"bills":160,"coins":77},"is_in_total_sum":true,
                  "tax_type":100,"taxation_type":7}],
    "paymentsList":[{"type":4,"sum":{"bills":1500,"coins":50}}]})");

  message::TRequest request;
  request.command = message::TCommandTypeEnum::COMMAND_TICKET;
  json::AssignFromJson(request.ticket, body);
  const ticket::TTicketRequest& t = request.ticket;

  EXPECT_STREQ(CommandTypeName(static_cast<int>(request.command)), "COMMAND_TICKET");
  EXPECT_EQ(t.operation, common::TOperationTypeEnum::OPERATION_SELL);
  EXPECT_DOUBLE_EQ(DateTimeValue(t.date_time).value, EncodeDateTime(2024, 8, 1, 9, 5, 0, 0).value);
  EXPECT_EQ(t.operator_.code, 15u);
  EXPECT_EQ(t.operator_.name, "Cashier");
  EXPECT_DOUBLE_EQ(MoneyValue(t.amounts.total, false), 1500.5);
  // taken has no coins key, which counts as 0 coins.
  EXPECT_DOUBLE_EQ(MoneyValue(t.amounts.taken, false), 2000);
  EXPECT_EQ(t.printed_document_number, 12345678901u);
  ASSERT_EQ(t.taxesList.size(), 1u);
  EXPECT_EQ(t.taxesList[0].percent, 12000u);  // 12 %
  EXPECT_DOUBLE_EQ(MoneyValue(t.taxesList[0].sum), 160.77);
  EXPECT_TRUE(t.taxesList[0].is_in_total_sum);
  // Numbered tax codes never come from JSON.
  EXPECT_EQ(t.taxesList[0].tax_type, 0u);
  EXPECT_EQ(t.taxesList[0].taxation_type, 0u);
  ASSERT_EQ(t.paymentsList.size(), 1u);
  EXPECT_EQ(t.paymentsList[0].type, common::TPaymentTypeEnum::PAYMENT_MOBILE);
  // Absent parts stay as construction made them.
  EXPECT_TRUE(t.itemsList.empty());
  EXPECT_DOUBLE_EQ(MoneyValue(t.amounts.change), 0);
  EXPECT_EQ(t.amounts.discount.name, "");
  // The body has no domain, so it keeps its construction value, DOMAIN_TRADING.
  EXPECT_EQ(t.domain.type, common::TDomainTypeEnum::DOMAIN_TRADING);
  // The request's command is not part of its JSON.
  EXPECT_EQ(json::ToJson(request).count("command"), 0u);
}

// AssignFromText parses and assigns in one step. Item types 1, 5 and 2 select commodity, discount
// and storno commodity, and each item fills only the part its type names. quantity 1500 is kept as
// the raw integer of the message.
TEST(TicketTest, ItemsKeepTheirOrderAndKinds) {
  ticket::TTicketRequest t;
  json::AssignFromText(t, R"({"itemsList":[
      {"type":1,"commodity":{"code":5,"name":"Bread","quantity":1500,
                             "price":{"bills":200},"sum":{"bills":300},
                             "taxesList":[{"percent":12000}],
                             "auxiliaryList":[{"key":"k","value":"v"}]}},
      {"type":5,"discount":{"name":"Promo","sum":{"bills":30}}},
      {"type":2,"storno_commodity":{"name":"Milk","quantity":1000}}]})");
  ASSERT_EQ(t.itemsList.size(), 3u);
  EXPECT_EQ(t.itemsList[0].type, ticket::TItemTypeEnum::ITEM_TYPE_COMMODITY);
  EXPECT_EQ(t.itemsList[0].commodity.quantity, 1500u);
  EXPECT_EQ(t.itemsList[0].commodity.taxesList.at(0).percent, 12000u);
  // "value" fills Value: key lookup ignores case.
  EXPECT_EQ(t.itemsList[0].commodity.auxiliaryList.at(0).Value, "v");
  EXPECT_EQ(t.itemsList[1].type, ticket::TItemTypeEnum::ITEM_TYPE_DISCOUNT);
  // Passing true negates the sum, so 30 bills read as -30.
  EXPECT_DOUBLE_EQ(MoneyValue(t.itemsList[1].discount.sum, true), -30);
  EXPECT_EQ(t.itemsList[2].type, ticket::TItemTypeEnum::ITEM_TYPE_STORNO_COMMODITY);
  EXPECT_EQ(t.itemsList[2].storno_commodity.name, "Milk");
}

// Writing uses the capitalised key Value; reading finds key and value in any case.
TEST(KeyValuePairTest, WrittenWithCapitalValueReadInAnyCase) {
  common::TKeyValuePair pair;
  pair.key = "k";
  pair.Value = "v";
  EXPECT_EQ(json::ToText(pair), R"({"key":"k","Value":"v"})");
  for (const char* text : {R"({"key":"a","value":"b"})", R"({"KEY":"a","VALUE":"b"})",
                           R"({"key":"a","Value":"b","value":"c"})"}) {
    const auto back = json::FromText<common::TKeyValuePair>(text);
    EXPECT_EQ(back.key, "a") << text;
    EXPECT_EQ(back.Value, "b") << text;
  }
}

// Absent revenue keeps its zero construction value with is_negative false. A time holding only an
// hour reads minutes and seconds as 0, so the moment is 21:00:00. tax_type 3 stays 0, payment 1
// reads as PAYMENT_CARD and placement operation 1 as MONEY_PLACEMENT_WITHDRAWAL. The absent
// operationsList stays empty.
TEST(ReportTest, ReportWithoutRevenueKeepsZeroRevenue) {
  const auto report = json::FromText<report::TZXReport>(R"({
    "date_time":{"date":{"year":2024,"month":8,"day":1},"time":{"hour":21}},
    "shift_number":3,"cash_sum":{"bills":100,"coins":1},"checksum":"abc",
    "sectionsList":[{"section_code":"1","operationsList":[{"operation":2,"count":4,
                     "sum":{"bills":500}}]}],
    "taxesList":[{"percent":12000,"tax_type":3,"operationsList":[{"operation":2,
                  "turnover":{"bills":500},"sum":{"bills":53,"coins":57}}]}],
    "ticket_operationsList":[{"operation":2,"tickets_count":4,
                              "paymentsList":[{"payment":1,"sum":{"bills":200},"count":1}]}],
    "money_placementsList":[{"operation":1,"operations_count":2}],
    "non_nullable_sumsList":[{"operation":2,"sum":{"bills":9000}}]})");
  EXPECT_EQ(report.revenue.sum.bills, 0u);
  EXPECT_EQ(report.revenue.sum.coins, 0u);
  EXPECT_FALSE(report.revenue.is_negative);
  EXPECT_EQ(report.shift_number, 3u);
  EXPECT_DOUBLE_EQ(DateTimeValue(report.date_time).value,
                   EncodeDateTime(2024, 8, 1, 21, 0, 0, 0).value);
  EXPECT_DOUBLE_EQ(MoneyValue(report.cash_sum), 100.01);
  ASSERT_EQ(report.sectionsList.size(), 1u);
  EXPECT_EQ(report.sectionsList[0].operationsList.at(0).count, 4u);
  ASSERT_EQ(report.taxesList.size(), 1u);
  EXPECT_EQ(report.taxesList[0].tax_type, 0u);
  EXPECT_DOUBLE_EQ(MoneyValue(report.taxesList[0].operationsList.at(0).sum), 53.57);
  EXPECT_EQ(report.ticket_operationsList.at(0).paymentsList.at(0).payment,
            common::TPaymentTypeEnum::PAYMENT_CARD);
  EXPECT_EQ(report.money_placementsList.at(0).operation,
            report::TMoneyPlacementEnum::MONEY_PLACEMENT_WITHDRAWAL);
  EXPECT_DOUBLE_EQ(MoneyValue(report.non_nullable_sumsList.at(0).sum), 9000);
  EXPECT_TRUE(report.operationsList.empty());
}

// Each row compares the written key order of a default-constructed class. The request writes no
// command key, and the nomenclature element writes ITEM in capitals. The report TTax writes
// neither sum nor is_in_total_sum, and neither TTax writes tax_type, which is never read either.
TEST(DocumentKeysTest, ClassesWriteTheirKeysInOrder) {
  const struct {
    std::vector<std::string> actual;
    std::vector<std::string> expected;
  } cases[] = {
      {KeysOf(ticket::TTicketRequest{}),
       {"operation", "date_time", "operator", "domain", "amounts", "extension_options",
        "offline_ticket_number", "printed_document_number_old", "printed_ticket", "fr_shift_number",
        "shift_document_number", "printed_document_number", "itemsList", "paymentsList",
        "taxesList", "ad_infosList"}},
      {KeysOf(ticket::TItem{}),
       {"type", "commodity", "storno_commodity", "markup", "storno_markup", "discount",
        "storno_discount"}},
      {KeysOf(ticket::TTax{}), {"percent", "sum", "is_in_total_sum"}},
      {KeysOf(report::TZXReport{}),
       {"date_time", "shift_number", "annulled_tickets", "cash_sum", "revenue", "open_shift_time",
        "close_shift_time", "checksum", "sectionsList", "operationsList", "discountsList",
        "markupsList", "total_resultList", "taxesList", "start_shift_non_nullable_sumsList",
        "ticket_operationsList", "money_placementsList", "non_nullable_sumsList"}},
      {KeysOf(report::TTax{}), {"percent", "operationsList"}},
      {KeysOf(message::TRequest{}),
       {"ticket", "close_shift", "report", "nomenclature", "service", "money_placement", "auth"}},
      {KeysOf(message::TResponse{}),
       {"result", "ticket", "report", "nomenclature", "service", "auth"}},
      {KeysOf(service::TRegInfo{}), {"kkm", "pos", "org"}},
      {KeysOf(reginfo::TOrgRegInfo{}),
       {"title", "address", "inn", "taxation_type", "okved", "tenantId"}},
      {KeysOf(nomenclature::TElement{}), {"type", "title", "parent_group_id", "id", "ITEM"}},
      {KeysOf(bind_taxation::TBindedTax{}), {"percent"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);

  // A fresh document is a complete tree of zeros.
  EXPECT_EQ(json::ToText(common::TDateTime{}),
            R"({"date":{"year":0,"month":0,"day":0},"time":{"hour":0,"minute":0,"second":0}})");
  EXPECT_EQ(json::ToText(ticket::TAmounts{}).find("null"), std::string::npos);
}

// TBindedTaxation's taxesList grows with each call, 12000 then 0, and the second call, lacking
// taxation_type, leaves the first call's 2 in place. TModifier's taxesList is replaced: it held
// two entries and now holds only 3.
TEST(DocumentListsTest, OwningListsAppendWhileArraysAreReplaced) {
  bind_taxation::TBindedTaxation taxation;
  json::AssignFromText(taxation, R"({"taxation_type":2,"taxesList":[{"percent":12000}]})");
  json::AssignFromText(taxation, R"({"taxesList":[{"percent":0}]})");
  ASSERT_EQ(taxation.taxesList.size(), 2u);
  EXPECT_EQ(taxation.taxesList[0].percent, 12000u);
  EXPECT_EQ(taxation.taxesList[1].percent, 0u);
  EXPECT_EQ(taxation.taxation_type, 2u);

  ticket::TModifier modifier;
  json::AssignFromText(modifier, R"({"taxesList":[{"percent":1},{"percent":2}]})");
  json::AssignFromText(modifier, R"({"taxesList":[{"percent":3}]})");
  ASSERT_EQ(modifier.taxesList.size(), 1u);
  EXPECT_EQ(modifier.taxesList[0].percent, 3u);
}

// Names exist for 0 to 8 and for 127. The neighbours 9, 126 and 128, a negative number and 255 all
// give UNKNOWN_COMMAND_TYPE.
TEST(CommandTypeTest, NamesOfCommandNumbers) {
  const struct {
    int command;
    const char* name;
  } cases[] = {
      {0, "COMMAND_SYSTEM"},          {1, "COMMAND_TICKET"},        {2, "COMMAND_CLOSE_SHIFT"},
      {3, "COMMAND_REPORT"},          {4, "COMMAND_NOMENCLATURE"},  {5, "COMMAND_INFO"},
      {6, "COMMAND_MONEY_PLACEMENT"}, {7, "COMMAND_CANCEL_TICKET"}, {8, "COMMAND_AUTH"},
      {127, "COMMAND_RESERVED"},      {9, "UNKNOWN_COMMAND_TYPE"},  {126, "UNKNOWN_COMMAND_TYPE"},
      {128, "UNKNOWN_COMMAND_TYPE"},  {-1, "UNKNOWN_COMMAND_TYPE"}, {255, "UNKNOWN_COMMAND_TYPE"},
  };
  for (const auto& c : cases) EXPECT_STREQ(CommandTypeName(c.command), c.name) << c.command;
}

}  // namespace
}  // namespace proto
