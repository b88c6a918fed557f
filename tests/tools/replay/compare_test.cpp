// The comparison rules: what may differ between a recorded and a live answer,
// and how the first difference is named.

#include "compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/json_text.h"

namespace fiscora::replay {
namespace {

// A ticket answer as fiscora-sim gives it, cut to what the cases need.
const char* kTicket = R"({"response_code":0,"response_data":{
  "fiscal_id":"2183649211","qr_code":"http://consumer.test/?i=2183649211&f=010100100101",
  "kkm_local_name":"Касса №1","fr_shift_number":3,"shift_document_number":7,
  "body":{"date_time":{"date":{"year":2026,"month":3,"day":2},"time":{"hour":15,"minute":0,"second":0}},
    "amounts":{"total":{"bills":880,"coins":50},"change":{"bills":119,"coins":50}},
    "printed_ticket":"http://consumer.test/?i=2183649211","printed_document_number":42,
    "itemsList":[{"type":1,"commodity":{"name":"Хлеб","quantity":2000}},
                 {"type":1,"commodity":{"name":"Молоко","quantity":1000}}]},
  "custom":{"opened":"2026-03-02T15:00:00.000","count":1}}})";

// The ticket with `edit` applied to a copy of it.
Json Edited(const std::function<void(Json&)>& edit) {
  // Parses a fresh copy on each call, so one case's edit never carries over into the next.
  Json j = json::parse(kTicket);
  edit(j);
  return j;
}

// One row of the rule table: the edit made to the live copy, the --ignore entries, whether strict
// mode is on, and the difference text expected.
struct TRuleCase {
  const char* name;
  std::function<void(Json&)> live_edit;
  std::vector<std::string> ignore;
  bool strict;
  const char* difference;  // "" when the answers match
};

TEST(CompareRules, TableOfRecordedAgainstLiveAnswers) {
  const Json recorded = json::parse(kTicket);
  // Without strict mode, identifiers such as fiscal_id, the QR link, shift and document numbers,
  // times and any value that reads as a date text may differ; strict mode compares them all, and a
  // missing or extra key is a difference in either mode.
  const std::vector<TRuleCase> cases = {
      {"equal", [](Json&) {}, {}, false, ""},
      {"volatile members differ",
       [](Json& j) {
         j["response_data"]["fiscal_id"] = "9999";
         j["response_data"]["qr_code"] = "http://consumer.test/?i=9999";
         j["response_data"]["fr_shift_number"] = 4;
         j["response_data"]["shift_document_number"] = 1;
         j["response_data"]["body"]["date_time"]["time"]["hour"] = 16;
         j["response_data"]["body"]["printed_ticket"] = "x";
         j["response_data"]["body"]["printed_document_number"] = 43;
       },
       {},
       false,
       ""},
      {"a date text under any key",
       [](Json& j) { j["response_data"]["custom"]["opened"] = "2026-03-03T09:30:00.000"; },
       {},
       false,
       ""},
      {"strict compares volatile members",
       [](Json& j) { j["response_data"]["fiscal_id"] = "9999"; },
       {},
       true,
       R"(response_data.fiscal_id: recorded "2183649211", now "9999")"},
      {"strict compares dates",
       [](Json& j) { j["response_data"]["custom"]["opened"] = "2026-03-03T09:30:00.000"; },
       {},
       true,
       R"(response_data.custom.opened: recorded "2026-03-02T15:00:00.000", now "2026-03-03T09:30:00.000")"},
      {"a kept member differs",
       [](Json& j) { j["response_data"]["body"]["amounts"]["total"]["bills"] = 890; },
       {},
       false,
       "response_data.body.amounts.total.bills: recorded 880, now 890"},
      {"a kept text differs in an array element",
       [](Json& j) { j["response_data"]["body"]["itemsList"][1]["commodity"]["name"] = "Кефир"; },
       {},
       false,
       R"(response_data.body.itemsList[1].commodity.name: recorded "Молоко", now "Кефир")"},
      {"a missing key",
       [](Json& j) { j["response_data"].erase("kkm_local_name"); },
       {},
       false,
       R"(response_data.kkm_local_name: recorded "Касса №1", now (missing))"},
      {"a missing volatile key still counts",
       [](Json& j) { j["response_data"].erase("fiscal_id"); },
       {},
       false,
       R"(response_data.fiscal_id: recorded "2183649211", now (missing))"},
      {"an extra key",
       [](Json& j) { j["response_data"]["is_offline"] = true; },
       {},
       false,
       "response_data.is_offline: recorded (missing), now true"},
      {"an array of another length",
       [](Json& j) { j["response_data"]["body"]["itemsList"].erase(1); },
       {},
       false,
       "response_data.body.itemsList: recorded 2 elements, now 1 element"},
      {"another JSON type",
       [](Json& j) { j["response_data"]["body"]["amounts"] = "none"; },
       {},
       false,
       R"(response_data.body.amounts: recorded {"total":{"bills":880,"coins":50},"change":{"bills":119,"coins":50}}, now "none")"},
      {"a whole number equals the same fraction",
       [](Json& j) { j["response_data"]["body"]["amounts"]["total"]["bills"] = 880.0; },
       {},
       false,
       ""},
      {"--ignore a key: value and presence",
       [](Json& j) {
         j["response_data"].erase("kkm_local_name");
         j["response_data"]["body"]["itemsList"][0]["kkm_local_name"] = "x";
       },
       {"kkm_local_name"},
       false,
       ""},
      {"--ignore a path with any position",
       [](Json& j) {
         j["response_data"]["body"]["itemsList"][0]["commodity"]["quantity"] = 1;
         j["response_data"]["body"]["itemsList"][1]["commodity"]["quantity"] = 1;
       },
       {"response_data.body.itemsList[*].commodity.quantity"},
       false,
       ""},
      {"--ignore a path leaves the same key elsewhere",
       [](Json& j) { j["response_data"]["body"]["itemsList"][1]["commodity"]["quantity"] = 1; },
       {"response_data.body.itemsList[0].commodity.quantity"},
       false,
       "response_data.body.itemsList[1].commodity.quantity: recorded 1000, now 1"},
      {"--ignore adds to --strict",
       [](Json& j) { j["response_data"]["fiscal_id"] = "9999"; },
       {"$.response_data.fiscal_id"},
       true,
       ""},
  };
  // A mismatch at the top level has no key to name, so the path is shown as (answer).
  TRenamedIdentifiers none;
  const std::optional<TDifference> whole =
      CompareJson(Json{{"a", 1}}, Json::array(), MakeCompareRules(false), none);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Text(), R"((answer): recorded {"a":1}, now [])");
  for (const TRuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCompareRules rules = MakeCompareRules(c.strict);
    // Each pattern must be accepted, so a refused pattern fails the case instead of silently
    // ignoring nothing.
    for (const std::string& i : c.ignore) ASSERT_TRUE(AddIgnore(rules, i)) << i;
    TRenamedIdentifiers renamed;
    // Each case gets its own TRenamedIdentifiers, since that record carries identifier pairings
    // from one comparison into the next.
    const std::optional<TDifference> d = CompareJson(recorded, Edited(c.live_edit), rules, renamed);
    // An empty expected text means no difference may be found; the streamed d->Text() is only
    // evaluated when the assertion fails, that is when d holds a value.
    if (std::string(c.difference).empty()) {
      EXPECT_FALSE(d) << d->Text();
    } else {
      ASSERT_TRUE(d);
      EXPECT_EQ(d->Text(), c.difference);
    }
  }
}

