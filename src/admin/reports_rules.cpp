/*
 * Turns what the "Отчёты" page typed into request bodies, or into a refusal that names the field
 * for the cursor, and reads a "/ZXReport" answer into a TReportAnswer whose non-empty Message
 * means nothing is drawn. ReadReportAnswer checks in order: the answer's kind, the report type,
 * the body, and last any mapping failure. Each check that fails returns at once with its message.
 */
#include "admin/reports_rules.h"

#include <exception>

#include "admin/field_rules.h"
#include "api/readings.h"
#include "lang/translate.h"
#include "model/json_mapping.h"

namespace fiscora {

TComposed<TSimpleReportRequest> ComposeReportRequest(std::string_view kkm_ofd_id,
                                                     std::string_view pin, int report_type_index) {
  TComposed<TSimpleReportRequest> composed;
  // An id that ReadRegisterId cannot read refuses the press before the PIN or type is used, and
  // leaves `request` empty.
  const std::optional<uint32_t> id = ReadRegisterId(kkm_ofd_id);
  if (!id) {
    composed.refusal = WholeNumberRefusal(kRequestNotSentText, kReportKkmOfdIdCaption);
    composed.field = TReportsField::KkmOfdId;
    return composed;
  }
  TSimpleReportRequest& request = composed.request.emplace();
  request.kkm_ofd_id = *id;
  request.pin = std::string(pin);
  request.is_printable = true;
  request.image_width = 0;
  // The combo index is cast without a range check, so the order of kReportTypeItems must match the
  // enum's values.
  request.report_type = static_cast<proto::report::TReportTypeEnum>(report_type_index);
  return composed;
}

TComposed<TSimpleMoneyPlacementRequest> ComposeMoneyPlacementRequest(std::string_view kkm_ofd_id,
                                                                     std::string_view pin,
                                                                     int operation_index,
                                                                     std::string_view sum) {
  TComposed<TSimpleMoneyPlacementRequest> composed;
  const std::optional<uint32_t> id = ReadRegisterId(kkm_ofd_id);
  if (!id) {
    composed.refusal = WholeNumberRefusal(kRequestNotSentText, kReportKkmOfdIdCaption);
    composed.field = TReportsField::KkmOfdId;
    return composed;
  }
  // An empty sum becomes 0 before ReadTypedNumber sees it, so only non-empty text can be refused
  // as not a number.
  const std::optional<double> amount =
      sum.empty() ? std::optional<double>(0.0) : ReadTypedNumber(sum);
  if (!amount) {
    composed.refusal = NumberRefusal(kRequestNotSentText, kMoneyPlacementSumCaption);
    composed.field = TReportsField::Sum;
    return composed;
  }
  TSimpleMoneyPlacementRequest& request = composed.request.emplace();
  request.kkm_ofd_id = *id;
  request.pin = std::string(pin);
  // The operation index is cast unchecked too: item 0 and item 1 must stay in the enum's order.
  request.operation = static_cast<proto::report::TMoneyPlacementEnum>(operation_index);
  request.sum = *amount;
  return composed;
}

TReportRenderer ReportRendererFor(int report_type) {
  // The type here is the one the answer carries. For example, 2 gives CustomReport, while 4 or -1
  // gives None.
  switch (report_type) {
    case 0:
    case 1:
      return TReportRenderer::ZXReport;
    case 2:
    case 3:
      return TReportRenderer::CustomReport;
    default:
      return TReportRenderer::None;
  }
}

std::string NotAReportMessage(const Json& response_data) {
  std::string message = TranslateText("Ошибка: ответ сервиса не содержит отчёта");
  // A string answer that is not empty adds its text on a new line. An object, a number or an empty
  // string gives the bare message.
  if (response_data.is_string() && !response_data.get_ref<const std::string&>().empty())
    message += "\r\n" + response_data.get<std::string>();
  return message;
}

std::string UnknownReportTypeMessage(int report_type) {
  return FormatText(TranslateText("Отчёт не показан: тип отчёта %d программе неизвестен "
                                  "(известны 0–3: Z-отчёт, X-отчёт, по секциям, по кассирам)."),
                    {std::to_string(report_type)});
}

std::string MoneyPlacementDoneMessage() {
  return TranslateText("Операция выполнена успешно.");
}

TReportAnswer ReadReportAnswer(const Json& response_data) {
  TReportAnswer answer;
  // Checked before AssignFromJSON, so an answer of another kind is never mapped into Response.
  if (AnswerKindOf(response_data) != TAnswerKind::Report) {
    answer.Message = NotAReportMessage(response_data);
    return answer;
  }
  try {
    answer.Response.AssignFromJSON(response_data);
    answer.Renderer = ReportRendererFor(answer.Response.report_type);
    if (answer.Renderer == TReportRenderer::None) {
      answer.Message = UnknownReportTypeMessage(answer.Response.report_type);
      return answer;
    }
    const std::optional<Json>& body = answer.Response.body.value;
    if (!body || !body->is_object()) {
      // Renderer was already set from the type, so it is reset here. Otherwise a renderer would
      // stand beside a message.
      answer.Renderer = TReportRenderer::None;
      answer.Message = NotAReportMessage(response_data);
      return answer;
    }
    json::AssignFromJson(answer.Report, *body);
  } catch (const std::exception& e) {
    // A value that does not fit its member ("report_type": 300, a text where a
    // number belongs): nothing of this answer is drawn.
    answer.Renderer = TReportRenderer::None;
    // The exception may come after Renderer was chosen, which is why it is reset above before the
    // message is set.
    answer.Message = UnhandledFailureMessage(e.what());
  }
  return answer;
}

}  // namespace fiscora
