#pragma once

// The ticket being composed on the ticket page, without widgets: its positions,
// kept as the records that are sent, the running totals computed from them and
// the request that closes the ticket. The page's item list shows one row per
// position, built from these records; no position is kept as text anywhere, so
// what was typed (a name such as "12:30:00" included) is what is sent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/fiscora_types.h"
#include "ticket/ticket_rules.h"

namespace fiscora {

// ---- Positions ----

// The item-entry fields as typed.
struct TItemEntry {
  int item_type = 0;  // index of "Тип позиции:"
  std::string name;
  std::string price;
  std::string quantity;
  std::string sum;
  std::string section_code;
  std::string excise_stamp;
  std::string physical_label;
  std::string product_id;
  std::string barcode;
  std::string measure_unit_code;
};

// The position the entry fields describe, or why they cannot be one.
struct TEntryItem {
  std::optional<TSimpleItem> item;
  std::string message;  // "Позиция не добавлена." and the field at fault, when !item
};

// A goods position needs a name, a number in price and sum and a quantity above
// 0; a discount or markup a number in sum (price × quantity). The message of a
// refusal names the field.
TEntryItem ItemOfEntry(const TItemEntry& entry);

// What the row of a position shows: its name; for goods "quantity x price", for
// a discount or markup its sum (figures as "0.##").
struct TPositionRow {
  std::string text;
  std::string detail;
};
TPositionRow RowOfItem(const TSimpleItem& item);

// ---- Totals ----

// A whole-ticket markup or discount: the combo's choice and the edit's text.
struct TWholeTicketModifier {
  int choice = 0;  // 0 = none
  std::string amount;
};

struct TTicketTotals {
  double goods_total = 0;         // goods positions, never below 0
  double discount_positions = 0;  // discount positions
  double markup_positions = 0;    // markup positions
  double sum_to_pay = 0;          // never below 0
  bool operator==(const TTicketTotals&) const = default;
};

// ---- The request ----

// The page's fields as "Закрыть чек" reads them (the positions are the draft's).
struct TTicketForm {
  std::string kkm_ofd_id;
  std::string pin;
  int operation = kDefaultOperationType;
  TWholeTicketModifier markup;
  TWholeTicketModifier discount;
  int taxation = 0;  // index of the tax combo
  TPaymentEntry cash;
  TPaymentEntry card;
  TPaymentEntry mobile;
  bool client_id_checked = false;
  std::string client_id;
};

inline constexpr const char* kWholeTicketMarkupName = "Сумма общей наценки";
inline constexpr const char* kWholeTicketDiscountName = "Сумма общей скидки";

// ---- The draft ----

// One position of the ticket: its record, and the number that names it for as
// long as it is in the draft (a row of the page finds its position by it).
struct TDraftPosition {
  uint64_t id = 0;
  TSimpleItem item;
};

class TTicketDraft {
 public:
  // Adds the position the entry describes at the end. When the entry cannot be
  // one, nothing is added and the message names the field.
  struct TAdded {
    std::optional<TDraftPosition> position;
    std::string message;
  };
  TAdded Add(const TItemEntry& entry);
  // Adds a position as it is, at the end.
  TDraftPosition Add(TSimpleItem item);
  // Removes the position of that id; false when the draft has none.
  bool Remove(uint64_t id);
  void Clear();

  const std::vector<TDraftPosition>& Positions() const { return positions_; }
  const TDraftPosition* Find(uint64_t id) const;

  // The totals of the positions in order, with the whole-ticket markup and
  // discount (their text counts as 0 when it does not convert).
  TTicketTotals Totals(const TWholeTicketModifier& markup,
                       const TWholeTicketModifier& discount) const;

  // The request that closes the ticket: the positions in order and the form,
  // with the amount to pay of `totals` (computed from the same form).
  TSimpleTicketRequest Request(const TTicketForm& form, const TTicketTotals& totals) const;

 private:
  std::vector<TDraftPosition> positions_;
  uint64_t next_id_ = 1;
};

}  // namespace fiscora
