/*
 * Adds up the tickets and cash movements of one shift of a register journal into a ShiftTally.
 * Every sum saturates, and fits() becomes false once a sum would leave ±kMaxAmount. TallyShift
 * feeds a journal's documents through Add. FitsItsShift tallies a document's shift, adds the
 * document itself and reports whether the shift still fits.
 */
#include "sim_shift_tally.h"

#include <limits>

namespace fiscora::sim {

namespace {

bool CashComesInto(int operation) {
  return operation == kSell || operation == kBuyReturn;
}

}  // namespace

// Overflow of the type itself saturates towards the sign of amount. A result that fits the type
// but lies beyond ±kMaxAmount is still stored, and only fits_ records it.
void ShiftTally::Sum(Tiyn& into, Tiyn amount) {
  Tiyn result = 0;
  if (__builtin_add_overflow(into, amount, &result)) {
    // Only a data file of an earlier version can hold such sums: the sum stays
    // at the end of the range instead of turning over.
    fits_ = false;
    into = amount > 0 ? std::numeric_limits<Tiyn>::max() : std::numeric_limits<Tiyn>::min();
    return;
  }
  if (result > kMaxAmount || result < -kMaxAmount) fits_ = false;
  into = result;
}

void ShiftTally::Add(const TicketEntry& t) {
  if (t.shift != shift_ || t.operation < kBuy || t.operation > kSellReturn) return;
  OperationTally& o = operations[t.operation];
  o.count += 1;
  Sum(o.goods, t.goods);
  Sum(o.total, t.total);
  Sum(o.change, t.change);
  if (t.discount != 0) o.discount_count += 1;
  if (t.markup != 0) o.markup_count += 1;
  Sum(o.discount, t.discount);
  Sum(o.markup, t.markup);
  // Sales and buy returns bring money in; the other two types take it out. A sale with 5000 taken
  // and 1000 change adds 4000 to the cash flow. A payment of 0 still enters its flow but is not
  // counted.
  const Tiyn sign = CashComesInto(t.operation) ? 1 : -1;
  for (int p = kCash; p <= kMobile; ++p) {
    Sum(flows[p], sign * (p == kCash ? t.taken - t.change : t.payments[p]));
    if (t.payments[p] == 0) continue;
    o.payments[p].count += 1;
    Sum(o.payments[p].sum, t.payments[p]);
  }
  for (const auto& x : t.taxes) {
    auto& g = taxes[x.percent][t.operation];
    Sum(g.first, x.turnover);
    Sum(g.second, x.sum);
  }
  for (const auto& [section, sum] : t.sections) {
    auto& g = sections[section][t.operation];
    g.count += 1;
    Sum(g.sum, sum);
  }
  auto& cashier = cashiers[t.operator_name][t.operation];
  cashier.count += 1;
  Sum(cashier.sum, t.total);
}

void ShiftTally::Add(const PlacementEntry& p) {
  if (p.shift != shift_ || p.operation < kDeposit || p.operation > kWithdrawal) return;
  placements[p.operation].count += 1;
  Sum(placements[p.operation].sum, p.sum);
}

ShiftTally TallyShift(const RegisterJournal& journal, uint32_t shift, ShiftDocuments documents) {
  ShiftTally tally(shift);
  if (documents != ShiftDocuments::kPlacements) {
    for (const auto& t : journal.tickets) tally.Add(t);
  }
  if (documents != ShiftDocuments::kTickets) {
    for (const auto& p : journal.placements) tally.Add(p);
  }
  return tally;
}

template <class Entry>
bool FitsItsShift(const RegisterJournal& journal, const Entry& entry, ShiftDocuments documents) {
  // Only documents of the entry's own kind are tallied. A cash movement touches only placements
  // and a ticket never touches them, so documents of the other kind cannot change whether this one
  // fits.
  ShiftTally tally = TallyShift(journal, entry.shift, documents);
  tally.Add(entry);
  return tally.fits();
}

bool FitsItsShift(const RegisterJournal& journal, const TicketEntry& ticket) {
  return FitsItsShift(journal, ticket, ShiftDocuments::kTickets);
}

bool FitsItsShift(const RegisterJournal& journal, const PlacementEntry& placement) {
  return FitsItsShift(journal, placement, ShiftDocuments::kPlacements);
}

}  // namespace fiscora::sim
