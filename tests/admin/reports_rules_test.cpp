/*
 * Tests the rules behind the reports page without any widget. It covers composing the report and
 * cash-movement bodies from the page's texts, or a refusal naming the first field that fails;
 * translating that refusal; choosing a renderer from an answered report type; and reading a report
 * answer into a document or a message. Each case feeds strings or parsed JSON straight into a rule
 * and compares the text that comes out.
 */
#include "admin/reports_rules.h"

#include <gtest/gtest.h>

#include "admin/field_rules.h"
#include "lang/translate.h"
#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora {
namespace {

const std::string kNotAReport = "Ошибка: ответ сервиса не содержит отчёта";

// 4294967295 is the largest unsigned 32-bit value; the first case table sends it and refuses one
// more.
const std::string kIdRefused =
    "Запрос не отправлен.\r\nВ поле \"ID кассы\" должно быть целое число от 0 до 4294967295.";
const std::string kSumRefused = "Запрос не отправлен.\r\nВ поле \"Сумма\" должно быть число.";

// The body sent, or the refusal and its field.
template <class TRequest>
std::string Outcome(const TComposed<TRequest>& composed) {
  // A composed result holds either a body or a refusal. The body is written as its wire text, and
  // a refusal is prefixed with a short field tag, such as "id: ", so one string checks both.
  if (composed.request) return json::ToText(*composed.request);
  const char* field = composed.field == TReportsField::Sum        ? "sum"
                      : composed.field == TReportsField::KkmOfdId ? "id"
                                                                  : "none";
  return std::string(field) + ": " + composed.refusal;
}

TEST(ReportsRules, TheReportRequestIsComposedFromThePage) {
  struct Case {
    const char* ofd_id;
    const char* pin;
    int type;
    std::string sent;  // the body as it goes on the wire, or the refusal
  };
  // The PIN is copied as text, even when empty, and the type is copied as given, whatever its
  // value.
  const Case cases[] = {
      {"100101", "1111", 0,
       R"({"kkm_ofd_id":100101,"pin":"1111","is_printable":true,"image_width":0,"report_type":0})"},
      {"100101", "1111", 1,
       R"({"kkm_ofd_id":100101,"pin":"1111","is_printable":true,"image_width":0,"report_type":1})"},
      {"100101", "2222", 2,
       R"({"kkm_ofd_id":100101,"pin":"2222","is_printable":true,"image_width":0,"report_type":2})"},
      {"7", "", 3,
       R"({"kkm_ofd_id":7,"pin":"","is_printable":true,"image_width":0,"report_type":3})"},
      // An empty register id is sent as 0; the service decides.
      {"", "1111", 1,
       R"({"kkm_ofd_id":0,"pin":"1111","is_printable":true,"image_width":0,"report_type":1})"},
      {"4294967295", "1111", 1,
       R"({"kkm_ofd_id":4294967295,"pin":"1111","is_printable":true,"image_width":0,"report_type":1})"},
      // One the service cannot take is refused, never sent as 0.
      {"4294967296", "1111", 1, "id: " + kIdRefused},
      {"10a", "1111", 1, "id: " + kIdRefused},
      {"-5", "1111", 1, "id: " + kIdRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ofd_id) + " / " + std::to_string(c.type));
    // The trace names the id and type, so a failing case is identified among the others.
    EXPECT_EQ(Outcome(ComposeReportRequest(c.ofd_id, c.pin, c.type)), c.sent);
  }
}

