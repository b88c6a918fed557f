/*
 * Turns a typed entry into a request item, refusing it with a translated message, and keeps the
 * accepted items as draft positions, each with its own id. Add(entry) checks the entry through
 * ItemOfEntry and only then stores it through Add(item). Add(item) takes the id from `next_id_`,
 * which only grows, and Clear does not reset it. RowOfItem gives the list's text for an item.
 * Totals sums the positions and the whole-ticket modifiers. Request builds the request from the
 * positions, the form and totals that the caller has taken from Totals for the same form.
 */
#include "ticket/ticket_draft.h"

#include <algorithm>

#include "lang/translate.h"

namespace fiscora {

namespace {

using proto::ticket::TItemTypeEnum;

// Separates the refusal's heading line from its reason.
const char* const kCRLF = "\r\n";

std::string T(std::string_view text) {
  return TranslateText(text);
}

// A caption without its closing colon, for use inside a sentence.
std::string FieldName(std::string_view caption) {
  // For example, a translated caption "Price: " becomes "Price".
  std::string name = T(caption);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string Refusal(std::string_view reason, std::string_view caption) {
  return T("Позиция не добавлена.") + kCRLF + FormatText(T(reason), {FieldName(caption)});
}

std::string NotANumberMessage(std::string_view caption) {
  return Refusal("В поле \"%s\" должно быть число.", caption);
}

bool IsBlank(std::string_view text) {
  // An empty name is blank too, since all_of over nothing is true.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// A whole-ticket markup or discount as the request sends it: named, when it is
// chosen and its amount is above 0; otherwise the zeroed modifier.
TSimpleModifier Modifier(const char* name, const TWholeTicketModifier& m) {
  TSimpleModifier modifier;
  const double amount = AmountOf(m.amount);
  // For example, choice 1 with amount 0, or choice 0 with any amount, both give the zeroed
  // modifier.
  if (m.choice > 0 && amount > 0) {
    modifier.name = name;
    modifier.sum = amount;
  }
  return modifier;
}

}  // namespace

// ---- Positions ----

TEntryItem ItemOfEntry(const TItemEntry& entry) {
  TSimpleItem item;
  // Read before the switch because both the goods case and the modifier cases need the sum.
  const auto sum = ReadTypedNumber(entry.sum);
  switch (static_cast<TItemKind>(entry.item_type)) {
    // Checks run in a fixed order (name, price, quantity, quantity above zero, then sum), and only
    // the first failure is reported.
    case TItemKind::Goods: {
      // The name is sent as typed; only a name of blanks is no name.
      if (IsBlank(entry.name))
        return {std::nullopt, Refusal("Заполните поле \"%s\".", "Наименование позиции:")};
      const auto price = ReadTypedNumber(entry.price);
      if (!price) return {std::nullopt, NotANumberMessage("Цена:")};
      const auto quantity = ReadTypedNumber(entry.quantity);
      if (!quantity) return {std::nullopt, NotANumberMessage("Кол-во:")};
      // Written as !(x > 0) so that zero, negatives and NaN are all refused.
      if (!(*quantity > 0))
        return {std::nullopt, Refusal("В поле \"%s\" должно быть число больше нуля.", "Кол-во:")};
      if (!sum) return {std::nullopt, NotANumberMessage("Сумма:")};
      item.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
      TSimpleCommodity& c = item.commodity;
      c.name = entry.name;
      c.price = *price;
      c.quantity = *quantity;
      c.sum = *sum;
      // The remaining entry fields are copied as they stand, without checks.
      c.section_code = entry.section_code;
      c.excise_stamp = entry.excise_stamp;
      c.physical_label = entry.physical_label;
      c.product_id = entry.product_id;
      c.barcode = entry.barcode;
      c.measure_unit_code = entry.measure_unit_code;
      break;
    }
    case TItemKind::Discount:
    case TItemKind::Markup: {
      // A discount or markup line needs only a numeric sum. Its name and the sign of the sum are
      // not checked.
      if (!sum) return {std::nullopt, NotANumberMessage("Сумма:")};
      const bool discount = static_cast<TItemKind>(entry.item_type) == TItemKind::Discount;
      item.type = discount ? TItemTypeEnum::ITEM_TYPE_DISCOUNT : TItemTypeEnum::ITEM_TYPE_MARKUP;
      TSimpleModifier& m = discount ? item.discount : item.markup;
      m.name = entry.name;
      m.sum = *sum;
      break;
    }
    default:
      return {std::nullopt, T("Позиция не добавлена.") + kCRLF + T("Не выбран тип позиции.")};
  }
  return {std::move(item), {}};
}

TPositionRow RowOfItem(const TSimpleItem& item) {
  switch (item.type) {
    case TItemTypeEnum::ITEM_TYPE_COMMODITY:
      // Shows the quantity, then the price, e.g. "2 x 150" for quantity 2 at price 150, as
      // FormatItemFigure renders them.
      return {item.commodity.name, FormatText("%s x %s", {FormatItemFigure(item.commodity.quantity),
                                                          FormatItemFigure(item.commodity.price)})};
    case TItemTypeEnum::ITEM_TYPE_DISCOUNT:
      return {item.discount.name, FormatItemFigure(item.discount.sum)};
    case TItemTypeEnum::ITEM_TYPE_MARKUP:
      return {item.markup.name, FormatItemFigure(item.markup.sum)};
    default:
      // An unknown type gives an empty row.
      return {};
  }
}

// ---- The draft ----

TTicketDraft::TAdded TTicketDraft::Add(const TItemEntry& entry) {
  TEntryItem made = ItemOfEntry(entry);
  // A refused entry does not use up an id.
  if (!made.item) return {std::nullopt, std::move(made.message)};
  return {Add(std::move(*made.item)), {}};
}

TDraftPosition TTicketDraft::Add(TSimpleItem item) {
  // A later Add or Remove can move the stored element, so a copy is returned.
  positions_.push_back({next_id_++, std::move(item)});
  return positions_.back();
}

bool TTicketDraft::Remove(uint64_t id) {
  const auto found = std::find_if(positions_.begin(), positions_.end(),
                                  [id](const TDraftPosition& p) { return p.id == id; });
  if (found == positions_.end()) return false;
  positions_.erase(found);
  return true;
}

void TTicketDraft::Clear() {
  positions_.clear();
}

// The pointer stays valid only until `positions_` next changes.
const TDraftPosition* TTicketDraft::Find(uint64_t id) const {
  for (const TDraftPosition& p : positions_)
    if (p.id == id) return &p;
  return nullptr;
}

TTicketTotals TTicketDraft::Totals(const TWholeTicketModifier& markup,
                                   const TWholeTicketModifier& discount) const {
  TTicketTotals t;
  for (const TDraftPosition& p : positions_) {
    switch (p.item.type) {
      case TItemTypeEnum::ITEM_TYPE_COMMODITY:
        t.goods_total += p.item.commodity.sum;
        break;
      case TItemTypeEnum::ITEM_TYPE_DISCOUNT:
        t.discount_positions += p.item.discount.sum;
        break;
      case TItemTypeEnum::ITEM_TYPE_MARKUP:
        t.markup_positions += p.item.markup.sum;
        break;
      default:
        break;
    }
  }
  // Only the goods total is clamped here. For example, goods of -10 count as 0 before the
  // discounts and markups are applied.
  if (t.goods_total < 0) t.goods_total = 0;
  t.sum_to_pay = t.goods_total - t.discount_positions + t.markup_positions;
  if (discount.choice > 0) t.sum_to_pay -= AmountOf(discount.amount);
  if (markup.choice > 0) t.sum_to_pay += AmountOf(markup.amount);
  if (t.sum_to_pay < 0) t.sum_to_pay = 0;
  return t;
}

TSimpleTicketRequest TTicketDraft::Request(const TTicketForm& form,
                                           const TTicketTotals& totals) const {
  using proto::common::TOperationTypeEnum;
  TSimpleTicketRequest r;
  r.kkm_ofd_id = RegisterIdOf(form.kkm_ofd_id);
  r.pin = form.pin;
  r.is_printable = true;
  r.image_width = 0;
  // An operation index outside the table leaves the request's default operation in place.
  if (form.operation >= 0 && form.operation < static_cast<int>(kOperationTypeItems.size()))
    r.operation = static_cast<TOperationTypeEnum>(form.operation);
  r.items.reserve(positions_.size());
  for (const TDraftPosition& p : positions_) r.items.push_back(p.item);
  r.payments = TicketPayments(form.cash, form.card, form.mobile);
  // Taxes and the total come from the totals passed in and are not recomputed from the items. This
  // is why btnCompleteTicketClick calls CalcTotal first when they differ.
  r.taxes = WholeTicketTaxes(form.taxation, totals.sum_to_pay);
  r.amounts.total = totals.sum_to_pay;
  r.amounts.markup = Modifier(kWholeTicketMarkupName, form.markup);
  r.amounts.discount = Modifier(kWholeTicketDiscountName, form.discount);
  // The customer's id is sent only when its checkbox is ticked, even if text was typed.
  if (form.client_id_checked) r.customer_iin_or_bin = form.client_id;
  return r;
}

}  // namespace fiscora
