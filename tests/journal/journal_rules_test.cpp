// The texts of the journal page: rows, the request and the answer of an entry,
// bodies indented for reading.

#include "journal/journal_rules.h"

#include <gtest/gtest.h>

#include "support/scoped_time_zone.h"

namespace fiscora {
namespace {

TEST(JournalTexts, BodiesAreIndentedWithEveryValueAsWritten) {
  struct Case {
    const char* label;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"object", R"({"a":1.50,"b":[true,null,-0.0e+5],"c":{},"d":[]})",
       "{\n  \"a\": 1.50,\n  \"b\": [\n    true,\n    null,\n    -0.0e+5\n  ],\n  \"c\": {},\n"
       "  \"d\": []\n}"},
      {"escapes of other characters are read",
       R"(["\u041c\u043e","\ud83d\ude00","a\"b\\\u0041\n"])",
       "[\n  \"Мо\",\n  \"😀\",\n  \"a\\\"b\\\\\\u0041\\n\"\n]"},
      {"spaces and brackets inside texts", R"( { "k" : "{ [,:] }" } )",
       "{\n  \"k\": \"{ [,:] }\"\n}"},
      {"a lone surrogate stays escaped", R"(["\ud800x"])", "[\n  \"\\ud800x\"\n]"},
      {"cut short", R"({"a":[1,"tw)", "{\n  \"a\": [\n    1,\n    \"tw"},
      {"not JSON", "Internal Server Error\n", "Internal Server Error\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IndentJson(c.text), c.shown) << c.label;

  // A deep nest of brackets would grow to many times its size: shown as it came.
  const std::string deep(200000, '[');
  // 200000 '[' would take one indented line each, so this input is returned as it came.
  EXPECT_EQ(IndentJson(deep), deep);
}

TEST(JournalTexts, RowsSayTheResultStatusCodeDurationAndSizes) {
  // In POSIX notation "ALMT-5" is five hours ahead of UTC. 1714554185123 ms falls at 09:03:05.123
  // UTC, which this zone shows as 14:03:05.123.
  test::ScopedTimeZone almaty("ALMT-5");
  TCallRecord r;
  r.path = "/TradeOperation";
  r.started = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714554185123));
  r.status = 200;
  r.status_text = "OK";
  r.response_code = 58;
  r.request_body.size = 512;
  r.response_body.size = 2150;
  // times are in microseconds: 35400 shows as "35 мс". 2150 bytes / 1024 ≈ 2.10 shows as "2,1 КБ",
  // and a nonzero code under 200 counts as refused.
  r.times.total = 35400;
  TJournalRow row = JournalRow(r);
  EXPECT_EQ(row.time, "14:03:05.123");
  EXPECT_EQ(row.status, "200 OK · код 58");
  EXPECT_EQ(row.details, "35 мс · запрос 512 Б · ответ 2,1 КБ");
  EXPECT_EQ(row.result, TCallResult::Refused);
  EXPECT_EQ(row.spoken,
            "/TradeOperation, 14:03:05.123, Отказано, 200 OK · код 58, 35 мс · запрос 512 Б · "
            "ответ 2,1 КБ");

  r.status = 0;
  r.response_code.reset();
  r.transport_error = "Couldn't connect to server";
  // Without an answer the status line gives the transport error, the answer size is a dash, and
  // 2400 µs shows as "2,4 мс".
  r.times.total = 2400;
  row = JournalRow(r);
  EXPECT_EQ(row.status, "Нет ответа: Couldn't connect to server");
  EXPECT_EQ(row.details, "2,4 мс · запрос 512 Б · ответ —");
  EXPECT_EQ(row.result, TCallResult::Failed);

  // 3 345 728 / 1 048 576 ≈ 3.19 shows as "3,2 МБ", and 20 000 000 µs shows as "20,0 с".
  EXPECT_EQ(SizeText(3u * 1024 * 1024 + 200000), "3,2 МБ");
  EXPECT_EQ(DurationText(20000000), "20,0 с");
}

TEST(JournalTexts, AnEntryShowsTheRequestAndTheAnswerAndMarksACutBody) {
  TCallRecord r;
  r.sent = true;
  r.url = "http://127.0.0.1:8080/GetKKMList";
  r.request_headers = {{"Host", "127.0.0.1:8080"}, {"Authorization", "Bearer kwyr"}};
  r.request_body = KeepBody(R"({"pin":"1234"})");
  r.status = 200;
  r.status_text = "OK";
  r.response_http_version = "HTTP/1.1";
  r.response_headers = {{"Content-Type", "application/json"}};
  // The kept text is 46 bytes while the recorded size is 3000000, so the answer ends in a cut mark
  // with that size grouped by no-break spaces.
  r.response_body.text = R"({"response_code":0,"response_data":[{"name":"K)";
  r.response_body.size = 3000000;
  EXPECT_EQ(RequestText(r),
            "POST http://127.0.0.1:8080/GetKKMList HTTP/1.1\nHost: 127.0.0.1:8080\n"
            "Authorization: Bearer kwyr\n\n{\n  \"pin\": \"1234\"\n}");
  EXPECT_EQ(AnswerText(r),
            "HTTP/1.1 200 OK\nContent-Type: application/json\n\n{\n  \"response_code\": 0,\n"
            "  \"response_data\": [\n    {\n      \"name\": \"K\n\n"
            "[Тело обрезано: показаны первые 46 байт из 3\u00A0000\u00A0000.]");
  EXPECT_EQ(StatusLine(r), "HTTP/1.1 200 OK");

  // A call that never went out says so; one without an answer says why.
  r.sent = false;
  // An unsent request opens with a note, and a missing answer gives the transport error; with
  // status 0 the status line is empty.
  r.status = 0;
  r.response_headers.clear();
  r.transport_error = "Could not resolve host: kassa";
  EXPECT_EQ(
      RequestText(r).rfind("Запрос не ушёл: показано, что готовилось к отправке.\n\nPOST ", 0), 0u);
  EXPECT_EQ(AnswerText(r), "Нет ответа: Could not resolve host: kassa");
  EXPECT_EQ(StatusLine(r), "");

  // A long line is broken for the text view, never inside a character.
  r.status = 200;
  r.response_headers.clear();
  // Lines break every 1000 bytes with "↵". "Ә" is two bytes, so the first line holds 998 'x'; 998
  // + 1000 + 502 gives back the 2500 'x'.
  r.response_body = KeepBody("Ә" + std::string(2500, 'x'));
  const std::string shown = AnswerText(r);
  const std::string head = "HTTP/1.1 200 OK\n\n";
  EXPECT_EQ(shown, head + "Ә" + std::string(998, 'x') + "↵\n" + std::string(1000, 'x') + "↵\n" +
                       std::string(502, 'x'));
}

}  // namespace
}  // namespace fiscora
