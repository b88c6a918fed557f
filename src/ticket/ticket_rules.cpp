/*
 * Implements the widget-free rules of the ticket page: correcting and formatting typed numbers,
 * the whole-ticket tax and payment lists, the dump files and the reading of the service's ticket
 * and copy answers. FormatDecimal rounds on a string of decimal digits, with Increment carrying,
 * and ItemSumText formats through it. The answer readers share ReturnedTicketOf and
 * NoTicketMessage. ReadTicketAnswer needs the data to be a whole ticket, while ReadCopyAnswer also
 * takes a bare "ticket" object. Exceptions raised while mapping JSON are caught by those readers
 * and become messages instead of propagating.
 */
#include "ticket/ticket_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "common/file_io.h"
#include "lang/system_reason.h"
#include "lang/translate.h"
#include "model/json_layout.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/utf8.h"

namespace fiscora {

namespace {

const char* const kLineBreak = "\r\n";

std::string Translated(std::string_view text) {
  return TranslateText(text);
}

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  // Every digit was 9 and is now 0, so the carry becomes a new leading digit: "99" turns into "00"
  // and then "100".
  digits.insert(digits.begin(), '1');
}

// The answer's "body" read as the ticket to draw.
TReturnedTicket ReturnedTicketOf(const Json& responseData) {
  TReturnedTicket t;
  t.response = json::FromJson<TExtendedTicketResponse>(responseData);
  t.request.command = proto::message::TCommandTypeEnum::COMMAND_TICKET;
  // Without a body the request keeps a default ticket; an exception from either mapping reaches
  // the caller, which catches it.
  if (t.response.body.value) json::AssignFromJson(t.request.ticket, *t.response.body.value);
  return t;
}

}  // namespace

// Matches the focused control's object name against fixed lists; any other name gives the empty
// view, meaning no scrolling.
std::string_view KeyboardScrollTargetFor(std::string_view focused_name) {
  for (std::string_view name : {"edItemName", "edPrice", "edQuantity", "edSum", "edExciseStamp"})
    if (focused_name == name) return kItemEntryGroupName;
  for (std::string_view name : {"edCash", "edCard"})
    if (focused_name == name) return kTotalsBlockName;
  return {};
}

// ---- Numbers ----

TCorrectedNumber CorrectFloatValue(std::string_view text, std::size_t cursor) {
  // A cursor past the end is taken as the end of the text.
  TCorrectedNumber r{std::string(text), std::min(cursor, text.size())};
  std::string& t = r.text;
  for (char& c : t)
    if (c == ',') c = '.';
  // Keeps the cursor on the same character: only removed characters before it move it left. With
  // the cursor at 5, erase(4, 3) leaves it at 4.
  const auto erase = [&r](std::size_t at, std::size_t count) {
    r.text.erase(at, count);
    if (r.cursor > at) r.cursor -= std::min(count, r.cursor - at);
  };
  // The point just typed, where the number has another: it goes.
  if (r.cursor > 0 && t[r.cursor - 1] == '.' && t.find('.') != t.rfind('.')) erase(r.cursor - 1, 1);
  const std::size_t leading = t.find_first_not_of('.');
  const std::size_t run = leading == std::string::npos ? t.size() : leading;
  // Example ".5.2": the run is 1 and a point follows, so the leading point goes and "5.2" remains.
  // Example "..5": no later point, so one point is kept and a '0' is added, giving "0.5".
  if (run > 0) {
    if (t.find('.', run) != std::string::npos) {
      erase(0, run);  // the number has its point further on
    } else {
      // ".5" means half a unit: it keeps its value as "0.5".
      erase(1, run - 1);
      t.insert(t.begin(), '0');
      // The inserted '0' lies before the cursor unless the cursor stood at 0.
      if (r.cursor > 0) ++r.cursor;
    }
  }
  // Every point after the first is dropped: "1.2.3" becomes "1.23".
  const std::size_t first = t.find('.');
  if (first != std::string::npos) {
    std::size_t next;
    while ((next = t.find('.', first + 1)) != std::string::npos) erase(next, 1);
  }
  return r;
}

std::string CorrectFloatValue(std::string_view text) {
  return CorrectFloatValue(text, text.size()).text;
}

