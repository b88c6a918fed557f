// Reports and cash movements of the stand-in cash core: Z and X reports and the
// reports by sections and by cashiers, built from the journal of the open shift,
// and cash deposits and withdrawals.

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/proto/report.h"
#include "sim_handlers.h"
#include "sim_shift_tally.h"

namespace fiscora::sim {

namespace {

using proto::common::TOperationTypeEnum;
using proto::common::TPaymentTypeEnum;

// One report row: the operation's code, its count, and its sum in tiyn turned into the report's
// money form.
proto::report::TOperation OperationRow(int operation, uint32_t count, Tiyn sum) {
  proto::report::TOperation o;
  o.operation = static_cast<TOperationTypeEnum>(operation);
  o.count = count;
  o.sum = Money(sum);
  return o;
}

// One row per operation from kBuy to kSellReturn, each taking the sum at that operation's index,
// so `sums` is indexed by operation code.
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

// Fills a report from the register's kept counters and the tally of the open shift: totals since
// registration come from `r`, the shift's counts and sums from `tally`, and `type` only picks
// whether sections are grouped by section code or by cashier.
proto::report::TZXReport BuildReport(const Register& r, const ShiftTally& tally, int type,
                                     double now_days) {
  proto::report::TZXReport rep;
  rep.date_time = DocTime(now_days);
  rep.shift_number = static_cast<uint32_t>(r.fr_shift_number);
  rep.cash_sum = Money(r.cash_sum);
  rep.revenue.sum = Money(r.revenue);
  rep.revenue.is_negative = r.revenue < 0;
  rep.open_shift_time = DocTime(r.shift_open_date);

  // Sections: by section code, or by cashier for the cashiers report.
  for (const auto& [name, ops] : type == kReportOperators ? tally.cashiers : tally.sections) {
    proto::report::TSection s;
    s.section_code = name;
    for (const auto& [op, v] : ops) s.operationsList.push_back(OperationRow(op, v.count, v.sum));
    rep.sectionsList.push_back(std::move(s));
  }

  // Every operation from kBuy to kSellReturn gets a row in each list even with a zero count, so
  // the lists line up by operation.
  for (int op = kBuy; op <= kSellReturn; ++op) {
    const OperationTally& o = tally.operations[op];
    rep.operationsList.push_back(OperationRow(op, o.count, o.goods));
    rep.discountsList.push_back(OperationRow(op, o.discount_count, o.discount));
    rep.markupsList.push_back(OperationRow(op, o.markup_count, o.markup));
    rep.total_resultList.push_back(OperationRow(op, o.count, o.total));

    proto::report::TTicketOperation to;
    to.operation = static_cast<TOperationTypeEnum>(op);
    to.tickets_total_count = r.tickets_total[op];
    to.tickets_count = o.count;
    to.tickets_sum = Money(o.total);
    to.discount_sum = Money(o.discount);
    to.markup_sum = Money(o.markup);
    to.change_sum = Money(o.change);
    // Payment types with no payments in this operation are left out, not listed with zero.
    for (int p = kCash; p <= kMobile; ++p) {
      if (o.payments[p].count == 0) continue;
      proto::report::TPayment rp;
      rp.payment = static_cast<TPaymentTypeEnum>(p);
      rp.sum = Money(o.payments[p].sum);
      rp.count = o.payments[p].count;
      to.paymentsList.push_back(rp);
    }
    rep.ticket_operationsList.push_back(std::move(to));
  }
  // Each tax pair holds the turnover first and the tax within it second; the turnover without tax
  // is their difference, so 11200 and 1200 give 10000.
  for (const auto& [percent, ops] : tally.taxes) {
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
  // Deposits and withdrawals are both listed even when none took place, with the count since
  // registration beside the shift's count and sum.
  for (int op = kDeposit; op <= kWithdrawal; ++op) {
    proto::report::TMoneyPlacement mp;
    mp.operation = static_cast<proto::report::TMoneyPlacementEnum>(op);
    mp.operations_total_count = r.placements_total[op];
    mp.operations_count = tally.placements[op].count;
    mp.operations_sum = Money(tally.placements[op].sum);
    rep.money_placementsList.push_back(mp);
  }
  return rep;
}

// Keeps a cash movement in the journal, counted in the register. Refused when
// the register's counters or the shift's sums of movements would pass their
// largest value.
void KeepPlacement(Call& c, Register& r, int operation, Tiyn sum, int32_t operator_id) {
  // The register's document number and its movement count go up first, so the entry carries the
  // new document number.
  CountOneMore(r.printed_document_number, "the register has used up its document numbers");
  CountOneMore(r.placements_total[operation],
               "the register's count of cash movements is at its largest");
  const PlacementEntry entry{static_cast<uint32_t>(r.fr_shift_number),
                             r.printed_document_number,
                             operation,
                             sum,
                             c.now_days,
                             operator_id};
  // The shift's sum of movements is checked with this entry included before it reaches the
  // journal, so a refused movement never enters the journal.
  if (!FitsItsShift(c.journal.Of(r.id), entry)) {
    Refuse(rc_operation_failed, 400,
           "the shift's cash movements would add up past the largest amount, " +
               FormatAmount(kMaxAmount));
  }
  c.journal.AddPlacement(r.id, entry);
  c.changed = true;
}

}  // namespace

// Builds an X-type or Z report of the open shift; a Z report also closes the shift, moves its
// numbers on and drops the oldest kept shifts. The report types accepted run from kReportZ to
// kReportOperators.
std::string ZXReport(Call& c, const Json& body) {
  const auto req = ReadBody<TSimpleReportRequest>(body);
  Register& r = RegisterByOfdId(c.st, req.kkm_ofd_id);
  const OperatorInfo& op = CheckOperator(c, req.pin, r);
  CheckWorking(r);
  const int type = static_cast<int>(req.report_type);
  if (type < kReportZ || type > kReportOperators) Refuse(rc_invalid_report_type);
  if (!r.shift_open) Refuse(rc_kkm_shift_state_is_not_opened);

  const bool closing = type == kReportZ;
  // With automatic withdrawal on, the drawer's cash is taken out as a withdrawal first, so the Z
  // report shows the drawer empty and the movement is in the journal before the tally below reads
  // it.
  if (closing && r.auto_withdraw_money && r.cash_sum > 0) {
    // The withdrawal is a document of the register, not numbered in the shift.
    KeepPlacement(c, r, kWithdrawal, r.cash_sum, op.id);
    r.cash_sum = 0;
  }
  if (closing) {
    // The shift closes only when the register can number this report and the
    // next shift.
    if (r.fr_shift_number >= std::numeric_limits<int32_t>::max()) {
      Refuse(rc_operation_failed, 400, "the register has used up its shift numbers");
    }
    if (r.printed_document_number >= std::numeric_limits<uint64_t>::max()) {
      Refuse(rc_operation_failed, 400, "the register has used up its document numbers");
    }
  }
  const RegisterJournal& journal = c.journal.Of(r.id);
  const ShiftTally tally = TallyShift(journal, static_cast<uint32_t>(r.fr_shift_number));
  auto rep = BuildReport(r, tally, type, c.now_days);
  if (closing) rep.close_shift_time = DocTime(c.now_days);
  // The checksum field is emptied before hashing, so the hash covers the report without its own
  // checksum.
  rep.checksum.clear();
  // %016llX pads to sixteen hex digits, and a value of at most 64 bits needs no more, so 20 bytes
  // hold it and the terminator.
  char checksum[20];
  std::snprintf(checksum, sizeof checksum, "%016llX",
                static_cast<unsigned long long>(Fnv1a(json::ToText(rep))));
  rep.checksum = checksum;

  TExtendedReportResponse resp;
  FillCommon(resp, r, closing ? 2 : 3, op.name);
  resp.report_type = static_cast<uint8_t>(type);
  // One slot per payment code up to kMobile, each filled from the shift's money flows in tenge.
  resp.total_payments.assign(5, 0.0);
  for (int p = kCash; p <= kMobile; ++p) resp.total_payments[p] = ToTenge(tally.flows[p]);
  if (closing) {
    // Closing uses the document and shift numbers checked above, ends the shift and starts the
    // next shift's documents at 1.
    r.printed_document_number += 1;
    r.shift_open = false;
    r.shift_close_date = c.now_days;
    r.fr_shift_number += 1;
    r.shift_document_number = 1;
    // Copies are served for the last shifts only; the counters since
    // registration are kept apart and stay complete.
    const auto oldest = static_cast<uint32_t>(std::max(1, r.fr_shift_number - kKeptShifts));
    // Shifts numbered below the new shift number minus kKeptShifts are dropped; the max with 1
    // keeps that bound at 1 while fewer shifts than kKeptShifts have passed, so nothing is dropped
    // then.
    c.journal.DropShiftsBefore(r.id, oldest);
    c.changed = true;
    resp.shift_state = TShiftState::ssClosed;
  }
  return WithBody(json::ToText(resp), json::ToText(rep));
}

// ---- Cash movements ----

std::string MoneyPlacement(Call& c, const Json& body) {
  // Checks run in order: operation code, amount below zero, amount of zero, then a withdrawal
  // above the drawer's cash; only after all of them is a closed shift opened and the cash changed.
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
  // A withdrawal may empty the drawer exactly but not go below zero: with 500 tiyn kept, 500
  // passes and 501 is refused.
  if (operation == kWithdrawal && sum > r.cash_sum) Refuse(rc_not_enough_cash);
  // A movement on a closed shift opens one first, so it is counted in an open shift.
  OpenShiftIfClosed(c, r);

  r.cash_sum = AddAmount(r.cash_sum, operation == kDeposit ? sum : -sum, rc_operation_failed,
                         "the register's cash");
  CountOneMore(r.shift_document_number,
               "the shift has used up its document numbers: close it with a Z report");
  KeepPlacement(c, r, operation, sum, op.id);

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
  // The drawer's sum after the movement is added in tenge beside the fields of the shared response
  // type.
  data["cash_sum"] = ToTenge(r.cash_sum);
  return json::write(data);
}

}  // namespace fiscora::sim
