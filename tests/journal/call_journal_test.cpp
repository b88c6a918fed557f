// The journal's store: its bounds, its order, its readers and writers on several
// threads; the record the call frame makes of a call; how a call's result is told.

#include "journal/call_journal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "model/json_text.h"

namespace fiscora {
namespace {

// Builds a finished call with only a sequence, a path and status 200. body_bytes of 'x' sets the
// size of the kept response body, which the budget test relies on.
TCallRecord Call(uint64_t sequence, std::string path = "/Ping", size_t body_bytes = 0) {
  TCallRecord r;
  r.sequence = sequence;
  r.path = std::move(path);
  r.status = 200;
  r.response_body = KeepBody(std::string(body_bytes, 'x'));
  return r;
}

std::vector<uint64_t> Sequences(const TJournalEntries& entries) {
  std::vector<uint64_t> s;
  for (const auto& e : entries) s.push_back(e->sequence);
  return s;
}

TEST(CallJournal, KeepsTheLastThousandCallsInTheOrderTheyStarted) {
  TCallJournal journal;
  // With the default bound of 1000, records 1 to 5 are pushed out, so 6 comes first, while
  // Recorded still counts all 1005.
  for (uint64_t i = 1; i <= 1005; ++i) journal.Record(Call(i));
  const TJournalEntries kept = journal.Snapshot();
  ASSERT_EQ(kept.size(), 1000u);
  EXPECT_EQ(kept.front()->sequence, 6u);
  EXPECT_EQ(kept.back()->sequence, 1005u);
  EXPECT_EQ(journal.Recorded(), 1005u);

  // A call that ends after later ones still takes its place by its start.
  TCallJournal small(3);
  // Traced with a bound of 3: after 2, 4 and 3 the list is 2, 3, 4; then 1 is older than
  // everything kept, so 1 is the record dropped, not 2.
  for (uint64_t s : {2, 4, 3, 1}) small.Record(Call(s));
  EXPECT_EQ(Sequences(small.Snapshot()), (std::vector<uint64_t>{2, 3, 4}));
}

TEST(CallJournal, BodiesOverOneMegabyteAreKeptCutWithTheirWholeSize) {
  const std::string over(kKeptBodyBytes + 10, 'a');
  const TKeptBody cut = KeepBody(over);
  EXPECT_TRUE(cut.Cut());
  EXPECT_EQ(cut.text.size(), kKeptBodyBytes);
  EXPECT_EQ(cut.size, kKeptBodyBytes + 10);

  const TKeptBody whole = KeepBody(std::string(kKeptBodyBytes, 'a'));
  EXPECT_FALSE(whole.Cut());

  // Never inside a character: "Ә" is two bytes and would straddle the bound.
  const std::string cyrillic = std::string(kKeptBodyBytes - 1, 'a') + "Әb";
  const TKeptBody at_character = KeepBody(cyrillic);
  EXPECT_EQ(at_character.text, std::string(kKeptBodyBytes - 1, 'a'));
  EXPECT_EQ(at_character.size, kKeptBodyBytes + 2);
}

TEST(CallJournal, TheKeptBodiesTogetherStayWithinTheirBudget) {
  // Traced with 2500 bytes for bodies: four 1000-byte answers would make 4000 and three would make
  // 3000, so only 3 and 4 (2000 bytes) stay.
  TCallJournal journal(1000, 2500);
  for (uint64_t i = 1; i <= 4; ++i) journal.Record(Call(i, "/GetKKMList", 1000));
  EXPECT_EQ(Sequences(journal.Snapshot()), (std::vector<uint64_t>{3, 4}));
  // One record stays whatever its size.
  journal.Record(Call(5, "/GetKKMList", 9000));
  // Calls 3 and 4 are pushed out to make room, leaving 5 alone.
  EXPECT_EQ(Sequences(journal.Snapshot()), (std::vector<uint64_t>{5}));
}

TEST(CallJournal, WorkersRecordWhileTheListIsRead) {
  TCallJournal journal(500);
  std::atomic<int> told{0};
  journal.SetOnRecorded([&] { ++told; });
  std::atomic<uint64_t> next{0};
  std::vector<std::thread> workers;
  // Four workers take sequences from one atomic counter, so 1200 distinct numbers arrive out of
  // order while this thread keeps taking snapshots.
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < 300; ++i) journal.Record(Call(++next));
    });
  size_t largest = 0;
  while (journal.Recorded() < 1200) {
    const TJournalEntries seen = journal.Snapshot();
    largest = std::max(largest, seen.size());
    // Every snapshot taken while recording goes on must already be strictly ascending, and none
    // may exceed the bound of 500.
    for (size_t i = 1; i < seen.size(); ++i) ASSERT_LT(seen[i - 1]->sequence, seen[i]->sequence);
  }
  for (auto& w : workers) w.join();
  EXPECT_LE(largest, 500u);
  EXPECT_EQ(journal.Snapshot().size(), 500u);
  // The oldest are dropped, so the highest sequence, 1200, is at the back whichever worker
  // recorded it last. The callback ran once for each Record call.
  EXPECT_EQ(journal.Snapshot().back()->sequence, 1200u);
  EXPECT_EQ(told.load(), 1200);
}