std::string FormatDecimal(double value, int decimals, bool trim) {
  // NaN and infinities are shown as 0, and negative decimals as 0.
  if (!std::isfinite(value)) value = 0;
  if (decimals < 0) decimals = 0;
  // 15 significant digits first, as typed amounts are meant: 1.005 is 1.005.
  char buffer[48];
  // Precision 14 in scientific form gives 15 significant digits. For 1.005:
  // "1.00500000000000e+00", digits "100500000000000", exponent 0, keep 3, units "100"; the next
  // digit is '5', so units become "101", shown as "1.01".
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific, 14);
  const std::string_view sci(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = sci.find('e');
  std::string digits;  // d1 d2 ... d15: the value is 0.d1d2... x 10^(exponent + 1)
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

  // The value in units of 10^-decimals, rounded half away from zero.
  const int keep = exponent + 1 + decimals;
  std::string units;
  // With keep 0 the first digit alone decides. 0.005 at 2 decimals gives units "", which Increment
  // turns into "1", i.e. 0.01. With keep below 0 the value lies under a tenth of a unit and the
  // units stay empty, i.e. zero.
  if (keep >= 0) {
    if (static_cast<std::size_t>(keep) >= digits.size()) {
      units = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
    } else {
      units = digits.substr(0, static_cast<std::size_t>(keep));
      if (digits[static_cast<std::size_t>(keep)] >= '5') Increment(units);
    }
  }
  // Leading zeros go; an empty result means the value rounded to zero, which keeps "-0.00" from
  // appearing.
  const std::size_t nonzero = units.find_first_not_of('0');
  units = nonzero == std::string::npos ? std::string() : units.substr(nonzero);
  const bool is_zero = units.empty();
  // Pads to at least one whole digit: units "5" at 2 decimals become "005", shown as "0.05".
  if (units.size() < static_cast<std::size_t>(decimals) + 1)
    units.insert(0, static_cast<std::size_t>(decimals) + 1 - units.size(), '0');

  std::string text = units.substr(0, units.size() - static_cast<std::size_t>(decimals));
  if (decimals > 0) {
    std::string fraction = units.substr(units.size() - static_cast<std::size_t>(decimals));
    // With trim, "1.50" shows as "1.5" and "2.00" as "2", with no bare point.
    if (trim) {
      while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    }
    if (!fraction.empty()) text += "." + fraction;
  }
  // The sign is added only to a nonzero result, so -0.001 shows as "0.00".
  if (value < 0 && !is_zero) text.insert(text.begin(), '-');
  return text;
}

std::string ItemSumText(std::string_view price, std::string_view quantity) {
  const auto p = ReadTypedNumber(price);
  const auto q = ReadTypedNumber(quantity);
  // Either value unreadable gives an empty text; values 2.5 and 3 give "7.5".
  if (!p || !q) return {};
  return FormatItemFigure(*p * *q);
}

// ---- Closing the ticket ----

std::vector<TSimpleTax> WholeTicketTaxes(int taxation, double sum_to_pay) {
  switch (taxation) {
    case 1:
      return {TSimpleTax{kWholeTicketTaxationType, 0, 0, true}};
    // Index 2 of kTaxationItems. The tax is the 12/112 share of the amount to pay: 112.00 to pay
    // holds 12.00 of tax.
    case 2:
      // Included in the amount to pay: its share, not an addition to it.
      return {TSimpleTax{kWholeTicketTaxationType, 12, sum_to_pay * 12 / (12 + 100), true}};
    // Index 0 ("Без налога") and any other value give no tax entry.
    default:
      return {};
  }
}

std::vector<TSimplePayment> TicketPayments(const TPaymentEntry& cash, const TPaymentEntry& card,
                                           const TPaymentEntry& mobile) {
  using proto::common::TPaymentTypeEnum;
  std::vector<TSimplePayment> payments;
  const auto add = [&payments](const TPaymentEntry& entry, TPaymentTypeEnum type) {
    const double amount = AmountOf(entry.amount);
    // Unchecked boxes and amounts of 0 or below are left out of the payments.
    if (entry.checked && amount > 0) payments.push_back({type, amount});
  };
  add(cash, TPaymentTypeEnum::PAYMENT_CASH);
  add(card, TPaymentTypeEnum::PAYMENT_CARD);
  add(mobile, TPaymentTypeEnum::PAYMENT_MOBILE);
  return payments;
}

// ---- Dump files ----

std::string DumpPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder gives the bare name, and a folder already ending in '/' gets no second one.
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string RequestDumpText(const TSimpleTicketRequest& request) {
  return json::ToText(request, /*indented=*/true, /*utc=*/true);
}

std::optional<std::string> ResponseDumpText(std::string_view body) {
  try {
    // Read only to refuse what is not JSON; the dump is laid out from the text
    // itself, so no value passes through the reader's forms.
    (void)json::parse(body, json::DateTexts::Keep);
    return json::Reindent(body);
  } catch (const std::exception&) {
    // Any exception, from the parse or the re-layout, means no dump is made.
    return std::nullopt;
  }
}

