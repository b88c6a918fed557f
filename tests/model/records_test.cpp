/*
 * Tests the application records built on the JSON mapping: the register TKKMObject with its base
 * TSimpleDBClass, the ticket and other request bodies, operators, and the extended responses. Each
 * record writes a fixed key order and reads back what it writes, and absent keys keep their
 * construction values. Some members are derived rather than read; a register's manufacture date,
 * for one, is computed from its vendor_id. AnswerKindOf sorts a raw answer into ticket, report or
 * other before any typed reading, and ResultCodeName names result codes from a table with gaps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/date_time.h"
#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora {
namespace {

using proto::common::TTicketAdTypeEnum;

// The text of a date member at its construction value, expected throughout the constructed
// register and ticket.
constexpr const char* kZero = "1899-12-30T00:00:00.000";

// A new register starts with shift_document_number and fr_shift_number at 1, not 0. It writes
// reg_info and custom_data as null, both sum arrays as four zeros, and its id last.
TEST(KKMObjectTest, ConstructedRegisterIsWrittenWithConstructionValuesInKeyOrder) {
  const std::string expected =
      std::string() + R"({"manufacture_date":")" + kZero +
      R"(","reg_info":null,"req_num":0,)"
      R"("shift_document_number":1,"fr_shift_number":1,"vendor_id":"","is_offline":false,)"
      R"("is_blocked":false,"blocked_info":"","is_invalid_token":false,)"
      R"("offline_start_date":")" +
      kZero + R"(","offline_end_date":")" + kZero +
      R"(",)"
      R"("offline_ticket_number":0,"shift_state":0,)"
      R"("shift_open_date":")" +
      kZero + R"(","shift_close_date":")" + kZero +
      R"(",)"
      R"("cash_sum":0,"revenue":0,"non_nullable_sums":[0,0,0,0],)"
      R"("start_shift_non_nullable_sums":[0,0,0,0],"ads_info":[],"owner_id":0,)"
      R"("local_state":0,"ofd_id":0,"ofd_token":0,"ofd_uid":"","local_name":"",)"
      R"("use_software_vpn":false,"printer":{"id":0,"name":"","type":0},)"
      R"("auto_withdraw_money":false,)"
      R"("vat_certificate":{"series":"","number":"","is_printable":false},)"
      R"("custom_data":null,"bindings":[],"id":0})";
  TKKMObject kkm;
  // With both flags false AsJSON gives the compact text, identical to what json::write makes of
  // AsJSONObject() below.
  EXPECT_EQ(kkm.AsJSON(false, false), expected);
  // Through the base class the same text comes out: the methods act on the register.
  const TSimpleDBClass& base = kkm;
  EXPECT_EQ(base.AsJSON(false, false), expected);
  EXPECT_EQ(json::write(base.AsJSONObject()), expected);
}

// A default ticket contains no null anywhere: lists are [], nested records are objects of zero
// values, and markup and discount share one modifier shape. Sums here are plain numbers, not the
// bills and coins objects of the protocol types.
TEST(TicketRequestTest, EmptyTicketIsWrittenWithEmptyArraysAndNestedObjects) {
  const std::string modifier = R"({"name":"","sum":0,"taxes":[],"auxiliary":[]})";
  const std::string expected =
      std::string() +
      R"({"kkm_ofd_id":0,"pin":"","is_printable":false,"image_width":0,"operation":0,)"
      R"("date_time":")" +
      kZero +
      R"(",)"
      R"("operator":{"id":0,"name":"","access_pin":"","role":0,"owner_id":0,"email":"",)"
      R"("kkm_bindings":[]},"domain":{"type":0},"items":[],"payments":[],"taxes":[],)"
      R"("amounts":{"total":0,"taken":0,"change":0,"markup":)" +
      modifier + R"(,"discount":)" + modifier + R"(},"customer_iin_or_bin":"","auxiliary":[]})";
  EXPECT_EQ(json::ToText(TSimpleTicketRequest{}), expected);
}

// Fills one member of every kind, writes the ticket and checks two fragments, then requires that a
// read and a second write give identical text.
TEST(TicketRequestTest, FilledTicketRoundTripsThroughText) {
  TSimpleTicketRequest t;
  t.kkm_ofd_id = 42;
  t.pin = "1234";
  t.is_printable = true;
  t.operation = proto::common::TOperationTypeEnum::OPERATION_SELL;
  t.date_time = EncodeDateTime(2024, 8, 1, 12, 34, 56, 0);
  t.operator_.name = "Кассир";
  t.operator_.role = TKKMOperatorRole::lrCashier;
  TSimpleItem item;
  item.type = proto::ticket::TItemTypeEnum::ITEM_TYPE_COMMODITY;
  item.commodity.name = "Хлеб";
  item.commodity.quantity = 1.5;
  item.commodity.price = 200;
  item.commodity.sum = 300;
  // The four values land, in order, in taxation_type, percent, sum and is_in_total_sum, as the
  // expected fragment shows.
  item.commodity.taxes.push_back({0, 12, 32.14, true});
  t.items.push_back(item);
  t.payments.push_back({proto::common::TPaymentTypeEnum::PAYMENT_CARD, 300});
  t.amounts.total = 300;
  t.auxiliary.push_back({"note", "a/b"});

  const std::string text = json::ToText(t);
  // The DateTime is written as canonical text with milliseconds.
  EXPECT_NE(text.find(R"("date_time":"2024-08-01T12:34:56.000")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("quantity":1.5,"price":200,"sum":300,"taxes":[{"taxation_type":0,)"
                      R"("percent":12,"sum":32.14,"is_in_total_sum":true}])"),
            std::string::npos)
      << text;

  const auto back = json::FromText<TSimpleTicketRequest>(text);
  // Identical text after a full read and write shows nothing is lost, including the Cyrillic names
  // that travel as escapes.
  EXPECT_EQ(json::ToText(back), text);
  EXPECT_EQ(back.operator_.name, "Кассир");
  EXPECT_EQ(back.operator_.role, TKKMOperatorRole::lrCashier);
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].commodity.name, "Хлеб");
  EXPECT_DOUBLE_EQ(back.items[0].commodity.taxes.at(0).sum, 32.14);
  EXPECT_EQ(back.payments.at(0).type, proto::common::TPaymentTypeEnum::PAYMENT_CARD);
}

TEST(TicketRequestTest, PositionNameWithNulKeepsItsWholeText) {
  // A name read from an answer holding "\u0000" goes to the row text and back whole.
  const auto item =
      json::FromText<TSimpleItem>(R"({"commodity":{"name":"\u0410\u0000B","price":5}})");
  // Four bytes: two for the Cyrillic letter, then the NUL and B. The explicit length keeps the NUL
  // from ending the string.
  const std::string name("А\0B", 4);
  ASSERT_EQ(item.commodity.name, name);
  const std::string text = json::ToText(item);
  // On writing, the NUL is escaped again, so a second read yields the same four bytes.
  EXPECT_NE(text.find(R"("name":"\u0410\u0000B")"), std::string::npos) << text;
  EXPECT_EQ(json::FromText<TSimpleItem>(text).commodity.name, name);
}

// Report and reprint start with the shared prefix kkm_ofd_id, pin, is_printable and image_width,
// while the money placement writes only kkm_ofd_id and pin before its operation and sum. Enums are
// written as numbers, REPORT_SECTIONS as 2 and MONEY_PLACEMENT_WITHDRAWAL as 1, and the reprint's
// -1 stays signed.
TEST(RequestRecordsTest, BodiesHaveTheirKeysInOrder) {
  TSimpleReportRequest report;
  report.kkm_ofd_id = 7;
  report.report_type = proto::report::TReportTypeEnum::REPORT_SECTIONS;
  TSimpleMoneyPlacementRequest money;
  money.kkm_ofd_id = 7;
  money.operation = proto::report::TMoneyPlacementEnum::MONEY_PLACEMENT_WITHDRAWAL;
  money.sum = 1500.5;
  TSimpleReprintRequest reprint;
  reprint.fr_shift_number = -1;
  reprint.shift_document_number = 3;
  reprint.is_original = true;
  // The aggregate's values follow the order of the keys it writes.
  TOfdRecord ofd{"kz1", "Оператор", "ofd.kz", 443, "FSC", "https://check"};

  const struct {
    std::string actual;
    std::string expected;
  } cases[] = {
      {json::ToText(report),
       R"({"kkm_ofd_id":7,"pin":"","is_printable":false,"image_width":0,"report_type":2})"},
      {json::ToText(money), R"({"kkm_ofd_id":7,"pin":"","operation":1,"sum":1500.5})"},
      {json::ToText(reprint),
       R"({"kkm_ofd_id":0,"pin":"","is_printable":false,"image_width":0,)"
       R"("fr_shift_number":-1,"shift_document_number":3,"is_original":true})"},
      {json::ToText(ofd),
       R"({"uid":"kz1","name":"\u041e\u043f\u0435\u0440\u0430\u0442\u043e\u0440",)"
       R"("host":"ofd.kz","port":443,"vendorIdPrefix":"FSC","consumerAddress":"https://check"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(OperatorTest, RowTextReadsBackToTheSameOperator) {
  // lrSeniorCashier is written as role 2; the Cyrillic name goes out as escapes and comes back as
  // UTF-8.
  TKKMOperator op{15, "Айгуль", "0000", TKKMOperatorRole::lrSeniorCashier, 3, "a@b.kz", {1, 2}};
  const std::string text = json::ToText(op);
  EXPECT_EQ(text, R"({"id":15,"name":"\u0410\u0439\u0433\u0443\u043b\u044c","access_pin":"0000",)"
                  R"("role":2,"owner_id":3,"email":"a@b.kz","kkm_bindings":[1,2]})");
  const auto back = json::FromText<TKKMOperator>(text);
  EXPECT_EQ(back.name, op.name);
  EXPECT_EQ(back.role, op.role);
  EXPECT_EQ(back.kkm_bindings, op.kkm_bindings);
}

// Two registers as "/GetKKMList" returns them.
constexpr const char* kKKMList = R"([
  {"manufacture_date":"2030-01-01T00:00:00.000",
   "reg_info":{"kkm":{"point_of_payment_number":"1","terminal_number":"T1",
                      "fns_kkm_id":"010101","serial_number":"FSC0086400000","kkm_id":"77"},
               "pos":{"title":"Shop","address":"Almaty"},
               "org":{"title":"LLP","address":"Astana","inn":"123456789012",
                      "taxation_type":2,"okved":"47","tenantId":-5}},
   "req_num":12,"shift_document_number":7,"fr_shift_number":3,"vendor_id":"FSC0086400000",
   "is_offline":true,"is_blocked":false,"blocked_info":"","is_invalid_token":true,
   "offline_start_date":"2024-08-01T09:00:00.000","offline_end_date":"1899-12-30T00:00:00.000",
   "offline_ticket_number":4,"shift_state":1,
   "shift_open_date":"2024-08-01T08:30:00.000","shift_close_date":"2024-07-31T20:00:00.000",
   "cash_sum":1500.5,"revenue":-20.25,"non_nullable_sums":[100,0,2500.5,10],
   "start_shift_non_nullable_sums":[90,0,2000,10],
   "ads_info":[{"info":{"type":1,"version":3},"text":"Thanks"},
               {"info":{"type":4,"version":0},"text":"Ticket ${ticket_number}"}],
   "owner_id":9,"local_state":1,"ofd_id":555,"ofd_token":123456,"ofd_uid":"kz1",
   "local_name":"Main","use_software_vpn":true,"printer":{"id":2,"name":"BT","type":3},
   "auto_withdraw_money":true,"vat_certificate":{"series":"12","number":"34","is_printable":true},
   "custom_data":{"since":"2024-08-01T12:00:00","nested":{"n":[1,2.5,"x"]}},
   "bindings":[1,-2,9007199254740993],"id":31},
  {"vendor_id":"","reg_info":null,"custom_data":null,"id":32}
])";

TEST(KKMObjectTest, RegisterListReadsIntoRegistersAndWritesBackUnchangedInMeaning) {
  // The first entry fills nearly every member; the second gives only four keys, two of them null.
  const Json list = json::parse(kKKMList);
  ASSERT_TRUE(list.is_array());

  auto first = json::FromJson<TKKMObject>(list[0]);
  EXPECT_EQ(first.id, 31);
  EXPECT_EQ(first.get_vendor_id(), "FSC0086400000");
  EXPECT_EQ(first.get_fr_shift_number(), 3);
  EXPECT_EQ(first.get_shift_document_number(), 7);
  // shift_state 1 reads as ssOpened, local_state 1 as lsValuesConflict and printer type 3 as
  // ptBluetooth.
  EXPECT_EQ(first.get_shift_state(), TShiftState::ssOpened);
  EXPECT_EQ(first.get_shift_open_date(), EncodeDateTime(2024, 8, 1, 8, 30, 0, 0));
  EXPECT_DOUBLE_EQ(first.get_cash_sum(), 1500.5);
  EXPECT_DOUBLE_EQ(first.get_revenue(), -20.25);
  EXPECT_EQ(first.get_non_nullable_sums(), (TSimpleNonNullableSum{100, 0, 2500.5, 10}));
  EXPECT_EQ(first.get_start_shift_non_nullable_sums(), (TSimpleNonNullableSum{90, 0, 2000, 10}));
  EXPECT_TRUE(first.get_is_offline());
  EXPECT_TRUE(first.get_is_invalid_token());
  EXPECT_EQ(first.local_state, TKKMLocalState::lsValuesConflict);
  EXPECT_EQ(first.ofd_id, 555u);
  EXPECT_EQ(first.printer.type, TPrinterType::ptBluetooth);
  ASSERT_TRUE(first.reg_info.has_value());
  EXPECT_EQ(first.reg_info->kkm.fns_kkm_id, "010101");
  EXPECT_EQ(first.reg_info->org.tenantId, -5);
  // 9007199254740993 is 2^53 + 1, which no double holds exactly, so the bindings must stay 64-bit
  // integers from text to member.
  EXPECT_EQ(first.bindings, (std::vector<int64_t>{1, -2, 9007199254740993}));
  // The date of manufacture comes from the factory number, not from the JSON.
  EXPECT_EQ(first.manufacture_date(), EncodeDateTime(2021, 1, 2, 0, 0, 0, 0));

  const Json out = first.AsJSONObject();
  // Every other key read must be written back with an equal value; at throws if a key is missing
  // from the output.
  for (const auto& [key, value] : list[0].items()) {
    if (key == "manufacture_date" || key == "custom_data") continue;
    EXPECT_EQ(out.at(key), value) << key;
  }
  EXPECT_EQ(out.at("manufacture_date"), "2021-01-02T00:00:00.000");
  // custom_data comes back as it came, its date string in the written form.
  EXPECT_EQ(json::write(out.at("custom_data")),
            R"({"since":"2024-08-01T12:00:00.000","nested":{"n":[1,2.5,"x"]}})");
  // Copying a register through its own text (what a row copy does) loses nothing.
  const auto copy = json::FromText<TKKMObject>(first.AsJSON(false, false));
  EXPECT_EQ(copy.AsJSON(false, false), first.AsJSON(false, false));

  // "reg_info": null builds registration data of empty strings; written as an object.
  auto second = json::FromJson<TKKMObject>(list[1]);
  EXPECT_EQ(second.id, 32);
  // An explicit null builds the registration data instead of leaving it absent;
  // RegInfoAbsentStaysAbsent shows the other case.
  ASSERT_TRUE(second.reg_info.has_value());
  EXPECT_EQ(second.reg_info->kkm.fns_kkm_id, "");
  EXPECT_EQ(second.get_fr_shift_number(), 1);  // absent keys keep the construction values
  EXPECT_FALSE(second.custom_data.value.has_value());
  const std::string second_text = second.AsJSON(false, false);
  EXPECT_NE(second_text.find(R"("reg_info":{"kkm":{"point_of_payment_number":"",)"),
            std::string::npos)
      << second_text;
  EXPECT_NE(second_text.find(R"("custom_data":null)"), std::string::npos);

  // Custom data holding the largest double: read, saved as text and read again.
  const auto third = json::FromText<TKKMObject>(R"({"custom_data":{"m":1.7976931348623157e308}})");
  // The written text must carry the value in a form the reader accepts, or this second read would
  // throw.
  const auto copy_of_third = json::FromText<TKKMObject>(third.AsJSON(false, false));
  EXPECT_EQ(copy_of_third.custom_data.value->at("m").get<double>(),
            std::numeric_limits<double>::max());
}

// An absent reg_info stays empty and is written as null, unlike an explicit null, which builds an
// object of empty strings.
TEST(KKMObjectTest, RegInfoAbsentStaysAbsent) {
  const auto kkm = json::FromText<TKKMObject>(R"({"local_name":"X"})");
  EXPECT_FALSE(kkm.reg_info.has_value());
  EXPECT_NE(kkm.AsJSON(false, false).find(R"("reg_info":null)"), std::string::npos);
}

// The manufacture date is 2021-01-01 plus the milliseconds written after the first five characters
// of vendor_id. For FSCAB90061500, 90061500 ms is 1 day, 1 hour, 1 minute and 1.5 seconds, so the
// date is 2021-01-02 01:01:01.500. A leading minus counts back, so -86400000 gives 2020-12-31. The
// remaining rows give an empty DateTime: no number, a space, letters, a value beyond 64 bits, or a
// date past year 9999.
TEST(KKMObjectTest, ManufactureDateFollowsTheFactoryNumber) {
  const struct {
    const char* vendor_id;
    DateTime expected;
  } cases[] = {
      {"FSCAB86400000", EncodeDateTime(2021, 1, 2, 0, 0, 0, 0)},
      {"FSCAB0", EncodeDateTime(2021, 1, 1, 0, 0, 0, 0)},
      {"FSCAB90061500", EncodeDateTime(2021, 1, 2, 1, 1, 1, 500)},
      {"FSCAB-86400000", EncodeDateTime(2020, 12, 31, 0, 0, 0, 0)},
      {"ЗНМКZ86400000", EncodeDateTime(2021, 1, 2, 0, 0, 0, 0)},  // five characters, not bytes
      {"", DateTime{}},
      {"FSCAB", DateTime{}},
      {"FSC", DateTime{}},
      {"FSCAB12X", DateTime{}},
      {"FSCABX12", DateTime{}},
      {"FSCAB-", DateTime{}},
      {"FSCAB 12", DateTime{}},
      {"FSCAB99999999999999999999", DateTime{}},  // does not fit 64 bits
      {"FSCAB9223372036854775807", DateTime{}},   // past year 9999
  };
  for (const auto& c : cases) {
    // Only vendor_id is given, so every other member keeps its construction value.
    const auto kkm = json::FromJson<TKKMObject>(Json{{"vendor_id", c.vendor_id}});
    EXPECT_DOUBLE_EQ(kkm.manufacture_date().value, c.expected.value) << c.vendor_id;
    // The written manufacture_date follows the derived value in each case, the empty one included.
    EXPECT_EQ(kkm.AsJSONObject().at("manufacture_date"), FormatJsonDateTime(c.expected, false))
        << c.vendor_id;
  }
}

TEST(KKMObjectTest, ReadingManufactureDateChangesNothing) {
  TKKMObject kkm;
  const std::string before = kkm.AsJSON(false, false);
  // A manufacture_date in the input is ignored, so the written text stays as before.
  kkm.AssignFromJSON(R"({"manufacture_date":"2024-01-01T00:00:00.000"})");
  EXPECT_EQ(kkm.AsJSON(false, false), before);
}

// An array shorter than four fills only its leading elements: 9 and 8.5 overwrite the first two, 3
// and 4 stay, and the other sum array is untouched.
TEST(KKMObjectTest, ShortSumsArrayFillsOnlyItsElements) {
  TKKMObject kkm;
  kkm.AssignFromJSON(R"({"non_nullable_sums":[1,2,3,4]})");
  kkm.AssignFromJSON(R"({"non_nullable_sums":[9,8.5]})");
  EXPECT_EQ(kkm.get_non_nullable_sums(), (TSimpleNonNullableSum{9, 8.5, 3, 4}));
  EXPECT_EQ(kkm.get_start_shift_non_nullable_sums(), (TSimpleNonNullableSum{0, 0, 0, 0}));
}

TEST(ExtendedResponseTest, TicketResponseReadsDocumentRegistrationAndAds) {
  // unknown_key is ignored, body is kept as a raw tree, ad type 2 reads as TICKET_AD_POS, and a
  // reg_info holding only some parts fills just those.
  const auto r = json::FromText<TExtendedTicketResponse>(R"({
    "fiscal_id":"123456789","qr_code":"http://check?i=1","command_type":1,"is_offline":false,
    "kkm_local_name":"Main","operator_name":"Cashier","fr_shift_number":3,
    "shift_document_number":8,"shift_state":1,
    "reg_info":{"kkm":{"fns_kkm_id":"010101"},"org":{"title":"LLP"}},
    "vat_certificate":{"series":"12","number":"34","is_printable":true},
    "body":{"operation":2,"date_time":{"date":{"year":2024,"month":8,"day":1}}},
    "ads_info":[{"info":{"type":2,"version":1},"text":"Hi"}],
    "unknown_key":[1,2,3]})");
  EXPECT_EQ(r.fiscal_id, "123456789");
  EXPECT_EQ(r.command_type, 1);
  EXPECT_EQ(r.shift_state, TShiftState::ssOpened);
  ASSERT_TRUE(r.reg_info.has_value());
  EXPECT_EQ(r.reg_info->kkm.fns_kkm_id, "010101");
  EXPECT_EQ(r.reg_info->org.title, "LLP");
  EXPECT_TRUE(r.vat_certificate.is_printable);
  ASSERT_TRUE(r.body.value.has_value());
  EXPECT_EQ(r.body.value->at("operation"), 2);
  ASSERT_EQ(r.ads_info.size(), 1u);
  EXPECT_EQ(r.ads_info[0].info.type, TTicketAdTypeEnum::TICKET_AD_POS);
  EXPECT_EQ(r.ads_info[0].text, "Hi");

  // The ticket's own keys come before the inherited ones.
  const Json out = r.AsJSONObject();
  std::vector<std::string> keys;
  for (const auto& [key, value] : out.items()) keys.push_back(key);
  const std::vector<std::string> expected = {
      "fiscal_id",     "qr_code",          "command_type",
      "is_offline",    "is_invalid_token", "kkm_local_name",
      "operator_name", "fr_shift_number",  "shift_document_number",
      "shift_state",   "reg_info",         "vat_certificate",
      "body",          "ads_info"};
  EXPECT_EQ(keys, expected);
}

// Three inputs: both keys absent, both null, and both empty objects. reg_info is present whenever
// its key appears, even as null, while body holds a value only for a real object. reg_info is
// written as null exactly when it is absent.
TEST(ExtendedResponseTest, AbsentAndNullRegistrationData) {
  const struct {
    const char* text;
    bool reg_info;
    bool body;
  } cases[] = {
      {R"({"report_type":0})", false, false},
      {R"({"reg_info":null,"body":null})", true, false},
      {R"({"reg_info":{},"body":{}})", true, true},
  };
  for (const auto& c : cases) {
    const auto r = json::FromText<TExtendedReportResponse>(c.text);
    EXPECT_EQ(r.reg_info.has_value(), c.reg_info) << c.text;
    EXPECT_EQ(r.body.value.has_value(), c.body) << c.text;
    if (r.reg_info) {
      EXPECT_EQ(r.reg_info->pos.title, "") << c.text;
    }
    EXPECT_EQ(r.AsJSONObject().at("reg_info").is_null(), !c.reg_info) << c.text;
  }
}

TEST(ExtendedResponseTest, ReportResponseCarriesTypeAndPaymentTotals) {
  TExtendedReportResponse r;
  r.AssignFromJSON(R"({"report_type":1,"total_payments":[10.5,0,3],"command_type":3})");
  EXPECT_EQ(r.report_type, 1);
  EXPECT_EQ(r.total_payments, (std::vector<double>{10.5, 0, 3}));
  const std::string text = r.AsJSON(false, false);
  // rfind from position 0 checks only that the text starts with the prefix: the report's own keys,
  // then the shared command_type.
  EXPECT_EQ(text.rfind(R"({"report_type":1,"total_payments":[10.5,0,3],"command_type":3,)", 0), 0u)
      << text;
}

// As the cases show, a body object holding itemsList or amounts, in any case and with extra
// top-level keys allowed, makes a ticket. An integer report_type makes a report even without a
// body. The result is Other for a report_type beside a ticket body, a report_type that is a
// string, null or fraction, a body that is an array or a money movement, and a top-level value
// that is not an object.
TEST(ExtendedResponseTest, AnswerKindIsToldBeforeDrawing) {
  const struct {
    const char* data;
    TAnswerKind kind;
  } cases[] = {
      {R"({"fiscal_id":"1","body":{"operation":2,"itemsList":[],"amounts":{}}})",
       TAnswerKind::Ticket},
      {R"({"body":{"ItemsList":[]}})", TAnswerKind::Ticket},  // keys ignore case
      {R"({"body":{"amounts":{"total":{"bills":5}}}})", TAnswerKind::Ticket},
      {R"({"report_type":0,"body":{"shift_number":3,"taxesList":[]}})", TAnswerKind::Report},
      {R"({"REPORT_TYPE":3,"body":{}})", TAnswerKind::Report},
      {R"({"report_type":2})", TAnswerKind::Report},  // its missing body is told apart later
      // A cash deposit: an answer of the shared shape with a movement as its body.
      {R"({"command_type":6,"body":{"datetime":{},"operation":0,"sum":{"bills":500},)"
       R"("fr_shift_number":3,"operator":{"code":1}}})",
       TAnswerKind::Other},
      // A report type beside a ticket body, or one that is not a whole number.
      {R"({"report_type":0,"body":{"itemsList":[]}})", TAnswerKind::Other},
      {R"({"report_type":"0","body":{}})", TAnswerKind::Other},
      {R"({"report_type":null,"body":{}})", TAnswerKind::Other},
      {R"({"report_type":1.5,"body":{}})", TAnswerKind::Other},
      {R"({"fiscal_id":"1"})", TAnswerKind::Other},
      {R"({"body":{"itemsList":[]},"x":1})", TAnswerKind::Ticket},
      {R"({"body":[{"itemsList":[]}]})", TAnswerKind::Other},
      {R"({})", TAnswerKind::Other},
      {R"([{"report_type":0}])", TAnswerKind::Other},
      {R"("report_not_found")", TAnswerKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerKindOf(json::parse(c.data)), c.kind) << c.data;
}

// Names come from a table. 79 and 80 fall in its gap and, like 85, -1, 2^40 and INT64_MIN, give
// unknown_result, the same name that code 1 has.
TEST(ResultCodeTest, NamesFollowTheTableWithItsGap) {
  const struct {
    int64_t code;
    const char* name;
  } cases[] = {
      {0, "ok"},
      {1, "unknown_result"},
      {2, "invalid_fields"},
      {29, "operation_failed"},
      {65, "discount_and_markup_are_mutually_exclusive"},
      {78, "invalid_ofd_uid"},
      {79, "unknown_result"},
      {80, "unknown_result"},
      {81, "measure_unit_code_is_empty"},
      {84, "invalid_ofd_response"},
      {85, "unknown_result"},
      {-1, "unknown_result"},
      {int64_t{1} << 40, "unknown_result"},
      {INT64_MIN, "unknown_result"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ResultCodeName(c.code), c.name) << c.code;

  // The named constants carry the numbers of the table.
  EXPECT_STREQ(ResultCodeName(rc_kkm_is_blocked), "kkm_is_blocked");
  EXPECT_EQ(rc_kkm_is_blocked, 62);
  EXPECT_STREQ(ResultCodeName(rc_invalid_kkm_ofd), "invalid_kkm_ofd");
  EXPECT_EQ(rc_invalid_kkm_ofd, 83);
  EXPECT_STREQ(ResultCodeName(rc_paid_sum_is_less_than_total), "paid_sum_is_less_than_total");
}

}  // namespace
}  // namespace fiscora
