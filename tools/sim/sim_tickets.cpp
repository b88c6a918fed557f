// Tickets of the stand-in cash core: closing a ticket (checked, added up, paid,
// counted in the register, issued as its document and kept in the journal) and
// copies of earlier tickets.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/proto/ticket.h"
#include "sim_handlers.h"
#include "sim_shift_tally.h"

namespace fiscora::sim {

namespace {

using proto::common::TPaymentTypeEnum;
using proto::ticket::TItemTypeEnum;

proto::ticket::TTax TaxDoc(const TSimpleTax& t, Tiyn base) {
  if (!std::isfinite(t.percent) || t.percent < 0 || t.percent > 100) {
    Refuse(rc_taxation_type_is_incorrect);
  }
  proto::ticket::TTax d;
  d.percent = static_cast<uint32_t>(std::llround(t.percent * 1000));
  Tiyn sum = ToTiyn(t.sum);
  if (sum < 0) Refuse(rc_money_value_is_negative);
  if (sum == 0 && t.percent > 0) {
    const double share = t.is_in_total_sum ? t.percent / (100.0 + t.percent) : t.percent / 100.0;
    sum = static_cast<Tiyn>(std::llround(static_cast<double>(base) * share));
  }
  d.sum = Money(sum);
  d.is_in_total_sum = t.is_in_total_sum;
  return d;
}

Tiyn TaxSum(const proto::ticket::TTax& t) {
  return static_cast<Tiyn>(t.sum.bills) * 100 + t.sum.coins;
}

std::vector<proto::common::TKeyValuePair> Pairs(const std::vector<TSimplePair>& in) {
  std::vector<proto::common::TKeyValuePair> out;
  for (const auto& p : in) {
    proto::common::TKeyValuePair d;
    d.key = p.key;
    d.Value = p.value;
    out.push_back(std::move(d));
  }
  return out;
}

proto::ticket::TModifier ModifierDoc(const TSimpleModifier& m, Tiyn sum) {
  proto::ticket::TModifier d;
  d.name = m.name;
  d.sum = Money(sum);
  for (const auto& t : m.taxes) d.taxesList.push_back(TaxDoc(t, sum));
  d.auxiliaryList = Pairs(m.auxiliary);
  return d;
}

std::string FiscalSign(const Register& r, const LocalTime& now) {
  std::string seed = std::to_string(r.ofd_id) + "/" + std::to_string(r.printed_document_number) +
                     "/" + std::to_string(WallMilliseconds(now));
  const uint64_t h = Fnv1a(seed);
  return std::to_string(1000000000ULL + h % 9000000000ULL);
}

// A ticket holds at most kMaxTicketPositions lines and each list in it at most
// kMaxListEntries entries, so that what the service keeps of it stays bounded.
void CheckTicketSize(const TSimpleTicketRequest& t) {
  if (t.items.size() > static_cast<size_t>(kMaxTicketPositions)) {
    Refuse(rc_invalid_fields, 400,
           "a ticket holds at most " + std::to_string(kMaxTicketPositions) + " positions");
  }
  const auto check = [](size_t entries, const char* list) {
    if (entries > static_cast<size_t>(kMaxListEntries)) {
      Refuse(rc_invalid_fields, 400,
             std::string(list) + " hold at most " + std::to_string(kMaxListEntries) + " entries");
    }
  };
  const auto check_modifier = [&](const TSimpleModifier& m) {
    check(m.taxes.size(), "taxes");
    check(m.auxiliary.size(), "extra attributes");
  };
  check(t.payments.size(), "payments");
  check(t.taxes.size(), "taxes");
  check(t.auxiliary.size(), "extra attributes");
  check_modifier(t.amounts.markup);
  check_modifier(t.amounts.discount);
  for (const auto& item : t.items) {
    check(item.commodity.taxes.size(), "taxes");
    check(item.commodity.auxiliary.size(), "extra attributes");
    check_modifier(item.markup);
    check_modifier(item.discount);
  }
}

// The quantity in thousandths of a unit, as the receipt prints it. It must be
// above zero and have at most three decimals (beyond the last digits that the
// 15-digit number form cannot carry), so that the line sum is computed from the
// quantity printed and the receipt adds up.
uint32_t Thousandths(const TSimpleCommodity& in) {
  if (!std::isfinite(in.quantity) || in.quantity < 0) Refuse(rc_quantity_value_is_negative);
  if (in.quantity > 4e6) Refuse(rc_invalid_fields, 400, "quantity out of range");
  const double scaled = in.quantity * 1000;
  const double whole = std::round(scaled);
  if (std::fabs(scaled - whole) > whole * 1e-12) {
    Refuse(rc_invalid_fields, 400, "quantity with more than three decimals: " + in.name);
  }
  if (whole == 0) Refuse(rc_invalid_fields, 400, "quantity of zero: " + in.name);
  return static_cast<uint32_t>(whole);
}

// ---- Closing a ticket, step by step ----

// A sum within the ticket; one beyond the largest amount is refused.
Tiyn TicketSum(Tiyn sum, Tiyn amount, const std::string& what) {
  return AddAmount(sum, amount, rc_invalid_fields, "on this ticket, " + what);
}

// The checks that need no sums: the operation, the size of the ticket and the
// customer.
void CheckTicketRequest(const TSimpleTicketRequest& req, const Register& r) {
  const int operation = static_cast<int>(req.operation);
  if (operation < kBuy || operation > kSellReturn) {
    Refuse(rc_invalid_fields, 400, "unknown operation type");
  }
  if (req.items.empty()) Refuse(rc_items_list_is_empty);
  CheckTicketSize(req);
  const std::string& customer = req.customer_iin_or_bin;
  if (!customer.empty()) {
    if (customer.size() != 12 || !std::all_of(customer.begin(), customer.end(),
                                              [](char ch) { return ch >= '0' && ch <= '9'; })) {
      Refuse(rc_invalid_fields, 400, "the customer IIN/BIN must be 12 digits");
    }
    if (customer == r.reg_info.org_inn) Refuse(rc_same_taxpayer_and_customer);
  }
}

// What the lines of a ticket add up to, with the lines and the whole-ticket
// taxes as the document carries them.
struct TicketTally {
  std::vector<proto::ticket::TItem> items;
  std::vector<proto::ticket::TTax> taxes;  // of the whole ticket
  Tiyn goods = 0, line_discounts = 0, line_markups = 0;
  std::map<std::string, Tiyn> sections;
  // By percent: turnover and tax, of the lines and of the whole ticket.
  std::map<uint32_t, std::pair<Tiyn, Tiyn>> line_taxes, ticket_taxes;
  Tiyn ticket_discount = 0, ticket_markup = 0;
  Tiyn discounts = 0, markups = 0, total = 0;
};

// A commodity line, sold or cancelled.
proto::ticket::TItem TallyCommodity(const TSimpleItem& item, TicketTally& t, uint64_t& position) {
  proto::ticket::TItem line;
  line.type = item.type;
  const auto& in = item.commodity;
  const uint32_t quantity = Thousandths(in);
  const Tiyn price = ToTiyn(in.price);
  Tiyn sum = ToTiyn(in.sum);
  if (price < 0 || sum < 0) Refuse(rc_money_value_is_negative);
  // The line sum is price times quantity, rounded to the tiyn; a sum of 0
  // asks the register to compute it.
  const double amount = in.price * quantity / 1000.0;
  if (amount > 1e13) Refuse(rc_invalid_fields, 400, "amount out of range");
  const auto expected = static_cast<Tiyn>(std::llround(amount * 100.0));
  if (sum == 0) {
    sum = expected;
  } else if (std::llabs(sum - expected) > 1) {
    Refuse(rc_invalid_fields, 400, "line sum differs from price x quantity: " + in.name);
  }
  const std::string section = in.section_code.empty() ? "1" : in.section_code;
  proto::ticket::TStornoCommodity common;
  common.name = in.name;
  common.section_code = section;
  common.quantity = quantity;
  common.price = Money(price);
  common.sum = Money(sum);
  common.excise_stamp = in.excise_stamp;
  common.physical_label = in.physical_label;
  common.product_id = in.product_id;
  common.barcode = in.barcode;
  common.measure_unit_code = in.measure_unit_code.empty() ? "796" : in.measure_unit_code;
  for (const auto& tax : in.taxes) common.taxesList.push_back(TaxDoc(tax, sum));
  common.auxiliaryList = Pairs(in.auxiliary);
  const Tiyn sign = item.type == TItemTypeEnum::ITEM_TYPE_COMMODITY ? 1 : -1;
  t.goods = TicketSum(t.goods, sign * sum, "the goods");
  Tiyn& section_sum = t.sections[section];
  section_sum = TicketSum(section_sum, sign * sum, "the goods of section " + section);
  for (const auto& tax : common.taxesList) {
    auto& [turnover, tax_sum] = t.line_taxes[tax.percent];
    turnover = TicketSum(turnover, sign * sum, "the turnover of a tax");
    tax_sum = TicketSum(tax_sum, sign * TaxSum(tax), "the sum of a tax");
  }
  if (sign > 0) {
    auto& cm = line.commodity;
    cm.code = ++position;
    cm.name = std::move(common.name);
    cm.section_code = std::move(common.section_code);
    cm.quantity = common.quantity;
    cm.price = common.price;
    cm.sum = common.sum;
    cm.excise_stamp = std::move(common.excise_stamp);
    cm.physical_label = std::move(common.physical_label);
    cm.product_id = std::move(common.product_id);
    cm.barcode = std::move(common.barcode);
    cm.measure_unit_code = std::move(common.measure_unit_code);
    cm.taxesList = std::move(common.taxesList);
    cm.auxiliaryList = std::move(common.auxiliaryList);
  } else {
    line.storno_commodity = std::move(common);
  }
  return line;
}

// A markup or discount line, given or cancelled.
proto::ticket::TItem TallyModifier(const TSimpleItem& item, TicketTally& t) {
  proto::ticket::TItem line;
  line.type = item.type;
  if (item.type == TItemTypeEnum::ITEM_TYPE_MARKUP ||
      item.type == TItemTypeEnum::ITEM_TYPE_STORNO_MARKUP) {
    const Tiyn sum = ToTiyn(item.markup.sum);
    if (sum < 0) Refuse(rc_markup_sum_is_negative);
    const bool storno = item.type == TItemTypeEnum::ITEM_TYPE_STORNO_MARKUP;
    (storno ? line.storno_markup : line.markup) = ModifierDoc(item.markup, sum);
    t.line_markups = TicketSum(t.line_markups, storno ? -sum : sum, "the markups");
  } else {
    const Tiyn sum = ToTiyn(item.discount.sum);
    if (sum < 0) Refuse(rc_discount_sum_is_negative);
    const bool storno = item.type == TItemTypeEnum::ITEM_TYPE_STORNO_DISCOUNT;
    (storno ? line.storno_discount : line.discount) = ModifierDoc(item.discount, sum);
    t.line_discounts = TicketSum(t.line_discounts, storno ? -sum : sum, "the discounts");
  }
  return line;
}

// The lines, the whole-ticket discount or markup, the total and the
// whole-ticket taxes.
TicketTally TallyTicket(const TSimpleTicketRequest& req) {
  TicketTally t;
  uint64_t position = 0;
  t.items.reserve(req.items.size());
  for (const auto& item : req.items) {
    switch (item.type) {
      case TItemTypeEnum::ITEM_TYPE_COMMODITY:
      case TItemTypeEnum::ITEM_TYPE_STORNO_COMMODITY:
        t.items.push_back(TallyCommodity(item, t, position));
        break;
      case TItemTypeEnum::ITEM_TYPE_MARKUP:
      case TItemTypeEnum::ITEM_TYPE_STORNO_MARKUP:
      case TItemTypeEnum::ITEM_TYPE_DISCOUNT:
      case TItemTypeEnum::ITEM_TYPE_STORNO_DISCOUNT:
        t.items.push_back(TallyModifier(item, t));
        break;
      default:
        Refuse(rc_unknown_item_type);
    }
  }
  if (t.goods < 0 || t.line_markups < 0 || t.line_discounts < 0) Refuse(rc_total_sum_is_negative);

  t.ticket_discount = ToTiyn(req.amounts.discount.sum);
  t.ticket_markup = ToTiyn(req.amounts.markup.sum);
  if (t.ticket_discount < 0) Refuse(rc_discount_sum_is_negative);
  if (t.ticket_markup < 0) Refuse(rc_markup_sum_is_negative);
  if (t.ticket_discount > 0 && t.ticket_markup > 0) {
    Refuse(rc_discount_and_markup_are_mutually_exclusive);
  }
  t.discounts = TicketSum(t.line_discounts, t.ticket_discount, "the discounts");
  t.markups = TicketSum(t.line_markups, t.ticket_markup, "the markups");
  const Tiyn gross = TicketSum(t.goods, t.markups, "the goods and markups");
  if (t.discounts > gross) Refuse(rc_discount_sum_is_greater_than_total);
  t.total = gross - t.discounts;

  for (const auto& tax : req.taxes) {
    auto d = TaxDoc(tax, t.total);
    auto& [turnover, tax_sum] = t.ticket_taxes[d.percent];
    turnover = TicketSum(turnover, t.total, "the turnover of a tax");
    tax_sum = TicketSum(tax_sum, TaxSum(d), "the sum of a tax");
    t.taxes.push_back(d);
  }
  return t;
}

// How the ticket is paid: the payments by type, the cash taken and the change.
struct Settlement {
  std::array<Tiyn, 5> paid{};
  Tiyn cash = 0;
  Tiyn change = 0;
  Tiyn drawer = 0;  // cash that stays in or leaves the drawer
};

Settlement SettleTicket(const TSimpleTicketRequest& req, int operation, Tiyn total,
                        const Register& r) {
  Settlement s;
  for (const auto& p : req.payments) {
    const int type = static_cast<int>(p.type);
    if (type < kCash || type > kMobile) Refuse(rc_invalid_fields, 400, "unknown payment type");
    const Tiyn sum = ToTiyn(p.sum);
    if (sum < 0) Refuse(rc_paid_sum_is_negative);
    s.paid[type] = TicketSum(s.paid[type], sum, "the payments");
  }
  Tiyn non_cash = 0;
  for (int t = kCard; t <= kMobile; ++t) non_cash = TicketSum(non_cash, s.paid[t], "the payments");
  if (non_cash > total) Refuse(rc_card_sum_is_greater_than_total);
  s.cash = s.paid[kCash];
  const Tiyn paid = TicketSum(s.cash, non_cash, "the payments");
  if (paid < total) Refuse(rc_paid_sum_is_less_than_total);
  s.change = paid - total;
  s.drawer = s.cash - s.change;
  if (!CashComesIn(operation) && s.drawer > r.cash_sum) Refuse(rc_not_enough_cash);
  return s;
}

// Counts the ticket in the open shift of the register; answers its number in
// the shift. Refused when a count, a number or a sum of the register would pass
// its largest value.
uint32_t RegisterTicket(Register& r, int operation, Tiyn total, Tiyn drawer) {
  const auto doc_number = static_cast<uint32_t>(r.shift_document_number);
  CountOneMore(r.shift_document_number,
               "the shift has used up its document numbers: close it with a Z report");
  CountOneMore(r.printed_document_number, "the register has used up its document numbers");
  CountOneMore(r.tickets_total[operation], "the register's count of tickets is at its largest");
  r.non_nullable[operation] = AddAmount(r.non_nullable[operation], total, rc_operation_failed,
                                        "the register's non-resettable sum");
  const Tiyn sign = CashComesIn(operation) ? 1 : -1;
  r.revenue = AddAmount(r.revenue, sign * total, rc_operation_failed, "the shift's revenue");
  r.cash_sum = AddAmount(r.cash_sum, sign * drawer, rc_operation_failed, "the register's cash");
  return doc_number;
}

// Refused when the sums of the shift's reports would pass the largest amount
// with the ticket.
void CheckShiftSums(const Call& c, const Register& r, const TicketEntry& entry) {
  if (!FitsItsShift(c.journal.Of(r.id), entry)) {
    Refuse(rc_operation_failed, 400,
           "the sums of the shift's report would pass the largest amount, " +
               FormatAmount(kMaxAmount) + ": close the shift with a Z report");
  }
}

// The address at which the buyer checks the ticket with the fiscal data operator.
std::string CheckAddress(const State& st, const Register& r, const std::string& sign, Tiyn total,
                         const LocalTime& now) {
  const OfdInfo* ofd = FindOfd(st, r.ofd_uid);
  std::string address =
      ofd && !ofd->consumer_address.empty() ? ofd->consumer_address : "https://consumer.example.kz";
  if (address.find('?') == std::string::npos) {
    if (address.back() != '/') address += '/';
    address += '?';
  } else {
    address += '&';
  }
  const std::string kkm_code =
      r.reg_info.fns_kkm_id.empty() ? std::to_string(r.ofd_id) : r.reg_info.fns_kkm_id;
  return address + "i=" + sign + "&f=" + kkm_code + "&s=" + FormatAmount(total) +
         "&t=" + FormatCompact(now);
}

// The ticket document as the register issues it.
proto::ticket::TTicketRequest TicketDocument(const Call& c, const TSimpleTicketRequest& req,
                                             const Register& r, const OperatorInfo& op,
                                             TicketTally& t, const Settlement& s,
                                             uint32_t doc_number, const std::string& sign,
                                             const std::string& printed_ticket) {
  proto::ticket::TTicketRequest doc;
  doc.itemsList = std::move(t.items);
  doc.taxesList = std::move(t.taxes);
  doc.operation = req.operation;
  doc.date_time = DocTime(c.now_days);
  doc.operator_.code = static_cast<uint32_t>(op.id);
  doc.operator_.name = op.name;
  doc.domain.type = req.domain.type;
  doc.amounts.total = Money(t.total);
  doc.amounts.taken = Money(s.cash);
  doc.amounts.change = Money(s.change);
  if (t.ticket_markup > 0) doc.amounts.markup = ModifierDoc(req.amounts.markup, t.ticket_markup);
  if (t.ticket_discount > 0) {
    doc.amounts.discount = ModifierDoc(req.amounts.discount, t.ticket_discount);
  }
  doc.extension_options.customer_iin_or_bin = req.customer_iin_or_bin;
  doc.extension_options.auxiliaryList = Pairs(req.auxiliary);
  doc.printed_document_number_old = sign;
  doc.printed_ticket = printed_ticket;
  doc.fr_shift_number = static_cast<uint32_t>(r.fr_shift_number);
  doc.shift_document_number = doc_number;
  doc.printed_document_number = r.printed_document_number;
  for (int type = kCash; type <= kMobile; ++type) {
    if (s.paid[type] == 0) continue;
    proto::ticket::TPayment p;
    p.type = static_cast<TPaymentTypeEnum>(type);
    p.sum = Money(s.paid[type]);
    doc.paymentsList.push_back(p);
  }
  for (const auto& a : AdsDoc(r.ads)) doc.ad_infosList.push_back(a.info);
  return doc;
}

// What the journal keeps of the ticket for the shift reports and for copies.
TicketEntry JournalEntry(const proto::ticket::TTicketRequest& doc, int operation,
                         const OperatorInfo& op, double now_days, const TicketTally& t,
                         const Settlement& s, bool whole_ticket_taxes) {
  TicketEntry entry;
  entry.shift = doc.fr_shift_number;
  entry.document = doc.shift_document_number;
  entry.printed_number = doc.printed_document_number;
  entry.operation = operation;
  entry.operator_id = op.id;
  entry.operator_name = op.name;
  entry.date_time = now_days;
  entry.goods = t.goods;
  entry.discount = t.discounts;
  entry.markup = t.markups;
  entry.total = t.total;
  entry.taken = s.cash;
  entry.change = s.change;
  entry.payments = s.paid;
  for (const auto& [code, sum] : t.sections) entry.sections.push_back(SectionSum{code, sum});
  // Line taxes and whole-ticket taxes state the same tax of the ticket: the
  // whole-ticket ones count when the ticket has them, the line taxes otherwise.
  for (const auto& [percent, v] : whole_ticket_taxes ? t.ticket_taxes : t.line_taxes) {
    entry.taxes.push_back(TaxLine{percent, v.second, v.first});
  }
  entry.fiscal_sign = doc.printed_document_number_old;
  entry.printed_ticket = doc.printed_ticket;
  entry.body = json::ToText(doc);
  return entry;
}

}  // namespace

std::string TradeOperation(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleTicketRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  const OperatorInfo& op = CheckOperator(c, req.pin, r);
  CheckWorking(r);
  CheckTicketRequest(req, r);
  const int operation = static_cast<int>(req.operation);
  TicketTally tally = TallyTicket(req);
  const Settlement paid = SettleTicket(req, operation, tally.total, r);

  OpenShiftIfClosed(c, r);
  const uint32_t doc_number = RegisterTicket(r, operation, tally.total, paid.drawer);

  const std::string sign = FiscalSign(r, c.now);
  const std::string printed_ticket = CheckAddress(c.st, r, sign, tally.total, c.now);
  const auto doc = TicketDocument(c, req, r, op, tally, paid, doc_number, sign, printed_ticket);
  TicketEntry entry = JournalEntry(doc, operation, op, c.now_days, tally, paid, !req.taxes.empty());
  CheckShiftSums(c, r, entry);

  TExtendedTicketResponse resp;
  FillCommon(resp, r, 1, op.name);
  resp.shift_document_number = static_cast<int32_t>(doc_number);
  resp.fiscal_id = sign;
  resp.qr_code = printed_ticket;
  std::string answer = WithBody(json::ToText(resp), entry.body);
  c.journal.AddTicket(r.id, std::move(entry));
  c.changed = true;
  return answer;
}

std::string GetDocument(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleReprintRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  CheckOperator(c, req.pin, r);
  const TicketEntry* found = nullptr;
  for (const auto& t : c.journal.Of(r.id).tickets) {
    if (static_cast<int32_t>(t.shift) == req.fr_shift_number &&
        static_cast<int32_t>(t.document) == req.shift_document_number) {
      found = &t;
    }
  }
  if (!found) Refuse(rc_transaction_not_found);
  TExtendedTicketResponse resp;
  FillCommon(resp, r, 1, found->operator_name);
  resp.fr_shift_number = static_cast<int32_t>(found->shift);
  resp.shift_document_number = static_cast<int32_t>(found->document);
  resp.fiscal_id = found->fiscal_sign;
  resp.qr_code = found->printed_ticket;
  // The answer also carries the document under "ticket", and whether an
  // original was asked for.
  std::string data = WithBody(json::ToText(resp), found->body);
  data.pop_back();  // the record's closing brace
  data += ",\"ticket\":";
  data += found->body;
  data += req.is_original ? ",\"is_original\":true}" : ",\"is_original\":false}";
  return data;
}

}  // namespace fiscora::sim