TEST(CallJournal, ResultsAndFilters) {
  struct Case {
    int status;
    std::optional<int64_t> code;
    TCallResult result;
  };
  // Status 0 means no exchange took place and gives Failed. A 200 with code 0 or with no code is
  // Done. Any other code, or a 403 or 500 status, is Refused.
  const Case cases[] = {{200, 0, TCallResult::Done},
                        {200, std::nullopt, TCallResult::Done},
                        {200, 58, TCallResult::Refused},
                        {403, 7, TCallResult::Refused},
                        {500, std::nullopt, TCallResult::Refused},
                        {0, std::nullopt, TCallResult::Failed}};
  TJournalEntries entries;
  uint64_t sequence = 0;
  for (const Case& c : cases) {
    ++sequence;
    // Odd sequences get /TradeOperation and even ones get /Ping, so the path filter below selects
    // 2, 4 and 6.
    TCallRecord r = Call(sequence, sequence % 2 ? "/TradeOperation" : "/Ping");
    r.status = c.status;
    r.response_code = c.code;
    EXPECT_EQ(ResultOf(r), c.result) << c.status;
    entries.push_back(std::make_shared<const TCallRecord>(r));
  }
  // An empty filter keeps everything, and an empty path or no result matches any. Both parts must
  // match, so /Ping with Refused leaves only 4.
  EXPECT_EQ(Filtered(entries, {}).size(), 6u);
  EXPECT_EQ(Sequences(Filtered(entries, {"/Ping", std::nullopt})),
            (std::vector<uint64_t>{2, 4, 6}));
  EXPECT_EQ(Sequences(Filtered(entries, {"", TCallResult::Refused})),
            (std::vector<uint64_t>{3, 4, 5}));
  EXPECT_EQ(Sequences(Filtered(entries, {"/Ping", TCallResult::Refused})),
            (std::vector<uint64_t>{4}));

  // Paths in the service table's order, whatever order the calls came in.
  entries.push_back(std::make_shared<const TCallRecord>(Call(7, "/Custom")));
  // /Custom is not in the service table, so it comes after the table's paths.
  EXPECT_EQ(PathsOf(entries), (std::vector<std::string>{"/Ping", "/TradeOperation", "/Custom"}));
}

TEST(CallRecord, TheEnvelopesResponseCodeIsReadOnlyWhenItIsThere) {
  struct Case {
    const char* body;
    std::optional<int64_t> code;
  };
  // Only the top-level member counts, and its name is matched without regard to case. A numeric
  // text or a whole float is accepted, and anything that is not a top-level object gives no code.
  const Case cases[] = {
      {R"({"response_code":0,"response_data":[]})", 0},
      {R"({"response_data":{"response_code":5},"Response_Code":58})", 58},  // top level only
      {R"({"response_code":"12"})", 12},
      {R"({"response_code":3.0})", 3},
      {R"({"response_code":"x"})", std::nullopt},
      {R"({"response_code":{"a":1}})", std::nullopt},
      {R"({"response_data":"no code"})", std::nullopt},
      {R"([{"response_code":1}])", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
      {R"({"response_code":4,"response_data":)", 4},  // read up to the code: a cut body
  };
  for (const Case& c : cases) EXPECT_EQ(EnvelopeResponseCode(c.body), c.code) << c.body;
}

TEST(CallRecord, ARequestTheRunnerDidNotSendIsDescribedFromItsDescriptor) {
  // What the frame hands over when a test replaces the exchange: the runner saw nothing.
  Json descriptor = {{"url", "http://127.0.0.1:8080/SaveKKM"},
                     {"body", {{"pin", "1234"}, {"name", "Касса"}}},
                     {"Headers", {{"Authorization", "Bearer kwyr"}, {"accept", "text/plain"}}}};
  TCustomHTTPResponse response;
  response.status_code = 200;
  response.status_text = "OK";
  response.response_body = R"({"response_code":0})";
  // 1500 becomes the unmeasured total. The headers are Content-Type first, then the descriptor's
  // Headers, and the body is the descriptor's body written as JSON.
  const TCallRecord r = MakeCallRecord("/SaveKKM", descriptor, response, 1500);
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(r.url, "http://127.0.0.1:8080/SaveKKM");
  EXPECT_EQ(r.request_headers, (THttpHeaders{{"Content-Type", "application/json"},
                                             {"accept", "text/plain"},
                                             {"Authorization", "Bearer kwyr"}}));
  EXPECT_EQ(r.request_body.text, json::write(descriptor["body"]));
  EXPECT_EQ(r.response_code, 0);
  EXPECT_FALSE(r.times.measured);
  EXPECT_EQ(r.times.total, 1500);

  // A failure before any exchange: status 0 with its reason, no answer.
  TCustomHTTPResponse failed;
  failed.status_text = "no connection scheme is selected";
  // A default response has status 0. Its status_text becomes transport_error, and an empty
  // descriptor leaves the URL empty.
  const TCallRecord f = MakeCallRecord("/Ping", Json(), failed, 10);
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.transport_error, "no connection scheme is selected");
  EXPECT_EQ(f.url, "");
  EXPECT_FALSE(f.response_code.has_value());
}

}  // namespace
}  // namespace fiscora