TEST(ReportsRules, TheCashMovementRequestIsComposedFromThePage) {
  struct Case {
    const char* ofd_id;
    int operation;
    const char* sum;
    std::string sent;
  };
  // ".25" reads as 0.25 and "150." as 150; a trailing point adds nothing to the value.
  const Case cases[] = {
      {"100101", 0, "1000", R"({"kkm_ofd_id":100101,"pin":"1111","operation":0,"sum":1000})"},
      {"100101", 1, "150.5", R"({"kkm_ofd_id":100101,"pin":"1111","operation":1,"sum":150.5})"},
      {"100101", 1, ".25", R"({"kkm_ofd_id":100101,"pin":"1111","operation":1,"sum":0.25})"},
      {"100101", 0, "150.", R"({"kkm_ofd_id":100101,"pin":"1111","operation":0,"sum":150})"},
      // An empty sum sends a movement of 0; one that is not a number is refused.
      {"100101", 0, "", R"({"kkm_ofd_id":100101,"pin":"1111","operation":0,"sum":0})"},
      {"100101", 0, "1.2.3", "sum: " + kSumRefused},
      {"100101", 0, ".", "sum: " + kSumRefused},
      {"100101", 0, "1e3", "sum: " + kSumRefused},
      {"100101", 0, "-5", "sum: " + kSumRefused},
      {"100101", 0, "1,5", "sum: " + kSumRefused},
      {"", 1, "10", R"({"kkm_ofd_id":0,"pin":"1111","operation":1,"sum":10})"},
      {"abc", 1, "10", "id: " + kIdRefused},
      {"4294967296", 1, "1.2.3", "id: " + kIdRefused},  // the first field that fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ofd_id) + " / " + c.sum);
    // The PIN is fixed at "1111", so every expected body carries it.
    EXPECT_EQ(Outcome(ComposeMoneyPlacementRequest(c.ofd_id, "1111", c.operation, c.sum)), c.sent);
  }
}

TEST(ReportsRules, ARefusalNamesTheFieldAsTheAppliedLanguageShowsIt) {
  // Only the pairs given are translated. The id caption loses its colon inside the quotes and the
  // not-sent prefix changes, while the id reason stays Russian. The sum reason's translation takes
  // the field name through %s, and that name stays Russian because no pair exists for the sum
  // caption.
  ApplyLanguagePairs({{"ID кассы:", "Касса ID:"},
                      {kRequestNotSentText, "Сұрау жіберілмеді."},
                      {kNumberReasonText, "\"%s\" өрісінде сан болуы керек."}});
  EXPECT_EQ(
      ComposeReportRequest("4294967296", "", 1).refusal,
      "Сұрау жіберілмеді.\r\nВ поле \"Касса ID\" должно быть целое число от 0 до 4294967295.");
  EXPECT_EQ(ComposeMoneyPlacementRequest("1", "", 0, "1.2.3").refusal,
            "Сұрау жіберілмеді.\r\n\"Сумма\" өрісінде сан болуы керек.");
  // Removed so the tests after this one compose untranslated refusals.
  RemoveLanguagePairs();
}

TEST(ReportsRules, TheRendererFollowsTheAnsweredReportType) {
  // 0 and 1 draw as Z/X and 2 and 3 as custom reports; 4, 255 and -1 have no renderer.
  const std::pair<int, TReportRenderer> cases[] = {
      {0, TReportRenderer::ZXReport},     {1, TReportRenderer::ZXReport},
      {2, TReportRenderer::CustomReport}, {3, TReportRenderer::CustomReport},
      {4, TReportRenderer::None},         {255, TReportRenderer::None},
      {-1, TReportRenderer::None}};
  for (const auto& [type, renderer] : cases) EXPECT_EQ(ReportRendererFor(type), renderer) << type;
}

TEST(ReportsRules, AReportAnswerIsReadWithItsRendererAndDocument) {
  // The answer's type decides, whatever was asked for.
  const Json z = json::parse(
      R"({"report_type":0,"reg_info":{"org":{"title":"ТОО"}},"vat_certificate":{"series":"12"},
          "body":{"shift_number":7,"cash_sum":{"bills":1350,"coins":50}}})");
  TReportAnswer answer = ReadReportAnswer(z);
  EXPECT_EQ(answer.Message, "");
  EXPECT_EQ(answer.Renderer, TReportRenderer::ZXReport);
  EXPECT_EQ(answer.Report.shift_number, 7u);
  EXPECT_EQ(answer.Report.cash_sum.bills, 1350u);
  // reg_info is optional and present here; vat_certificate is read as a plain member.
  ASSERT_TRUE(answer.Response.reg_info.has_value());
  EXPECT_EQ(answer.Response.reg_info->org.title, "ТОО");
  EXPECT_EQ(answer.Response.vat_certificate.series, "12");

  // Type 3 is read with its sections even though no header is given.
  answer = ReadReportAnswer(
      json::parse(R"({"report_type":3,"body":{"sectionsList":[{"section_code":"Айгерим"}]}})"));
  EXPECT_EQ(answer.Message, "");
  EXPECT_EQ(answer.Renderer, TReportRenderer::CustomReport);
  ASSERT_EQ(answer.Report.sectionsList.size(), 1u);
  EXPECT_EQ(answer.Report.sectionsList[0].section_code, "Айгерим");
}

