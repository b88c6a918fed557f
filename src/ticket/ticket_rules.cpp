#include "ticket/ticket_rules.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "common/file_io.h"
#include "lang/translate.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/utf8.h"

namespace fiscora {

namespace {

using proto::ticket::TItemTypeEnum;

const char* const kCRLF = "\r\n";

std::string T(std::string_view text) {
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
  digits.insert(digits.begin(), '1');
}

// A caption without its closing colon, for use inside a sentence.
std::string FieldName(std::string_view caption) {
  std::string name = T(caption);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string NotANumberMessage(std::string_view caption) {
  return T("Позиция не добавлена.") + kCRLF +
         FormatText(T("В поле \"%s\" должно быть число."), {FieldName(caption)});
}

// A whole-ticket markup or discount as the request sends it: named, when it is
// chosen and its amount is above 0; otherwise the zeroed modifier.
TSimpleModifier Modifier(const char* name, const TWholeTicketModifier& m) {
  TSimpleModifier modifier;
  const double amount = AmountOf(m.amount);
  if (m.choice > 0 && amount > 0) {
    modifier.name = name;
    modifier.sum = amount;
  }
  return modifier;
}

// The answer's "body" read as the ticket to draw.
TReturnedTicket ReturnedTicketOf(const Json& responseData) {
  TReturnedTicket t;
  t.response = json::FromJson<TExtendedTicketResponse>(responseData);
  t.request.command = proto::message::TCommandTypeEnum::COMMAND_TICKET;
  if (t.response.body.value) json::AssignFromJson(t.request.ticket, *t.response.body.value);
  return t;
}

}  // namespace

std::string_view KeyboardScrollTargetFor(std::string_view focused_name) {
  for (std::string_view name : {"edItemName", "edPrice", "edQuantity", "edSum", "edExciseStamp"})
    if (focused_name == name) return kItemEntryGroupName;
  for (std::string_view name : {"edCash", "edCard"})
    if (focused_name == name) return kTotalsBlockName;
  return {};
}

// ---- Numbers ----

std::string CorrectFloatValue(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c == ',') c = '.';
  // ".5" means half a unit: it keeps its value as "0.5".
  if (!result.empty() && result.front() == '.') result.insert(result.begin(), '0');
  const std::size_t first = result.find('.');
  if (first != std::string::npos) {
    std::size_t next;
    while ((next = result.find('.', first + 1)) != std::string::npos) result.erase(next, 1);
  }
  return result;
}

std::string FormatDecimal(double value, int decimals, bool trim) {
  if (!std::isfinite(value)) value = 0;
  if (decimals < 0) decimals = 0;
  // 15 significant digits first, as typed amounts are meant: 1.005 is 1.005.
  char buffer[48];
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
  if (keep >= 0) {
    if (static_cast<std::size_t>(keep) >= digits.size()) {
      units = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
    } else {
      units = digits.substr(0, static_cast<std::size_t>(keep));
      if (digits[static_cast<std::size_t>(keep)] >= '5') Increment(units);
    }
  }
  const std::size_t nonzero = units.find_first_not_of('0');
  units = nonzero == std::string::npos ? std::string() : units.substr(nonzero);
  const bool is_zero = units.empty();
  if (units.size() < static_cast<std::size_t>(decimals) + 1)
    units.insert(0, static_cast<std::size_t>(decimals) + 1 - units.size(), '0');

  std::string text = units.substr(0, units.size() - static_cast<std::size_t>(decimals));
  if (decimals > 0) {
    std::string fraction = units.substr(units.size() - static_cast<std::size_t>(decimals));
    if (trim) {
      while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    }
    if (!fraction.empty()) text += "." + fraction;
  }
  if (value < 0 && !is_zero) text.insert(text.begin(), '-');
  return text;
}

std::string ItemSumText(std::string_view price, std::string_view quantity) {
  const auto p = ReadTypedNumber(price);
  const auto q = ReadTypedNumber(quantity);
  if (!p || !q) return {};
  return FormatItemFigure(*p * *q);
}

// ---- Positions ----

TItemRowResult MakeItemRow(const TItemEntry& entry) {
  TSimpleItem item;
  TItemRow row;
  row.text = entry.name;
  const auto sum = ReadTypedNumber(entry.sum);
  switch (static_cast<TItemKind>(entry.item_type)) {
    case TItemKind::Goods: {
      const auto price = ReadTypedNumber(entry.price);
      if (!price) return {std::nullopt, NotANumberMessage("Цена:")};
      const auto quantity = ReadTypedNumber(entry.quantity);
      if (!quantity) return {std::nullopt, NotANumberMessage("Кол-во:")};
      if (!sum) return {std::nullopt, NotANumberMessage("Сумма:")};
      item.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
      TSimpleCommodity& c = item.commodity;
      c.name = entry.name;
      c.price = *price;
      c.quantity = *quantity;
      c.sum = *sum;
      c.section_code = entry.section_code;
      c.excise_stamp = entry.excise_stamp;
      c.physical_label = entry.physical_label;
      c.product_id = entry.product_id;
      c.barcode = entry.barcode;
      c.measure_unit_code = entry.measure_unit_code;
      row.detail = FormatText("%s x %s", {FormatItemFigure(*quantity), FormatItemFigure(*price)});
      break;
    }
    case TItemKind::Discount:
    case TItemKind::Markup: {
      if (!sum) return {std::nullopt, NotANumberMessage("Сумма:")};
      const bool discount = static_cast<TItemKind>(entry.item_type) == TItemKind::Discount;
      item.type = discount ? TItemTypeEnum::ITEM_TYPE_DISCOUNT : TItemTypeEnum::ITEM_TYPE_MARKUP;
      TSimpleModifier& m = discount ? item.discount : item.markup;
      m.name = entry.name;
      m.sum = *sum;
      row.detail = FormatItemFigure(*sum);
      break;
    }
    default:
      return {std::nullopt, T("Позиция не добавлена.") + kCRLF + T("Не выбран тип позиции.")};
  }
  row.tag = json::ToText(item);
  return {std::move(row), {}};
}

TSimpleItem ItemOfTag(std::string_view tag) {
  return json::FromText<TSimpleItem>(tag);
}

// ---- Totals ----

TTicketTotals CalcTotals(const std::vector<std::string>& tags, const TWholeTicketModifier& markup,
                         const TWholeTicketModifier& discount) {
  TTicketTotals t;
  for (const std::string& tag : tags) {
    const TSimpleItem item = ItemOfTag(tag);
    switch (item.type) {
      case TItemTypeEnum::ITEM_TYPE_COMMODITY:
        t.goods_total += item.commodity.sum;
        break;
      case TItemTypeEnum::ITEM_TYPE_DISCOUNT:
        t.discount_positions += item.discount.sum;
        break;
      case TItemTypeEnum::ITEM_TYPE_MARKUP:
        t.markup_positions += item.markup.sum;
        break;
      default:
        break;
    }
  }
  if (t.goods_total < 0) t.goods_total = 0;
  t.sum_to_pay = t.goods_total - t.discount_positions + t.markup_positions;
  if (discount.choice > 0) t.sum_to_pay -= AmountOf(discount.amount);
  if (markup.choice > 0) t.sum_to_pay += AmountOf(markup.amount);
  if (t.sum_to_pay < 0) t.sum_to_pay = 0;
  return t;
}

// ---- Closing the ticket ----

std::vector<TSimpleTax> WholeTicketTaxes(int taxation, double sum_to_pay) {
  switch (taxation) {
    case 1:
      return {TSimpleTax{kWholeTicketTaxationType, 0, 0, true}};
    case 2:
      // Included in the amount to pay: its share, not an addition to it.
      return {TSimpleTax{kWholeTicketTaxationType, 12, sum_to_pay * 12 / (12 + 100), true}};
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
    if (entry.checked && amount > 0) payments.push_back({type, amount});
  };
  add(cash, TPaymentTypeEnum::PAYMENT_CASH);
  add(card, TPaymentTypeEnum::PAYMENT_CARD);
  add(mobile, TPaymentTypeEnum::PAYMENT_MOBILE);
  return payments;
}

TSimpleTicketRequest ComposeTicketRequest(const TTicketForm& form, const TTicketTotals& totals) {
  using proto::common::TOperationTypeEnum;
  TSimpleTicketRequest r;
  r.kkm_ofd_id = RegisterIdOf(form.kkm_ofd_id);
  r.pin = form.pin;
  r.is_printable = true;
  r.image_width = 0;
  if (form.operation >= 0 && form.operation < static_cast<int>(kOperationTypeItems.size()))
    r.operation = static_cast<TOperationTypeEnum>(form.operation);
  for (const std::string& tag : form.item_tags) r.items.push_back(ItemOfTag(tag));
  r.payments = TicketPayments(form.cash, form.card, form.mobile);
  r.taxes = WholeTicketTaxes(form.taxation, totals.sum_to_pay);
  r.amounts.total = totals.sum_to_pay;
  r.amounts.markup = Modifier(kWholeTicketMarkupName, form.markup);
  r.amounts.discount = Modifier(kWholeTicketDiscountName, form.discount);
  if (form.client_id_checked) r.customer_iin_or_bin = form.client_id;
  return r;
}

// ---- Dump files ----

std::string DumpPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string RequestDumpText(const TSimpleTicketRequest& request) {
  return json::ToText(request, /*indented=*/true, /*utc=*/true);
}

std::optional<std::string> ResponseDumpText(std::string_view body) {
  try {
    return json::write(json::parse(body), /*indented=*/true);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool WriteDumpFile(const std::string& path, std::string_view text, std::string& error) {
  // The request holds the cashier's PIN, and the answer is kept the same way.
  return WriteFileAtomically(path, text, {.owner_only = true}, error);
}

std::string DumpFailedMessage(std::string_view path, std::string_view error) {
  return FormatText(T("Не удалось записать файл %s"), {std::string(path)}) + kCRLF +
         std::string(error);
}

// ---- The service's answers ----

std::string NoTicketMessage(const TEnvelope& envelope) {
  // A whole document in place of a reason would flood the message.
  constexpr std::size_t kShownCharacters = 300;
  TEnvelope shown = envelope;
  const std::size_t cut = Utf8Offset(shown.data, kShownCharacters);
  if (cut != std::string::npos && cut < shown.data.size())
    shown.data = shown.data.substr(0, cut) + "…";
  return T("Ошибка: ответ сервиса не содержит чека") + kCRLF + ResultCodeMessage(shown);
}

TTicketAnswer ReadTicketAnswer(const TEnvelope& envelope) {
  TTicketAnswer answer;
  if (AnswerKindOf(envelope.data_json) != TAnswerKind::Ticket) {
    answer.message = NoTicketMessage(envelope);
    return answer;
  }
  try {
    TReturnedTicket ticket = ReturnedTicketOf(envelope.data_json);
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
  copy.fr_shift_number = static_cast<int32_t>(closed.fr_shift_number);
  copy.shift_document_number = static_cast<int32_t>(closed.shift_document_number);
  copy.is_original = false;
  return copy;
}

TCopyAnswer ReadCopyAnswer(const TEnvelope& envelope) {
  TCopyAnswer answer;
  const Json& data = envelope.data_json;
  const Json* ticket = data.is_object() ? json::FindKey(data, "ticket") : nullptr;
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
    if (ticket != nullptr)
      json::AssignFromJson(document, *ticket);
    else
      document = returned->request.ticket;
    answer.change = proto::MoneyValue(document.amounts.change);
    answer.fr_shift_number = static_cast<int32_t>(document.fr_shift_number);
    answer.shift_document_number = static_cast<int32_t>(document.shift_document_number);
    answer.ticket = std::move(returned);
    answer.ok = true;
  } catch (const std::exception& e) {
    answer.message = UnhandledFailureMessage(e.what());
  }
  return answer;
}

}  // namespace fiscora