// A register the service saved, as "/SaveKKM" answers it.
Json Register(const std::string& vendor_id, int id, const std::string& uid) {
  // Builds a saved-register answer whose factory number appears twice, inside reg_info and as
  // vendor_id, and whose ofd_id follows from id: id 4 gives 100104.
  return {{"response_code", 0},
          {"response_data",
           {{"reg_info", {{"kkm", {{"serial_number", vendor_id}, {"terminal_number", "4"}}}}},
            {"vendor_id", vendor_id},
            {"ofd_uid", uid},
            {"ofd_id", 100100 + id},
            {"id", id}}}};
}

TEST(CompareRules, IdentifiersTheServiceHandsOutMayDifferButOnlyConsistently) {
  const TCompareRules rules = MakeCompareRules(false);
  // renamed is shared by the calls below, so each comparison sees the pairings earlier ones
  // learned: after KTC00100 is paired with KTC00200, a third number for it is refused, as is a
  // second recorded number mapped to KTC00200.
  TRenamedIdentifiers renamed;
  // A register saved on another service: every identifier differs, the factory
  // number also in the registration data, which comes before "vendor_id".
  EXPECT_FALSE(
      CompareJson(Register("KTC00100", 4, "u-1"), Register("KTC00200", 9, "u-1"), rules, renamed));
  // The same register listed later keeps its new factory number...
  EXPECT_FALSE(
      CompareJson(Register("KTC00100", 4, "u-1"), Register("KTC00200", 9, "u-1"), rules, renamed));
  // ...and may not come back with another one.
  std::optional<TDifference> d =
      CompareJson(Register("KTC00100", 4, "u-1"), Register("KTC00300", 9, "u-1"), rules, renamed);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Text(),
            R"(response_data.reg_info.kkm.serial_number: recorded "KTC00100", now "KTC00300" )"
            R"((it came back as "KTC00200" before))");
  // Two recorded factory numbers may not become one.
  d = CompareJson(Register("KTC00999", 5, "u-1"), Register("KTC00200", 5, "u-1"), rules, renamed);
  ASSERT_TRUE(d);
  // note holds the explanation alone; Text() appends it in parentheses after the two values, as
  // the previous expectation shows.
  EXPECT_EQ(d->note, R"(that stands for "KTC00100" already)");
  // Short texts are told apart only within their key: the terminal "4" that
  // stayed "4" says nothing about a section "4".
  const Json section = {{"section_code", "4"}};
  EXPECT_FALSE(CompareJson(section, section, rules, renamed));

  // Under --strict every identifier must come back as recorded.
  TRenamedIdentifiers strict_renamed;
  // A separate record keeps the pairings learned above out of the strict check.
  d = CompareJson(Register("KTC00100", 4, "u-1"), Register("KTC00200", 9, "u-1"),
                  MakeCompareRules(true), strict_renamed);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->path, "response_data.reg_info.kkm.serial_number");
}