TEST(ReportsRules, AReportOfATypeThatCannotBeDrawnIsSaidSoAndNothingIsShown) {
  // A well-formed answer of an unknown type gives a message naming the type and the known 0 to 3.
  // A body may be present or not.
  const std::pair<const char*, int> cases[] = {{R"({"report_type":4})", 4},
                                               {R"({"report_type":7,"body":{}})", 7},
                                               {R"({"report_type":255,"body":{}})", 255}};
  for (const auto& [data, type] : cases) {
    SCOPED_TRACE(data);
    const TReportAnswer answer = ReadReportAnswer(json::parse(data));
    EXPECT_EQ(answer.Message, "Отчёт не показан: тип отчёта " + std::to_string(type) +
                                  " программе неизвестен (известны 0–3: Z-отчёт, X-отчёт, "
                                  "по секциям, по кассирам).");
    EXPECT_EQ(answer.Renderer, TReportRenderer::None);
  }
}

TEST(ReportsRules, AnAnswerThatHoldsNoReportEndsWithAMessage) {
  // Missing or non-object bodies, missing or non-integer types, ticket-shaped answers, and data
  // that is no object all give kNotAReport. A bare string gets it followed by the string on a new
  // line.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"report_type":1})", kNotAReport},               // no document to draw
      {R"({"report_type":2,"body":[1,2]})", kNotAReport},  // a document that is no object
      {R"({"body":{"shift_number":1}})", kNotAReport},     // no report type
      {R"({"report_type":"1","body":{}})", kNotAReport},   // a type that is no number
      {R"({"report_type":1.5,"body":{}})", kNotAReport},   // nor a whole one
      {R"({"fiscal_id":"1","body":{"itemsList":[]}})", kNotAReport},  // a ticket
      {R"({"report_type":1,"body":{"amounts":{}}})", kNotAReport},    // a ticket's document
      {"{}", kNotAReport},
      {"null", kNotAReport},
      {"[]", kNotAReport},
      {R"("done")", kNotAReport + "\r\ndone"},  // the service's own words follow
  };
  for (const auto& [data, message] : cases) {
    SCOPED_TRACE(data);
    const TReportAnswer answer = ReadReportAnswer(json::parse(data));
    EXPECT_EQ(answer.Message, message);
    EXPECT_EQ(answer.Renderer, TReportRenderer::None);
  }
}

TEST(ReportsRules, AReportWhoseValuesDoNotFitEndsWithAMessageNamingTheValue) {
  // 300 fails as a value that does not fit, while 255 reads as an unknown type. Text as a shift
  // number and a number as reg_info fail the same way, each with its key named.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"report_type":300,"body":{}})", "report_type"},
      {R"({"report_type":1,"body":{"shift_number":"seven"}})", "shift_number"},
      {R"({"report_type":0,"reg_info":5,"body":{}})", "reg_info"},
  };
  for (const auto& [data, key] : cases) {
    SCOPED_TRACE(data);
    const TReportAnswer answer = ReadReportAnswer(json::parse(data));
    EXPECT_EQ(answer.Message.rfind("Ошибка: ответ сервиса не удалось обработать\r\n", 0), 0u)
        << answer.Message;
    EXPECT_NE(answer.Message.find(key), std::string::npos) << answer.Message;
    EXPECT_EQ(answer.Renderer, TReportRenderer::None);
  }
}

}  // namespace
}  // namespace fiscora