std::optional<std::string> ResponseDumpOf(const TCustomHTTPResponse& response) {
  // Any status other than 200 gives no dump, whatever the body.
  if (response.status_code != 200) return std::nullopt;
  return ResponseDumpText(response.response_body);
}

bool WriteDumpFile(const std::string& path, std::string_view text, std::string& error) {
  // The request holds the cashier's PIN, and the answer is kept the same way.
  return WriteFileAtomically(path, text, {.owner_only = true}, error);
}

std::string DumpFailedMessage(std::string_view path, std::string_view error) {
  // The translated template gets the path, and the system's reason follows on its own line.
  return FormatText(Translated("Не удалось записать файл %s"), {std::string(path)}) + kLineBreak +
         SystemReasonText(error);
}

// ---- The service's answers ----

std::string NoTicketMessage(const TEnvelope& envelope) {
  // A whole document in place of a reason would flood the message.
  constexpr std::size_t kShownCharacters = 300;
  TEnvelope shown = envelope;
  const std::size_t cut = Utf8Offset(shown.data, kShownCharacters);
  // The text is cut only when a cut point lies inside it, so the ellipsis always marks text that
  // was removed.
  if (cut != std::string::npos && cut < shown.data.size())
    shown.data = shown.data.substr(0, cut) + "…";
  return Translated("Ошибка: ответ сервиса не содержит чека") + kLineBreak +
         ResultCodeMessage(shown);
}

TTicketAnswer ReadTicketAnswer(const TEnvelope& envelope) {
  TTicketAnswer answer;
  // A non-ticket answer gives only the message: no ticket, and a change of 0.
  if (AnswerKindOf(envelope.data_json) != TAnswerKind::Ticket) {
    answer.message = NoTicketMessage(envelope);
    return answer;
  }
  try {
    TReturnedTicket ticket = ReturnedTicketOf(envelope.data_json);
    // The change comes from the amounts of the ticket the service returned.
    answer.change = proto::MoneyValue(ticket.request.ticket.amounts.change);
    answer.ticket = std::move(ticket);
  } catch (const std::exception& e) {
    answer.message = UnhandledFailureMessage(e.what());
  }
  return answer;
}

TSimpleReprintRequest CopyRequestFor(const TSimpleTicketRequest& sent,
                                     const proto::ticket::TTicketRequest& closed) {
  TSimpleReprintRequest copy;
  copy.kkm_ofd_id = sent.kkm_ofd_id;
  copy.pin = sent.pin;
  copy.is_printable = true;
  copy.image_width = 0;
  // The register and PIN come from what was sent, the shift and document numbers from the closed
  // ticket, narrowed to 32 bits.
  copy.fr_shift_number = static_cast<int32_t>(closed.fr_shift_number);
  copy.shift_document_number = static_cast<int32_t>(closed.shift_document_number);
  copy.is_original = false;
  return copy;
}

TCopyAnswer ReadCopyAnswer(const TEnvelope& envelope) {
  TCopyAnswer answer;
  const Json& data = envelope.data_json;
  const Json* ticket = data.is_object() ? json::FindKey(data, "ticket") : nullptr;
  // A "ticket" key that is not an object counts as absent.
  if (ticket != nullptr && !ticket->is_object()) ticket = nullptr;
  const bool whole = AnswerKindOf(data) == TAnswerKind::Ticket;
  if (ticket == nullptr && !whole) {
    answer.message = NoTicketMessage(envelope);
    return answer;
  }
  try {
    std::optional<TReturnedTicket> returned;
    if (whole) returned = ReturnedTicketOf(data);
    proto::ticket::TTicketRequest document;
    // When "ticket" is absent, whole must be true, so returned holds the ticket whose request
    // supplies the document.
    if (ticket != nullptr)
      json::AssignFromJson(document, *ticket);
    else
      document = returned->request.ticket;
    answer.change = proto::MoneyValue(document.amounts.change);
    answer.fr_shift_number = static_cast<int32_t>(document.fr_shift_number);
    answer.shift_document_number = static_cast<int32_t>(document.shift_document_number);
    answer.ticket = std::move(returned);
    // ok is set only after every mapping has succeeded; after an exception the message is set
    // instead.
    answer.ok = true;
  } catch (const std::exception& e) {
    answer.message = UnhandledFailureMessage(e.what());
  }
  return answer;
}

}  // namespace fiscora
