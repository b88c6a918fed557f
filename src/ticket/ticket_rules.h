#pragma once

// Decisions of the ticket page, without widgets: its lists, the numbers typed on
// it, the whole-ticket tax and the payments, the dump files and the reading of
// the service's answers. The ticket being composed (its positions, totals and
// request) is the draft of ticket_draft.h.
//
// Amounts are doubles in tenge. Numbers typed by the user are read with a point
// as the decimal separator; totals are shown as "0.00" and item figures as
// "0.##", rounded half away from zero.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/readings.h"
#include "common/typed_numbers.h"
#include "model/fiscora_types.h"
#include "model/proto/message.h"

namespace fiscora {

// ---- The page's lists ----

// The item names offered while typing a position, in this order.
inline constexpr std::array<std::string_view, 6> kItemNameSuggestions = {
    "Pepsi 1 л",     "Coca-Cola 1 л",    "Батон, шт", "Молоко Петропавловское, л",
    "Картофель, кг", "Хлеб формовой, шт"};

// "Тип операции:"; the item index is the TOperationTypeEnum ordinal.
inline constexpr std::array<const char*, 4> kOperationTypeItems = {"Покупка", "Возврат покупки",
                                                                   "Продажа", "Возврат продажи"};
inline constexpr int kDefaultOperationType = 2;  // "Продажа"

inline constexpr std::array<const char*, 2> kMarkupItems = {"Без наценки", "Наценка на весь чек:"};
inline constexpr int kDefaultMarkup = 0;
inline constexpr std::array<const char*, 2> kDiscountItems = {"Без скидки", "Скидка на весь чек:"};
inline constexpr int kDefaultDiscount = 1;

inline constexpr std::array<const char*, 3> kTaxationItems = {"Без налога", "Налог на весь чек 0 %",
                                                              "Налог на весь чек 12 %"};

// "Тип позиции:"
enum class TItemKind : int { Goods = 0, Discount = 1, Markup = 2 };
inline constexpr std::array<const char*, 3> kItemTypeItems = {"Товар / Услуга", "Скидка",
                                                              "Наценка"};

// What the amount edits take while typing (a comma becomes a point).
inline constexpr std::string_view kAmountCharacters = "0123456789.,";
// The customer's ИИН/БИН: digits, at most this many.
inline constexpr int kClientIdLength = 12;

// The blocks of the ticket page that the on-screen keyboard can scroll to.
inline constexpr std::string_view kItemEntryGroupName = "gbAddItem";  // "Добавление позиций в чек"
inline constexpr std::string_view kTotalsBlockName = "lblTotalSum";

// When the on-screen keyboard comes up over the ticket page, the control with
// this focus scrolls the page to the returned block ("" for no scrolling).
std::string_view KeyboardScrollTargetFor(std::string_view focused_name);

// ---- Numbers typed on the page ----

// The text of a numeric edit as it should stand, and where its cursor goes
// (`cursor` is where it stood, just after what was typed). Commas become points.
// A point typed where the number already has one goes, like any second point:
// "1.25" stays 1.25 whether the point is typed at its start, before its point
// or at its end. A leading point of a number without one gets a "0" before it
// (".5" is "0.5", never "5"). Of other points only the first survives ("1.2.3"
// is "1.23").
struct TCorrectedNumber {
  std::string text;
  std::size_t cursor = 0;
};
TCorrectedNumber CorrectFloatValue(std::string_view text, std::size_t cursor);
// The same with the cursor at the end of the text.
std::string CorrectFloatValue(std::string_view text);

// The value rounded half away from zero to `decimals` places, with a point; with
// `trim` the trailing zeros of the fraction (and a bare point) are dropped. The
// value is first taken to 15 significant digits, so 1.005 shows as 1.01.
std::string FormatDecimal(double value, int decimals, bool trim);
// "0.00": totals, payments and the change.
inline std::string FormatTotal(double value) {
  return FormatDecimal(value, 2, false);
}
// "0.##": item figures.
inline std::string FormatItemFigure(double value) {
  return FormatDecimal(value, 2, true);
}

// What "Сумма:" shows for the typed price and quantity: their product as "0.##",
// or nothing when either does not convert.
std::string ItemSumText(std::string_view price, std::string_view quantity);

// ---- Closing the ticket ----

// A payment box and its edit.
struct TPaymentEntry {
  bool checked = false;
  std::string amount;
};

// The whole-ticket tax: none, 0 % or 12 % included in the amount to pay.
inline constexpr uint32_t kWholeTicketTaxationType = 101;
std::vector<TSimpleTax> WholeTicketTaxes(int taxation, double sum_to_pay);

// Cash, card and mobile payments, in that order, each when its box is checked
// and its amount is above 0.
std::vector<TSimplePayment> TicketPayments(const TPaymentEntry& cash, const TPaymentEntry& card,
                                           const TPaymentEntry& mobile);

// ---- Dump files ----

inline constexpr const char* kRequestDumpName = "FCG_ticket_request.json";
inline constexpr const char* kResponseDumpName = "FCG_ticket_response.json";

// folder + "/" + name ("./FCG_ticket_request.json" for the folder ".").
std::string DumpPath(std::string_view folder, std::string_view name);
// The request as the dump holds it: indented, date-times in UTC.
std::string RequestDumpText(const TSimpleTicketRequest& request);
// The whole answer body re-laid out indented; nothing when it is not JSON. Only
// the layout changes: every number, text, key and key order stays as the service
// sent it (a name "12:30:00" is not read as a time, 1.10 stays 1.10); characters
// above ASCII become \u escapes of the same characters.
std::optional<std::string> ResponseDumpText(std::string_view body);
// The dump of a 200 answer to a ticket or a copy, nothing for any other; made on
// the call's worker (TCallReactions::prepare), so the window does not read the
// answer a second time.
std::optional<std::string> ResponseDumpOf(const TCustomHTTPResponse& response);
// Replaces the file with the text, byte for byte: written to a temporary file
// beside it and renamed over it (never through a symbolic link), readable and
// writable by its owner only. A failure (a full disk) leaves the file as it was.
// False with the reason when it cannot be written.
bool WriteDumpFile(const std::string& path, std::string_view text, std::string& error);
// What the user is told when a dump file cannot be written.
std::string DumpFailedMessage(std::string_view path, std::string_view error);

// ---- The service's answers ----

// A ticket the service returned, ready to be drawn.
struct TReturnedTicket {
  TExtendedTicketResponse response;
  proto::message::TRequest request;  // command COMMAND_TICKET, `ticket` from the answer's "body"
};

// What a "/TradeOperation" answer read as success gives: the ticket and the
// change, or the message when "response_data" holds no ticket.
struct TTicketAnswer {
  std::optional<TReturnedTicket> ticket;
  double change = 0;
  std::string message;
};
TTicketAnswer ReadTicketAnswer(const TEnvelope& envelope);

// The message for a 200 answer whose "response_data" holds no ticket: its code
// and (shortened) text.
std::string NoTicketMessage(const TEnvelope& envelope);

// The copy request for a ticket just closed with `sent`: its register, PIN, shift
// and document number.
TSimpleReprintRequest CopyRequestFor(const TSimpleTicketRequest& sent,
                                     const proto::ticket::TTicketRequest& closed);

// What a "/GetDocument" answer read as success gives: the change and the
// document's numbers from its "ticket", and the whole ticket when the answer
// carries it (then the receipt is drawn again as a copy).
struct TCopyAnswer {
  bool ok = false;
  std::string message;  // when !ok
  double change = 0;
  int32_t fr_shift_number = 0;
  int32_t shift_document_number = 0;
  std::optional<TReturnedTicket> ticket;
};
TCopyAnswer ReadCopyAnswer(const TEnvelope& envelope);

}  // namespace fiscora
