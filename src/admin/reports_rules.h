#pragma once

// Decisions of the "Отчёты" page, without widgets: what a report request and a
// cash movement send, which renderer draws the report that comes back, and the
// messages the page shows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/typed_numbers.h"
#include "model/fiscora_types.h"
#include "model/json_types.h"
#include "model/proto/report.h"

namespace fiscora {

// Items of cbReportType; an item's index is the report type sent (Z, X, by
// sections, by cashiers). The page opens on the X report.
inline constexpr std::array<const char*, 4> kReportTypeItems = {"Z-отчёт", "X-отчёт", "По секциям",
                                                                "По кассирам"};
inline constexpr int kDefaultReportTypeIndex = 1;

// Items of cbMoneyPlacementType; an item's index is the operation sent (a deposit
// or a withdrawal). The page opens on the deposit.
inline constexpr std::array<const char*, 2> kMoneyPlacementItems = {"Внесение", "Изъятие"};
inline constexpr int kDefaultMoneyPlacementIndex = 0;

// Captions of the fields a refusal names.
inline constexpr const char* kReportKkmOfdIdCaption = "ID кассы:";
inline constexpr const char* kMoneyPlacementSumCaption = "Сумма:";

// The field a refusal is about, for the page to put the cursor into.
enum class TReportsField { None, KkmOfdId, Sum };

// What a press sends, or why nothing is sent.
template <class TRequest>
struct TComposed {
  std::optional<TRequest> request;
  std::string refusal;  // the message when nothing is sent; names the field
  TReportsField field = TReportsField::None;
};

// The body of "/ZXReport": the register, the operator PIN typed on the page (the
// administrator PIN is not added), a printable document of the service's default
// width, and the report type chosen (the item index of cbReportType, 0 to 3). An
// empty register id is sent as 0 (the service decides); one the service cannot
// take (above 4294967295) is refused.
TComposed<TSimpleReportRequest> ComposeReportRequest(std::string_view kkm_ofd_id,
                                                     std::string_view pin, int report_type_index);

// The body of "/MoneyPlacement": the register, the operator PIN, the operation
// chosen (the item index of cbMoneyPlacementType, 0 or 1) and the amount in tenge.
// The register id as for a report; an empty sum is sent as 0, a sum that is not a
// number ("1.2.3") is refused.
TComposed<TSimpleMoneyPlacementRequest> ComposeMoneyPlacementRequest(std::string_view kkm_ofd_id,
                                                                     std::string_view pin,
                                                                     int operation_index,
                                                                     std::string_view sum);

// Which renderer draws a report, by the report type the service answered with
// (never by the type that was asked for): Z and X reports (0, 1) by
// BuildZXReportImage, reports by sections and by cashiers (2, 3) by
// BuildCustomReportImage; any other type cannot be drawn.
enum class TReportRenderer { ZXReport, CustomReport, None };
TReportRenderer ReportRendererFor(int report_type);

// A "/ZXReport" answer read for showing.
struct TReportAnswer {
  // Not empty: the answer cannot be shown as a report; show this instead, draw
  // nothing and leave the viewer as it was.
  std::string Message;
  TReportRenderer Renderer = TReportRenderer::None;
  TExtendedReportResponse Response;
  proto::report::TZXReport Report;  // read from Response.body when it is drawn
};

// Reads the "response_data" of a performed report request. An answer that is not
// a report (a ticket, a cash movement, a text, an object without a whole-number
// "report_type"), a report of a type that cannot be drawn, a report without a
// "body" object, and a report whose values do not fit their members each end
// with a message, and the viewer is not shown (its earlier document is never
// presented as the answer).
TReportAnswer ReadReportAnswer(const Json& response_data);

// "Ошибка: ответ сервиса не содержит отчёта", with the service's text on the next
// line when "response_data" was a text.
std::string NotAReportMessage(const Json& response_data);

// "Отчёт не показан: тип отчёта %d программе неизвестен ...".
std::string UnknownReportTypeMessage(int report_type);

// Shown once the service registered a cash movement.
std::string MoneyPlacementDoneMessage();

}  // namespace fiscora
