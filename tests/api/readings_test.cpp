/*
 * Tests how service answers are read. ReadEnvelope turns a body into a result code and a data
 * text. ReadConnectionCheck and ReadOutcome turn an HTTP outcome into a success flag and a user
 * message, following each endpoint's declared reading, and ResultCodeMessage formats refusal codes
 * in the applied language. Most tests are tables of status, status text and body: each row is
 * built into an outcome by Outcome and then checked by ExpectReading, either exactly or as a
 * prefix. Tests that apply language pairs change shared state, so they remove the pairs before
 * ending; later tests expect the Russian texts used when no pack is applied.
 */
#include "api/readings.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "api/service.h"
#include "api/service_call.h"
#include "lang/stored_pack.h"

namespace fiscora {
namespace {

// Builds an outcome from a bare status, status text and body through MakeCallOutcome. In these
// tables, status 0 with a text such as "Connection refused" or a timeout sentence is how a
// transport failure is written. The sent flag is not set here, so tests that need it set it on the
// result.
TCallOutcome Outcome(int status, std::string text, std::string body) {
  TCustomHTTPResponse r;
  r.status_code = status;
  r.status_text = std::move(text);
  r.response_body = std::move(body);
  return MakeCallOutcome(std::move(r));
}

// The readers put these two prefixes before the detail: the first when a body is not JSON, the
// second when the call was never performed. Both end in CRLF, so the status line or reason follows
// on its own line.
const std::string kNotJsonPrefix = "Ошибка: ответ сервиса не является JSON\r\n";
const std::string kNotPerformedPrefix = "Ошибка: запрос к сервису не выполнен\r\n";

// An empty body reads as an empty object, so ok is true, the code defaults to 0 and the data to
// empty text. This is why a 200 with no body can read as success on plain endpoints.
TEST(Envelope, EmptyBodyReadsAsEmptyObject) {
  TEnvelopeResult r = ReadEnvelope("");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.envelope.code, 0);
  EXPECT_EQ(r.envelope.data, "");
}

TEST(Envelope, MemberNamesIgnoreLetterCaseAndDataKeepsItsForm) {
  // Member names match whatever their letter case. A string datum comes back without its quotes.
  TEnvelopeResult r = ReadEnvelope(R"({"Response_Code": 82, "RESPONSE_DATA": "kkm_is_blocked"})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.envelope.code, 82);
  EXPECT_EQ(r.envelope.data, "kkm_is_blocked");

  // Data that is not a string is kept as JSON in data_json and also written compactly, with no
  // spaces, into data.
  r = ReadEnvelope(R"({"response_code": 0, "response_data": [{"uid": "a"}]})");
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.envelope.data_json.is_array());
  EXPECT_EQ(r.envelope.data, R"([{"uid":"a"}])");

  r = ReadEnvelope(R"({"response_code": 9000000000})");  // read as 64 bits
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.envelope.code, 9000000000LL);
}

TEST(Envelope, BodiesThatAreNotAnObjectAreRefusedWithTheReadersReason) {
  // The prefix before the brackets is 17 characters, so column 529 is the 512th bracket. Counting
  // the envelope object, that is one level past the 511 levels the deepest case below still reads.
  const std::string deep =
      "{\"response_data\":" + std::string(600, '[') + std::string(600, ']') + "}";
  // Each row pairs a body with the exact reason the reader reports, with line and column for
  // syntax errors. A valid JSON value that is not an object gets its own reason, naming the type
  // found.
  const std::pair<std::string, std::string> cases[] = {
      {"<html>502 Bad Gateway</html>", "Unexpected token ILLEGAL. (Line: 1 Col: 1)"},
      {"[1,2]", "expected a JSON object, got array"},
      {"\"text\"", "expected a JSON object, got string"},
      {"{\"a\":", "Unexpected end of input. (Line: 1 Col: 6)"},
      {"{\"a\":\n 1e999}", "Number out of range. (Line: 2 Col: 2)"},
      {"{\"a\":\"\xC3\x28\"}", "Invalid UTF-8 in string. (Line: 1 Col: 7)"},
      {deep, "Nesting too deep. (Line: 1 Col: 529)"},
  };
  // Failure output shows only the first 40 characters of the body, so the 600-bracket case stays
  // readable.
  for (const auto& [body, error] : cases) {
    TEnvelopeResult r = ReadEnvelope(body);
    EXPECT_FALSE(r.ok) << body.substr(0, 40);
    EXPECT_EQ(r.error, error) << body.substr(0, 40);
  }
}

