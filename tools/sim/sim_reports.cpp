// Reports and cash movements of the stand-in cash core: Z and X reports and the
// reports by sections and by cashiers, built from the journal of the open shift,
// and cash deposits and withdrawals.

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/proto/report.h"
#include "sim_handlers.h"

namespace fiscora::sim {

namespace {

using proto::common::TOperationTypeEnum;
using proto::common::TPaymentTypeEnum;

proto::report::TOperation OperationRow(int operation, uint32_t count, Tiyn sum) {
  proto::report::TOperation o;
  o.operation = static_cast<TOperationTypeEnum>(operation);
  o.count = count;
  o.sum = Money(sum);
  return o;
}

std::vector<proto::report::TNonNullableSum> SumRows(const std::array<Tiyn, 4>& sums) {
  std::vector<proto::report::TNonNullableSum> rows;
  for (int op = kBuy; op <= kSellReturn; ++op) {
    proto::report::TNonNullableSum s;
    s.operation = static_cast<TOperationTypeEnum>(op);
    s.sum = Money(sums[op]);
    rows.push_back(s);
  }
  return rows;
}

proto::report::TZXReport BuildReport(const Register& r, const RegisterJournal& journal, int type,
                                     double now_days) {
  const auto shift = static_cast<uint32_t>(r.fr_shift_number);
  std::vector<const TicketEntry*> tickets;
  for (const auto& t : journal.tickets) {
    if (t.shift == shift) tickets.push_back(&t);
  }

  proto::report::TZXReport rep;
  rep.date_time = DocTime(now_days);
  rep.shift_number = shift;
  rep.cash_sum = Money(r.cash_sum);
  rep.revenue.sum = Money(r.revenue);
  rep.revenue.is_negative = r.revenue < 0;
  rep.open_shift_time = DocTime(r.shift_open_date);

  // Sections: by section code, or by operator for the operators report.
  std::map<std::string, std::map<int, std::pair<uint32_t, Tiyn>>> groups;
  for (const TicketEntry* t : tickets) {
    if (type == kReportOperators) {
      auto& g = groups[t->operator_name][t->operation];
      g.first += 1;
      g.second += t->total;
    } else {
      for (const auto& [section, sum] : t->sections) {
        auto& g = groups[section][t->operation];
        g.first += 1;
        g.second += sum;
      }
    }
  }
  for (const auto& [name, ops] : groups) {
    proto::report::TSection s;
    s.section_code = name;
    for (const auto& [op, v] : ops) s.operationsList.push_back(OperationRow(op, v.first, v.second));
    rep.sectionsList.push_back(std::move(s));
  }

  std::map<uint32_t, std::map<int, std::pair<Tiyn, Tiyn>>> tax_groups;
  for (int op = kBuy; op <= kSellReturn; ++op) {
    uint32_t count = 0, discount_count = 0, markup_count = 0;
    Tiyn goods = 0, discount = 0, markup = 0, total = 0, change = 0;
    std::array<Tiyn, 5> pay{};
    std::array<uint32_t, 5> pay_count{};
    for (const TicketEntry* t : tickets) {
      if (t->operation != op) continue;
      ++count;
      goods += t->goods;
      total += t->total;
      change += t->change;
      if (t->discount != 0) ++discount_count;
      if (t->markup != 0) ++markup_count;
      discount += t->discount;
      markup += t->markup;
      for (int p = kCash; p <= kMobile; ++p) {
        if (t->payments[p] == 0) continue;
        pay[p] += t->payments[p];
        ++pay_count[p];
      }
      for (const auto& x : t->taxes) {
        auto& g = tax_groups[x.percent][op];
        g.first += x.turnover;
        g.second += x.sum;
      }
    }
    rep.operationsList.push_back(OperationRow(op, count, goods));
    rep.discountsList.push_back(OperationRow(op, discount_count, discount));
    rep.markupsList.push_back(OperationRow(op, markup_count, markup));
    rep.total_resultList.push_back(OperationRow(op, count, total));

    proto::report::TTicketOperation to;
    to.operation = static_cast<TOperationTypeEnum>(op);
    to.tickets_total_count = r.tickets_total[op];
    to.tickets_count = count;
    to.tickets_sum = Money(total);
    to.discount_sum = Money(discount);
    to.markup_sum = Money(markup);
    to.change_sum = Money(change);
    for (int p = kCash; p <= kMobile; ++p) {
      if (pay_count[p] == 0) continue;
      proto::report::TPayment rp;
      rp.payment = static_cast<TPaymentTypeEnum>(p);
      rp.sum = Money(pay[p]);
      rp.count = pay_count[p];
      to.paymentsList.push_back(rp);
    }
    rep.ticket_operationsList.push_back(std::move(to));
  }
  for (const auto& [percent, ops] : tax_groups) {
    proto::report::TTax tax;
    tax.percent = percent;
    for (const auto& [op, v] : ops) {
      proto::report::TTaxOperation to;
      to.operation = static_cast<TOperationTypeEnum>(op);
      to.turnover = Money(v.first);
      to.turnover_without_tax = Money(v.first - v.second);
      to.sum = Money(v.second);
      tax.operationsList.push_back(to);
    }
    rep.taxesList.push_back(std::move(tax));
  }

  rep.start_shift_non_nullable_sumsList = SumRows(r.start_shift_non_nullable);
  rep.non_nullable_sumsList = SumRows(r.non_nullable);
  for (int op = kDeposit; op <= kWithdrawal; ++op) {
    proto::report::TMoneyPlacement mp;
    mp.operation = static_cast<proto::report::TMoneyPlacementEnum>(op);
    mp.operations_total_count = r.placements_total[op];
    Tiyn sum = 0;
    for (const auto& p : journal.placements) {
      if (p.shift != shift || p.operation != op) continue;
      ++mp.operations_count;
      sum += p.sum;
    }
    mp.operations_sum = Money(sum);
    rep.money_placementsList.push_back(mp);
  }
  return rep;
}

}  // namespace

std::string ZXReport(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleReportRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  const OperatorInfo& op = CheckOperator(c, req.pin, r);
  CheckWorking(r);
  const int type = static_cast<int>(req.report_type);
  if (type < kReportZ || type > kReportOperators) Refuse(rc_invalid_report_type);
  if (!r.shift_open) Refuse(rc_kkm_shift_state_is_not_opened);

  const bool closing = type == kReportZ;
  if (closing && r.auto_withdraw_money && r.cash_sum > 0) {
    r.printed_document_number += 1;
    r.placements_total[kWithdrawal] += 1;
    c.journal.AddPlacement(
        r.id, PlacementEntry{static_cast<uint32_t>(r.fr_shift_number), r.printed_document_number,
                             kWithdrawal, r.cash_sum, c.now_days, op.id});
    r.cash_sum = 0;
    c.changed = true;
  }
  const RegisterJournal& journal = c.journal.Of(r.id);
  auto rep = BuildReport(r, journal, type, c.now_days);
  if (closing) rep.close_shift_time = DocTime(c.now_days);
  rep.checksum.clear();
  char checksum[20];
  std::snprintf(checksum, sizeof checksum, "%016llX",
                static_cast<unsigned long long>(Fnv1a(json::ToText(rep))));
  rep.checksum = checksum;

  TExtendedReportResponse resp;
  FillCommon(resp, r, closing ? 2 : 3, op.name);
  resp.report_type = static_cast<uint8_t>(type);
  resp.total_payments.assign(5, 0.0);
  for (const auto& t : journal.tickets) {
    if (t.shift != static_cast<uint32_t>(r.fr_shift_number)) continue;
    const Tiyn sign = CashComesIn(t.operation) ? 1 : -1;
    for (int p = kCash; p <= kMobile; ++p) {
      const Tiyn amount = p == kCash ? t.taken - t.change : t.payments[p];
      resp.total_payments[p] += ToTenge(sign * amount);
    }
  }
  if (closing) {
    r.printed_document_number += 1;
    r.shift_open = false;
    r.shift_close_date = c.now_days;
    r.fr_shift_number += 1;
    r.shift_document_number = 1;
    // Copies are served for the last shifts only; the counters since
    // registration are kept apart and stay complete.
    const auto oldest = static_cast<uint32_t>(std::max(1, r.fr_shift_number - kKeptShifts));
    c.journal.DropShiftsBefore(r.id, oldest);
    c.changed = true;
    resp.shift_state = TShiftState::ssClosed;
  }
  return WithBody(json::ToText(resp), json::ToText(rep));
}

// ---- Cash movements ----

std::string MoneyPlacement(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleMoneyPlacementRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  const OperatorInfo& op = CheckOperator(c, req.pin, r);
  CheckWorking(r);
  const int operation = static_cast<int>(req.operation);
  if (operation != kDeposit && operation != kWithdrawal) {
    Refuse(rc_invalid_fields, 400, "unknown cash operation");
  }
  const Tiyn sum = ToTiyn(req.sum);
  if (sum < 0) Refuse(rc_money_value_is_negative);
  if (sum == 0) Refuse(rc_invalid_fields, 400, "the amount must be above zero");
  if (operation == kWithdrawal && sum > r.cash_sum) Refuse(rc_not_enough_cash);
  OpenShiftIfClosed(c, r);

  r.cash_sum += operation == kDeposit ? sum : -sum;
  r.shift_document_number += 1;
  r.printed_document_number += 1;
  r.placements_total[operation] += 1;
  c.journal.AddPlacement(
      r.id, PlacementEntry{static_cast<uint32_t>(r.fr_shift_number), r.printed_document_number,
                           operation, sum, c.now_days, op.id});
  c.changed = true;

  proto::report::TMoneyPlacementRequest doc;
  doc.datetime = DocTime(c.now_days);
  doc.operation = req.operation;
  doc.sum = Money(sum);
  doc.fr_shift_number = static_cast<uint32_t>(r.fr_shift_number);
  doc.printed_document_number = r.printed_document_number;
  doc.operator_.code = static_cast<uint32_t>(op.id);
  doc.operator_.name = op.name;
  TExtendedResponse resp;
  FillCommon(resp, r, 6, op.name);
  resp.shift_document_number -= 1;  // the number this movement got
  resp.body.value = json::ToJson(doc);
  Json data = json::ToJson(resp);
  data["cash_sum"] = ToTenge(r.cash_sum);
  return json::write(data);
}

}  // namespace fiscora::sim
