#pragma once

// What the documents of one shift add up to, as its reports show them: per
// operation type the goods, discounts, markups, totals, change and payments;
// taxes by percent; sales by section and by cashier; cash movements. Every sum
// is checked against kMaxAmount, so that a ticket or cash movement that would
// take one past it can be refused before it is kept.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "sim_state.h"

namespace fiscora::sim {

struct CountedSum {
  uint32_t count = 0;
  Tiyn sum = 0;
};

struct OperationTally {
  uint32_t count = 0;
  uint32_t discount_count = 0;  // tickets with a discount
  uint32_t markup_count = 0;    // tickets with a markup
  Tiyn goods = 0, discount = 0, markup = 0, total = 0, change = 0;
  std::array<CountedSum, 5> payments{};  // by payment type
};

class ShiftTally {
 public:
  explicit ShiftTally(uint32_t shift) : shift_(shift) {}

  // Documents of other shifts are passed over.
  void Add(const TicketEntry& t);
  void Add(const PlacementEntry& p);

  // False once a sum would have passed kMaxAmount either way.
  bool fits() const { return fits_; }

  std::array<OperationTally, 4> operations;  // by operation type
  // By percent, then by operation type: turnover and tax.
  std::map<uint32_t, std::map<int, std::pair<Tiyn, Tiyn>>> taxes;
  // By section code and by cashier, then by operation type: tickets and sums.
  std::map<std::string, std::map<int, CountedSum>> sections, cashiers;
  std::array<CountedSum, 2> placements{};  // deposits and withdrawals
  // Money in (+) or out (-) of the register by payment type: cash as taken less
  // the change, the others as paid.
  std::array<Tiyn, 5> flows{};

 private:
  void Sum(Tiyn& into, Tiyn amount);

  uint32_t shift_;
  bool fits_ = true;
};

// The documents of `shift` in the journal: its tickets, its cash movements or both.
enum class ShiftDocuments { kAll, kTickets, kPlacements };
ShiftTally TallyShift(const RegisterJournal& journal, uint32_t shift,
                      ShiftDocuments documents = ShiftDocuments::kAll);

// Whether the sums of the document's shift stay within kMaxAmount with it added.
bool FitsItsShift(const RegisterJournal& journal, const TicketEntry& ticket);
bool FitsItsShift(const RegisterJournal& journal, const PlacementEntry& placement);

}  // namespace fiscora::sim