TEST(Envelope, ReadByTheSystemsOwnRules) {
  // Of two keys that match, the first counts, whatever the letter case.
  TEnvelopeResult r = ReadEnvelope(
      R"({"response_code":3,"response_data":"kkm_not_found","RESPONSE_CODE":0,"response_code":0})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.envelope.code, 3);
  EXPECT_EQ(r.envelope.data, "kkm_not_found");
  // Data that is not a text is shown as readable JSON: numbers in the system's own
  // form, letters as they are, never as \u escapes.
  r = ReadEnvelope(
      R"({"response_data":{"sum":150.0,"rate":1e-5,"big":1.5e20,"name":"Касса \u2116\"1\"\\\n",)"
      R"("list":[true,null,-7,18446744073709551615],"ключ":{}}})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.envelope.data, R"({"sum":150,"rate":1E-5,"big":1.5E20,"name":"Касса №\"1\"\\\n",)"
                             R"("list":[true,null,-7,18446744073709551615],"ключ":{}})");
  // 511 levels below the envelope are still read.
  const std::string deepest =
      "{\"response_data\":" + std::string(511, '[') + std::string(511, ']') + "}";
  EXPECT_TRUE(ReadEnvelope(deepest).ok);
}

// One table row: the outcome's status, status text and body, then the expected success flag and
// message. prefix defaults to false, so most rows leave it out of their braces.
struct ReadingCase {
  const char* label;
  int status;
  const char* status_text;
  const char* body;
  bool success;
  std::string message;  // exact, or a prefix when `prefix` is set
  bool prefix = false;
};

// With prefix set, only the first message.size() characters of the result are compared, so the
// reader's trailing reason is not pinned. The whole message is printed on failure.
void ExpectReading(const TReadResult& got, const ReadingCase& c) {
  EXPECT_EQ(got.success, c.success) << c.label;
  if (c.prefix)
    EXPECT_EQ(got.message.substr(0, c.message.size()), c.message) << c.label << ": " << got.message;
  else
    EXPECT_EQ(got.message, c.message) << c.label;
}

// Traced from the rows: status 0 gives the connection-error line plus the status text, and 200 is
// success whatever the body. 403 shows response_data from a readable envelope, or the not-JSON
// prefix when the body is not one. Any other status shows "[status] reason phrase", followed by
// response_data only when the body is an envelope.
TEST(ConnectionCheckReading, EveryStatusEndsInAMessage) {
  const ReadingCase cases[] = {
      {"refused", 0, "Couldn't connect to server", "", false,
       "Ошибка соединения\r\nCouldn't connect to server"},
      {"ok", 200, "OK", R"({"response_code":0})", true, "Соединение установлено"},
      {"ok, body not read", 200, "OK", "pong", true, "Соединение установлено"},
      {"refused by the service", 403, "Forbidden",
       R"({"response_code":1,"response_data":"Неверный ПИН-код"})", false,
       "Ошибка соединения\r\nНеверный ПИН-код"},
      {"403 not JSON", 403, "Forbidden", "<h1>403</h1>", false,
       kNotJsonPrefix + "[403] Forbidden\r\n", true},
      {"other status", 404, "Not Found", "", false, "Ошибка соединения\r\n[404] Not Found"},
      {"other status with a reason", 500, "Internal Server Error",
       R"({"response_code":99,"response_data":"database is locked"})", false,
       "Ошибка соединения\r\n[500] Internal Server Error\r\ndatabase is locked"},
      {"other status, not JSON", 502, "Bad Gateway", "<html/>", false,
       "Ошибка соединения\r\n[502] Bad Gateway"},
  };
  for (const ReadingCase& c : cases)
    ExpectReading(ReadConnectionCheck(Outcome(c.status, c.status_text, c.body)), c);
}

// Pairs an endpoint path, looked up in the service table, with one reading row; several rows share
// a path.
struct EndpointCase {
  const char* path;
  ReadingCase reading;
};

// The endpoint's declared reading sets the message form. Result-code readings give code and text
// lines even at status 0. Status readings give "Ошибка [status]" and a reason. Plain readings give
// their own status-0 text, or response_data alone on a refusal. A nonzero response_code on a 200
// is a refusal on every endpoint shown.
TEST(EndpointReadings, AsDeclaredInTheServiceTable) {
  const EndpointCase cases[] = {
      // The service is not listening.
      {"/GetKKMList",
       {"status 0", 0, "Connection refused", "", false, "Ошибка [0] \r\nConnection refused"}},
      {"/DeleteKKM",
       {"result code 0", 0, "Connection refused", "", false, "Код ответа: 0\r\nТекст ответа: "}},
      {"/ZXReport", {"plain 0", 0, "Connection refused", "", false, "Ошибка соединения."}},
      {"/SaveOperator", {"plain 0", 0, "x", "", false, "Ошибка соединения."}},
      {"/GetOperatorList", {"plain 0, no full stop", 0, "x", "", false, "Ошибка соединения"}},
      {"/GetDocument", {"plain 0, no full stop", 0, "x", "", false, "Ошибка соединения"}},
      // Answers.
      {"/SaveKKM",
       {"code 3", 200, "OK", R"({"response_code":3,"response_data":"kkm_not_found"})", false,
        "Код ответа: 3\r\nТекст ответа: kkm_not_found"}},
      {"/SaveKKM", {"code 0", 200, "OK", R"({"response_code":0,"response_data":{}})", true, ""}},
      {"/SaveKKM",
       {"a second code does not turn a refusal into success", 200, "OK",
        R"({"response_code":3,"response_data":"kkm_not_found","response_code":0})", false,
        "Код ответа: 3\r\nТекст ответа: kkm_not_found"}},
      // A 200 that carries a refusal code is a refusal on every call: the code and
      // the service's text, never a success and never an internal sentence.
      {"/GetKKMList",
       {"200 with a refusal code", 200, "OK",
        R"({"response_code":5,"response_data":"invalid_access_code"})", false,
        "Код ответа: 5\r\nТекст ответа: invalid_access_code"}},
      {"/GetOFDList",
       {"200 with a refusal code", 200, "OK", R"({"response_code":5,"response_data":"denied"})",
        false, "Код ответа: 5\r\nТекст ответа: denied"}},
      {"/GetVendorId",
       {"200 with a refusal code", 200, "OK", R"({"response_code":74,"response_data":"no_ofd"})",
        false, "Код ответа: 74\r\nТекст ответа: no_ofd"}},
      {"/GetOperatorList",
       {"200 with a refusal code", 200, "OK", R"({"response_code":5,"response_data":"denied"})",
        false, "Код ответа: 5\r\nТекст ответа: denied"}},
      {"/SaveOperator",
       {"200 with a refusal code", 200, "OK",
        R"({"response_code":13,"response_data":"operator_save_error"})", false,
        "Код ответа: 13\r\nТекст ответа: operator_save_error"}},
      // Code 0 with data of another shape than the reaction reads: the service's text.
      {"/GetKKMList",
       {"code 0 with a text for a list", 200, "OK",
        R"({"response_code":0,"response_data":"maintenance"})", false,
        "Код ответа: 0\r\nТекст ответа: maintenance"}},
      {"/GetOperatorList",
       {"code 0 without data", 200, "OK", "", false, "Код ответа: 0\r\nТекст ответа: "}},
      {"/GetVendorId",
       {"code 0 with a list for an object", 200, "OK", R"({"response_code":0,"response_data":[]})",
        false, "Код ответа: 0\r\nТекст ответа: []"}},
      {"/GetPrinterList",
       {"code 0 with an object for a list", 200, "OK",
        R"({"response_code":0,"response_data":{"a":"б"}})", false,
        "Код ответа: 0\r\nТекст ответа: {\"a\":\"б\"}"}},
      {"/GetKKMList", {"a list", 200, "OK", R"({"response_code":0,"response_data":[]})", true, ""}},
      {"/SaveKKM", {"code 0, data not read", 200, "OK", R"({"response_code":0})", true, ""}},
      // A reason that is an object reads as text, letters as they are.
      {"/GetOFDList",
       {"403 with an object for a reason", 403, "Forbidden",
        R"({"response_code":5,"response_data":{"error":"\u041d\u0435\u0442 \u0434\u043e\u0441\u0442\u0443\u043f\u0430"}})",
        false, "Ошибка [403] \r\n{\"error\":\"Нет доступа\"}"}},
      {"/SaveOperator",
       {"plain refusal with an object for a reason", 400, "Bad Request",
        R"({"response_data":{"name":"\u0418\u043c\u044f"}})", false, R"({"name":"Имя"})"}},
      {"/GetOFDList",
       {"404 shows the reason phrase", 404, "Not Found", "<html>", false,
        "Ошибка [404] \r\nNot Found"}},
      {"/GetOFDList",
       {"403 shows the service's reason", 403, "Forbidden",
        R"({"response_code":1,"response_data":"bad pin"})", false, "Ошибка [403] \r\nbad pin"}},
      {"/MoneyPlacement",
       {"plain refusal shows data alone", 400, "Bad Request",
        R"({"response_code":12,"response_data":"not_enough_cash"})", false, "not_enough_cash"}},
      {"/MoneyPlacement", {"plain 200", 200, "OK", "", true, ""}},
      // A cash movement answered with a body that cannot be read: it may or may not
      // be registered, and the message says so.
      {"/MoneyPlacement",
       {"plain 200 not JSON", 200, "OK", "<html>done</html>", false,
        std::string(kMoneyPlacementUnknownText) +
            "\r\n[200] OK\r\nUnexpected token ILLEGAL. (Line: 1 Col: 1)"}},
      {"/MoneyPlacement",
       {"plain 500 not JSON is an error", 500, "Internal Server Error", "<html>", false,
        kNotJsonPrefix + "[500] Internal Server Error\r\n", true}},
      // A fiscal operation the service refused inside a 200 is a refusal, not a success.
      {"/MoneyPlacement",
       {"200 with a refusal code", 200, "OK",
        R"({"response_code":58,"response_data":"not_enough_cash"})", false,
        "Код ответа: 58\r\nТекст ответа: not_enough_cash"}},
      {"/TradeOperation",
       {"200 with a refusal code", 200, "OK",
        R"({"response_code":57,"response_data":"paid_sum_is_less_than_total"})", false,
        "Код ответа: 57\r\nТекст ответа: paid_sum_is_less_than_total"}},
      {"/TradeOperation",
       {"200 with code 0", 200, "OK", R"({"response_code":0,"response_data":{}})", true, ""}},
      {"/ZXReport",
       {"200 with a refusal code", 200, "OK", R"({"response_code":35,"response_data":"closed"})",
        false, "Код ответа: 35\r\nТекст ответа: closed"}},
      {"/GetDocument",
       {"200 with a refusal code", 200, "OK", R"({"response_code":33,"response_data":"none"})",
        false, "Код ответа: 33\r\nТекст ответа: none"}},
      {"/ZXReport",
       {"plain refusal without a reason names the status", 404, "Not Found", "", false,
        "Ошибка [404] \r\nNot Found"}},
      {"/DeleteOperator",
       {"result code with a 500", 500, "Internal Server Error",
        R"({"response_code":7,"response_data":"failed"})", false,
        "Код ответа: 7\r\nТекст ответа: failed"}},
      // Bodies that are not an envelope end with a message, never with success.
      {"/GetDocument",
       {"plain 200 not JSON", 200, "OK", "garbage", false,
        kNotJsonPrefix + "[200] OK\r\nUnexpected token ILLEGAL. (Line: 1 Col: 1)"}},
      {"/GetPrinterList",
       {"result code not JSON", 200, "OK", "garbage", false, kNotJsonPrefix + "[200] OK\r\n",
        true}},
      {"/GetKKMList",
       {"status 500 not JSON", 500, "Internal Server Error", "<html>", false,
        kNotJsonPrefix + "[500] Internal Server Error\r\n", true}},
      {"/GetOperatorList", {"plain 200 array", 200, "OK", "[]", false, kNotJsonPrefix, true}},
  };
  // FindEndpoint gives null for an unknown path, so ASSERT_NE stops the test before the
  // dereference. SCOPED_TRACE adds the path because labels repeat across endpoints.
  for (const EndpointCase& c : cases) {
    const TServiceEndpoint* e = FindEndpoint(c.path);
    ASSERT_NE(e, nullptr) << c.path;
    SCOPED_TRACE(c.path);
    ExpectReading(ReadOutcome(*e, Outcome(c.reading.status, c.reading.status_text, c.reading.body)),
                  c.reading);
  }
}

// A call that makes a document or changes the register, sent but answered with
// nothing readable: whether it was done is unknown, and the message says so with
// what went wrong. Never sent, or read, it is what it always was.
TEST(EndpointReadings, AnOperationSentWithoutAReadableAnswerHasAnUnknownOutcome) {
  // Extends the row with the page's per-call text and whether the request was sent before the
  // failure.
  struct Case {
    const char* path;
    std::string_view call_text;  // the page's text for this call, if any
    bool sent;
    ReadingCase reading;
  };
  // Exported unknown-outcome texts for receipts, cash movements and Z reports. The expected
  // message is that text, CRLF, then either the transport text or the "[status] reason" line
  // followed by the reader's reason.
  const std::string ticket(kTicketUnknownText);
  const std::string placement(kMoneyPlacementUnknownText);
  const std::string z_report(kZReportUnknownText);
  // Status text given with status 0 for a timeout. It must appear unchanged at the end of every
  // unknown-outcome message.
  const char* const kTimedOut = "Operation timed out: no response within 20000 milliseconds";
  const std::string timed_out = kTimedOut;
  const Case cases[] = {
      {"/TradeOperation",
       {},
       true,
       {"timed out after sending", 0, kTimedOut, "", false, ticket + "\r\n" + timed_out}},
      {"/TradeOperation",
       {},
       true,
       {"answer over the size limit", 0, "The response is too large", "", false,
        ticket + "\r\nThe response is too large"}},
      {"/TradeOperation",
       {},
       false,
       {"never sent", 0, "Connection refused", "", false, "Ошибка соединения."}},
      {"/TradeOperation",
       {},
       true,
       {"200 not JSON", 200, "OK", "garbage", false,
        ticket + "\r\n[200] OK\r\nUnexpected token ILLEGAL. (Line: 1 Col: 1)"}},
      {"/TradeOperation",
       {},
       true,
       {"a refusal that is not JSON is an error", 502, "Bad Gateway", "<html>", false,
        kNotJsonPrefix + "[502] Bad Gateway\r\n", true}},
      {"/MoneyPlacement",
       {},
       true,
       {"timed out after sending", 0, kTimedOut, "", false, placement + "\r\n" + timed_out}},
      {"/MoneyPlacement",
       {},
       false,
       {"never sent", 0, "Could not resolve host: nohost", "", false, "Ошибка соединения."}},
      // Only the page knows a Z report from an X report: it gives the text per call.
      {"/ZXReport",
       kZReportUnknownText,
       true,
       {"Z report timed out", 0, kTimedOut, "", false, z_report + "\r\n" + timed_out}},
      {"/ZXReport",
       kZReportUnknownText,
       true,
       {"Z report 200 not JSON", 200, "OK", "garbage", false,
        z_report + "\r\n[200] OK\r\nUnexpected token ILLEGAL. (Line: 1 Col: 1)"}},
      {"/ZXReport",
       kZReportUnknownText,
       false,
       {"Z report never sent", 0, "Connection refused", "", false, "Ошибка соединения."}},
      {"/ZXReport",
       {},
       true,
       {"X report timed out", 0, kTimedOut, "", false, "Ошибка соединения."}},
      {"/GetDocument",
       {},
       true,
       {"a copy changes nothing", 0, kTimedOut, "", false, "Ошибка соединения"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TCallOutcome outcome = Outcome(c.reading.status, c.reading.status_text, c.reading.body);
    // Set after building because Outcome leaves wire.sent alone. With false, operations read as
    // the plain connection text, the same as reads.
    outcome.response.wire.sent = c.sent;
    // The call text is the optional third argument. Without it, the /ZXReport rows for an X report
    // fall back to the plain connection text even when sent.
    ExpectReading(ReadOutcome(*FindEndpoint(c.path), outcome, c.call_text), c.reading);
  }
  // In Kazakh too.
  const TLangPack pack = BuiltInLangPack();
  // Applies the Kazakh pairs to the shared language state. Only the opening text of each message
  // changes; the transport text at the end stays as given.
  ApplyLanguagePairs(PairsOf(*FindLanguage(pack, "KZ")));
  // One sent, timed-out outcome is shared by all three endpoints below.
  TCallOutcome outcome = Outcome(0, timed_out, "");
  outcome.response.wire.sent = true;
  const struct {
    const TServiceEndpoint* endpoint;
    std::string_view call_text;
    const char* start;
  } kazakh[] = {{&endpoints::TradeOperation, {}, "Чек жіберілді, бірақ"},
                {&endpoints::MoneyPlacement, {}, "Сервис жауабы алынбады"},
                {&endpoints::ZXReport, kZReportUnknownText, "Z-есеп сұрауы жіберілді"}};
  for (const auto& k : kazakh) {
    const std::string message = ReadOutcome(*k.endpoint, outcome, k.call_text).message;
    // rfind with position 0 returns 0 only when the message starts with the expected text, so this
    // is a starts-with check.
    EXPECT_EQ(message.rfind(k.start, 0), 0u) << message;
    EXPECT_EQ(message.substr(message.size() - timed_out.size()), timed_out);
  }
  // Clears the applied pairs so that later tests see no pack applied.
  RemoveLanguagePairs();
}

// ResultCodeMessage fills kResultCodeTemplate with the code and data, using whatever translation
// the applied pairs give for the template.
TEST(ResultCodeMessage, ReadsInTheAppliedLanguageAndInRussianWhereThePackHasNoOtherForm) {
  const TEnvelope refused{57, "paid_sum_is_less_than_total", {}};
  const std::string russian = "Код ответа: 57\r\nТекст ответа: paid_sum_is_less_than_total";
  EXPECT_EQ(ResultCodeMessage(refused), russian);  // no pack applied
  const TLangPack pack = BuiltInLangPack();
  // Applying the Russian pack leaves the text the same as having no pack applied.
  ApplyLanguagePairs(PairsOf(*FindLanguage(pack, "RU")));
  EXPECT_EQ(ResultCodeMessage(refused), russian);
  ApplyLanguagePairs(PairsOf(*FindLanguage(pack, "KZ")));
  EXPECT_EQ(ResultCodeMessage(refused),
            "Жауап коды: 57\r\nЖауап мәтіні: paid_sum_is_less_than_total");
  // A translator's pack that maps the template to itself still reads Russian.
  ApplyLanguagePairs({{kResultCodeTemplate, kResultCodeTemplate}});
  // A pair that maps the template to itself yields the same Russian text, so it reads like having
  // no translation at all.
  EXPECT_EQ(ResultCodeMessage(refused), russian);
  RemoveLanguagePairs();
}

// MakeFailedOutcome stands for a call that never ran. Every endpoint in the table must give the
// not-performed prefix followed by the failure text unchanged.
TEST(EndpointReadings, ACallThatWasNeverPerformedEndsInAMessageForEveryEndpoint) {
  for (const TServiceEndpoint& e : kServiceEndpoints) {
    TReadResult r = ReadOutcome(e, MakeFailedOutcome("no connection scheme is selected"));
    EXPECT_FALSE(r.success) << e.path;
    EXPECT_EQ(r.message, kNotPerformedPrefix + "no connection scheme is selected") << e.path;
  }
}

TEST(ServiceTable, PathsAreUniqueAndPlainReadingsHaveTheirConnectionText) {
  std::set<std::string_view> paths;
  for (const TServiceEndpoint& e : kServiceEndpoints) {
    // insert returns false in .second when the path is already in the set, which flags a
    // duplicate.
    EXPECT_TRUE(paths.insert(e.path).second) << e.path;
    EXPECT_EQ(e.path.substr(0, 1), "/");
    // status0_text is non-empty exactly when the reading is Plain, so plain endpoints always have
    // a connection text and no other reading has one.
    EXPECT_EQ(e.reading == TReading::Plain, !e.status0_text.empty()) << e.path;
  }
  EXPECT_EQ(FindEndpoint("/Nope"), nullptr);
  // FindEndpoint returns the address of the table entry itself, the same object as the named
  // constant.
  EXPECT_EQ(&endpoints::Ping, FindEndpoint("/Ping"));
}

// Exactly these four paths use the operator's pin; every other endpoint in the table uses the
// administrator's.
TEST(ServiceTable, FiscalCallsCarryTheOperatorsPinAndTheRestTheAdministrators) {
  const std::set<std::string_view> operator_calls = {"/TradeOperation", "/GetDocument", "/ZXReport",
                                                     "/MoneyPlacement"};
  for (const TServiceEndpoint& e : kServiceEndpoints) {
    EXPECT_EQ(e.pin,
              operator_calls.count(e.path) != 0 ? TPinSource::Operator : TPinSource::Administrator)
        << e.path;
  }
}

// The URL is scheme, host, a colon, port and path joined without trimming, so the space typed
// before the host is kept. The descriptor holds url, body and one fixed Authorization header.
TEST(RequestDescriptor, UrlIsJoinedAsTypedWithBodyAndFixedAuthorization) {
  Json body = {{"pin", "1234"}};
  Json d = BuildRequestDescriptor({"https://", " fiscora.local", "99999"}, "/Ping", body);
  EXPECT_EQ(d["url"], "https:// fiscora.local:99999/Ping");
  EXPECT_EQ(d["body"], body);
  EXPECT_EQ(d["Headers"], Json({{"Authorization", "Bearer kwyr"}}));
  EXPECT_EQ(d.size(), 3u);  // no method, time-outs or proxy: the runner's defaults apply
  // An empty scheme is refused with invalid_argument rather than producing a URL.
  EXPECT_THROW(BuildRequestDescriptor({"", "h", "1"}, "/Ping", body), std::invalid_argument);
}

// Each %d or %s takes the next value as text, in order, and %% gives a literal percent sign.
// Traced: "100%% %s %d" with {"a"} becomes "100% a %d", because the values run out before %d.
TEST(FormatText, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatText("Ошибка [%d] %s", {"404", "\r\nNot Found"}), "Ошибка [404] \r\nNot Found");
  EXPECT_EQ(FormatText("100%% %s %d", {"a"}),
            "100% a %d");  // a missing value keeps its placeholder
}

}  // namespace
}  // namespace fiscora
