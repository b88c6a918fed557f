// Values that flow from an earlier answer into a later request.

#include "flows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/json_text.h"

namespace fiscora::replay {
namespace {

// Wraps `data` in the answer shape these tests use: a response_code of 0 and the payload under
// response_data, which is where the tracker finds values to learn.
Json Envelope(Json data) {
  return {{"response_code", 0}, {"response_data", std::move(data)}};
}

// One call of a session: its recorded request, then the recorded and the live
// answer (null live: the call gave no answer).
struct TCall {
  // Raw JSON text, parsed afresh on each replay so Apply can rewrite the parsed body in place.
  const char* request;
  Json recorded;
  Json live;
};

// Replays the calls through a tracker and gives the bodies each request sends.
std::vector<Json> Replay(const std::vector<TCall>& calls, TFlowTracker& flows) {
  std::vector<Json> sent;
  // Calls are numbered from 1, matching the "from call" numbers the tracker reports. Apply runs
  // before Learn, so a call can never take values from its own answer.
  for (size_t i = 0; i < calls.size(); ++i) {
    Json body = json::parse(calls[i].request);
    flows.Apply(i + 1, body);
    sent.push_back(std::move(body));
    // A null live answer is passed as nullptr, which tells the tracker the call gave no answer.
    flows.Learn(i + 1, calls[i].recorded, calls[i].live.is_null() ? nullptr : &calls[i].live);
  }
  return sent;
}

// Four calls that make a register. A recorded value that reappears in a later request under a
// matching name, or as kkm_ofd_id for an ofd_id, is swapped for its live value. "pin", "ofd_uid"
// and "local_name" stay as typed.
TEST(Flows, ANewRegistersIdentifiersFlowIntoTheRequestsThatNameIt) {
  TFlowTracker flows;
  const std::vector<Json> sent = Replay(
      {{R"({"pin":"1234","ofd_uid":"u-1"})", Envelope({{"vendor_id", "KTC00100"}}),
        Envelope({{"vendor_id", "KTC00200"}})},
       {R"({"id":0,"vendor_id":"KTC00100","ofd_uid":"u-1","local_name":"Тест","pin":"1234"})",
        Envelope({{"id", 4}, {"ofd_id", 100104}, {"local_name", "Тест"}}),
        Envelope({{"id", 9}, {"ofd_id", 100109}, {"local_name", "Тест"}})},
       {R"({"id":4,"owner_id":4,"ofd_id":100104,"local_name":"Тест","pin":"1234"})", Envelope({}),
        Envelope({})},
       {R"({"kkm_ofd_id":100104,"pin":"1111"})", Envelope({}), Envelope({})}},
      flows);
  // The factory number of "/GetVendorId" goes into the save.
  EXPECT_EQ(sent[1]["vendor_id"], "KTC00200");
  // The saved register's id (a small number, from the call right before) and its
  // ofd_id; "owner_id" is not the register's "id"; the name is the user's.
  EXPECT_EQ(sent[2], json::parse(R"({"id":9,"owner_id":4,"ofd_id":100109,"local_name":"Тест",)"
                                 R"("pin":"1234"})"));
  // "kkm_ofd_id" takes "ofd_id", from two calls back.
  EXPECT_EQ(sent[3]["kkm_ofd_id"], 100109);
}

// The recorded sale reports shift 1, document 1; the live one reports shift 57, document 12. The
// copy request names shift 1 and document 1.
TEST(Flows, ACopyTakesTheShiftAndDocumentNumbersOfTheSaleRightBeforeIt) {
  const Json sale_recorded = Envelope(
      {{"fr_shift_number", 1}, {"shift_document_number", 1}, {"body", {{"fr_shift_number", 1}}}});
  const Json sale_live = Envelope({{"fr_shift_number", 57},
                                   {"shift_document_number", 12},
                                   {"body", {{"fr_shift_number", 57}}}});
  const char* copy = R"({"kkm_ofd_id":0,"pin":"1111","is_printable":true,"image_width":0,)"
                     R"("fr_shift_number":1,"shift_document_number":1,"is_original":false})";
  {
    TFlowTracker flows;
    const std::vector<Json> sent = Replay(
        {{R"({"pin":"1111"})", sale_recorded, sale_live}, {copy, Envelope({}), Envelope({})}},
        flows);
    // 1 is a small number, yet it takes 57 because the sale is the call right before the copy.
    EXPECT_EQ(sent[1]["fr_shift_number"], 57);
    EXPECT_EQ(sent[1]["shift_document_number"], 12);
    // Members the sale's answer does not hold are sent as they were typed.
    EXPECT_EQ(sent[1]["is_printable"], true);
    EXPECT_EQ(sent[1]["image_width"], 0);
  }
  {
    // Small numbers only flow from the call right before: after a report they
    // are taken as typed.
    TFlowTracker flows;
    const std::vector<Json> sent = Replay(
        {{R"({"pin":"1111"})", sale_recorded, sale_live},
         {R"({"report_type":1})", Envelope({{"report_type", 1}}), Envelope({{"report_type", 1}})},
         {copy, Envelope({}), Envelope({})}},
        flows);
    // With the report between them, the sale is two calls back, so the recorded 1 stays instead of
    // becoming 57.
    EXPECT_EQ(sent[2]["fr_shift_number"], 1);
  }
}

// Every recorded value here changes in the live answer, and the test expects none of them to reach
// the second request.
TEST(Flows, TrivialValuesAndValuesTheClientSentFirstNeverFlow) {
  TFlowTracker flows;
  const std::vector<Json> sent = Replay(
      {{R"({"items":[{"name":"Хлеб","section_code":"DEPT-12"}],"pin":"1111"})",
        Envelope({{"itemsList", {{{"name", "Хлеб"}, {"section_code", "DEPT-12"}}}},
                  {"report_type", 1},
                  {"type", 3},
                  {"is_offline", false},
                  {"blocked_info", ""},
                  {"shift_open_date", "1899-12-30T00:00:00.000"},
                  {"pin", "7777"}}),
        Envelope({{"itemsList", {{{"name", "Хлеб!"}, {"section_code", "DEPT-13"}}}},
                  {"report_type", 2},
                  {"type", 4},
                  {"is_offline", true},
                  {"blocked_info", "blocked"},
                  {"shift_open_date", "2026-03-02T15:00:00.000"},
                  {"pin", "8888"}})},
       {R"({"name":"Хлеб","section_code":"DEPT-12","report_type":1,"type":3,"is_offline":false,)"
        R"("blocked_info":"","shift_open_date":"1899-12-30T00:00:00.000","pin":"7777"})",
        Envelope({}), Envelope({})}},
      flows);
  // All members are sent as typed: "name" and "section_code" (the client wrote both in call 1),
  // the two small numbers, false, the empty string, the date-time and "pin".
  EXPECT_EQ(sent[1], json::parse(R"({"name":"Хлеб","section_code":"DEPT-12","report_type":1,)"
                                 R"("type":3,"is_offline":false,"blocked_info":"",)"
                                 R"("shift_open_date":"1899-12-30T00:00:00.000","pin":"7777"})"));
  // The client's values are recorded by value, key and call number; the same value with a call
  // number of 0, or under another key, gives false.
  EXPECT_TRUE(flows.SentByClient(Json("Хлеб"), "name", 1));
  EXPECT_FALSE(flows.SentByClient(Json("Хлеб"), "name", 0));
  EXPECT_FALSE(flows.SentByClient(Json("Хлеб"), "title", 1));
}

// Both recorded elements hold cash_sum 1500 and the same date-time, so the value alone cannot say
// which live element applies.
TEST(Flows, ARegisterCopiedFromAListTakesEveryValueFromItsOwnElement) {
  TFlowTracker flows;
  const Json recorded = Envelope(Json::array({{{"id", 1},
                                               {"ofd_id", 100101},
                                               {"cash_sum", 1500},
                                               {"shift_open_date", "2026-03-01T09:00:00.000"}},
                                              {{"id", 2},
                                               {"ofd_id", 100102},
                                               {"cash_sum", 1500},
                                               {"shift_open_date", "2026-03-01T09:00:00.000"}}}));
  const Json live = Envelope(Json::array({{{"id", 1},
                                           {"ofd_id", 100101},
                                           {"cash_sum", 1700},
                                           {"shift_open_date", "2026-03-02T09:00:00.000"}},
                                          {{"id", 2},
                                           {"ofd_id", 100102},
                                           {"cash_sum", 2200},
                                           {"shift_open_date", "2026-03-02T10:00:00.000"}}}));
  const std::vector<Json> sent = Replay(
      {{R"({"pin":"1234"})", recorded, live},
       {R"({"shift_open_date":"2026-03-01T09:00:00.000","cash_sum":1500,"ofd_id":100102,"id":2,)"
        R"("pin":"1234"})",
        Envelope({}), Envelope({})}},
      flows);
  // The request's ofd_id 100102 and id 2 pick the second element, so cash_sum becomes 2200, not
  // the first element's 1700.
  EXPECT_EQ(sent[1]["cash_sum"], 2200);
  EXPECT_EQ(sent[1]["shift_open_date"], "2026-03-02T10:00:00.000");
}

TEST(Flows, AListThatCameBackOfAnotherLengthIsPassedOverForAnOlderAnswer) {
  TFlowTracker flows;
  const Json list_live =
      Envelope(Json::array({{{"ofd_id", 100101}}, {{"ofd_id", 100102}}, {{"ofd_id", 100109}}}));
  // Call 2 is the later answer that holds 100104, but its live list has three elements against two
  // recorded, so its positions cannot be paired with the recorded ones.
  Replay({{R"({"pin":"1234"})", Envelope({{"ofd_id", 100104}}), Envelope({{"ofd_id", 100109}})},
          {R"({"pin":"1234"})", Envelope(Json::array({{{"ofd_id", 100101}}, {{"ofd_id", 100104}}})),
           list_live}},
         flows);
  Json sale = json::parse(R"({"kkm_ofd_id":100104,"pin":"1111"})");
  // Called directly, Apply returns one TFlow per rewritten value, naming the body path and the
  // call the value came from.
  const std::vector<TFlow> made = flows.Apply(3, sale);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].path, "kkm_ofd_id");
  EXPECT_EQ(made[0].from_call, 1u);  // not the list, whose second element is another register now
  EXPECT_EQ(sale["kkm_ofd_id"], 100109);
}

TEST(Flows, AValueOnlyAFailedCallHandedOutStaysAsRecorded) {
  TFlowTracker flows;
  // Json() is null, so Replay passes no live answer for call 1, and its id and vendor_id have no
  // live value to take.
  const std::vector<Json> sent =
      Replay({{R"({"pin":"1234"})", Envelope({{"id", 4}, {"vendor_id", "KTC00100"}}), Json()},
              {R"({"id":4,"vendor_id":"KTC00100","pin":"1234"})", Envelope({}), Envelope({})}},
             flows);
  EXPECT_EQ(sent[1], json::parse(R"({"id":4,"vendor_id":"KTC00100","pin":"1234"})"));
  // Handed out by the service all the same: it is not the client's value.
  EXPECT_FALSE(flows.SentByClient(Json("KTC00100"), "vendor_id", 2));
}

}  // namespace
}  // namespace fiscora::replay