TEST(CompareRules, AnIdentifierTheClientSentFirstMustComeBackExactly) {
  const TCompareRules rules = MakeCompareRules(false);
  TRenamedIdentifiers renamed;
  // The user typed the register's ofd_id when saving it.
  const TSentByClient typed = [](const Json& value, std::string_view key) {
    return key == "ofd_id" && value == 100104;
  };
  const std::optional<TDifference> d =
      CompareJson(Json{{"ofd_id", 100104}}, Json{{"ofd_id", 100105}}, rules, renamed, typed);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Text(), "ofd_id: recorded 100104, now 100105");
  // A value that is no identifier never changes by that rule.
  EXPECT_TRUE(CompareJson(Json{{"cash_sum", 10}}, Json{{"cash_sum", 11}}, rules, renamed));
}

TEST(CompareRules, IgnoreTakesKeysAndWellFormedPathsOnly) {
  struct {
    const char* text;
    const char* path;  // as it reads back; nullptr when refused
  } cases[] = {
      {"response_data.fiscal_id", "response_data.fiscal_id"},
      {"$.response_data[*].cash_sum", "response_data[*].cash_sum"},
      {"response_data[2].non_nullable_sums[0]", "response_data[2].non_nullable_sums[0]"},
      {"[0].id", "[0].id"},
      {"response_data..id", nullptr},
      {"response_data.", nullptr},
      {"response_data[x]", nullptr},
      {"response_data[]", nullptr},
      {"response_data[1", nullptr},
  };
  // A leading $. is dropped, [*] or a whole index may follow a key or start the path, and empty
  // segments, empty or non-numeric brackets and an unclosed bracket are refused, by AddIgnore as
  // well.
  for (const auto& c : cases) {
    const std::optional<TPath> path = ParsePathPattern(c.text);
    if (c.path == nullptr) {
      EXPECT_FALSE(path) << c.text;
      TCompareRules rules;
      EXPECT_FALSE(AddIgnore(rules, c.text)) << c.text;
    } else {
      ASSERT_TRUE(path) << c.text;
      EXPECT_EQ(PathText(*path), c.path);
    }
  }
  TCompareRules rules;
  // A text with no dots or brackets is kept as a bare key, which matches at any depth as the
  // kkm_local_name case shows; an empty text is refused.
  EXPECT_TRUE(AddIgnore(rules, "checksum"));
  EXPECT_EQ(rules.ignored_keys, std::vector<std::string>{"checksum"});
  EXPECT_FALSE(AddIgnore(rules, ""));
}

TEST(CompareRules, ValuesAreShownOnOneLineInTheirOwnLetters) {
  // Control characters and quotes are escaped so the value stays on one line, while Cyrillic
  // letters are kept as they are rather than escaped.
  EXPECT_EQ(ShowValue(Json("Касса\r\n№1 \"A\"")), R"("Касса\r\n№1 \"A\"")");
  EXPECT_EQ(ShowValue(Json(1500.5)), "1500.5");
  EXPECT_EQ(ShowValue(Json{{"a", 1}}), R"({"a":1})");
  // Cut after the limit, never inside a letter.
  EXPECT_EQ(ShowValue(Json(std::string(10, 'x') + "ЖЖЖЖ"), 12), "\"xxxxxxxxxx...");
  // With a limit of 12 the quote and ten x take 11 bytes and the two-byte Ж would reach 13, so it
  // is left out; a limit of 13 fits it whole.
  EXPECT_EQ(ShowValue(Json(std::string(10, 'x') + "ЖЖЖЖ"), 13), "\"xxxxxxxxxxЖ...");
}

}  // namespace
}  // namespace fiscora::replay
