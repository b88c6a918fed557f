/*
 * Lays out a closed ticket as a receipt image. BuildTicketImage settles the width and runs
 * RenderDocument on the application's thread, and LayOutTicket fills the canvas row by row from
 * top to bottom. LayOutTicket reuses one TFieldRow throughout, resizing it between one and two
 * cells, so any cell setting a step doesn't reset (alignment, font, width, shrinking) carries over
 * from the previous row. The order of the SetCell calls and font swaps therefore matters.
 * TicketFiscalSign and TicketCheckSite feed both the body and the fiscal footer.
 */
#include "render/ticket_image.h"

namespace fiscora {

namespace {

using proto::common::MoneyValue;
using proto::common::TMoney;
using proto::common::TOperationTypeEnum;
using proto::common::TPaymentTypeEnum;
using proto::ticket::TItemTypeEnum;

// Two decimals followed by the tenge sign, so a value of 12.5 gives "12.50 ₸".
std::string Amount(const TMoney& m) {
  return FormatFixed(MoneyValue(m), 2) + " ₸";
}

std::string OperationTitle(TOperationTypeEnum op) {
  switch (op) {
    case TOperationTypeEnum::OPERATION_BUY:
      return tr("ПОКУПКА");
    case TOperationTypeEnum::OPERATION_BUY_RETURN:
      return tr("ВОЗВРАТ ПОКУПКИ");
    case TOperationTypeEnum::OPERATION_SELL:
      return tr("ПРОДАЖА");
    case TOperationTypeEnum::OPERATION_SELL_RETURN:
      return tr("ВОЗВРАТ ПРОДАЖИ");
  }
  // An operation outside the four listed ones gives an empty title row.
  return {};
}

std::string PaymentName(TPaymentTypeEnum type) {
  switch (type) {
    case TPaymentTypeEnum::PAYMENT_CASH:
      return tr("Наличными");
    case TPaymentTypeEnum::PAYMENT_CARD:
      return tr("Картой");
    case TPaymentTypeEnum::PAYMENT_CREDIT:
      return tr("Кредитом");
    case TPaymentTypeEnum::PAYMENT_TARE:
      return tr("Тарой");
    case TPaymentTypeEnum::PAYMENT_MOBILE:
      return tr("Моб.платёж");
  }
  // An unlisted payment type gives a row with an empty name.
  return {};
}

// Sets a cell for its next row; `amount` for amounts and counts, which shrink
// rather than break.
void SetCell(TDrawableField& cell, int width, TTextAlign horz, std::string text,
             bool amount = false) {
  cell.Width = width;
  cell.TextSettings.HorzAlign = horz;
  cell.text = std::move(text);
  // ShrinkToFit is set on every call, so a text cell that follows an amount cell stops shrinking.
  cell.ShrinkToFit = amount;
}

void LayOutTicket(TDocumentCanvas& doc, const proto::ticket::TTicketRequest& t, bool isCopy, int W,
                  const std::optional<proto::service::TRegInfo>& Reg_Info,
                  const TVATCertificate& vat,
                  const std::vector<proto::common::TTicketAd>& ads_info) {
  // The header reads from reg even when Reg_Info is absent; the register rows below test Reg_Info
  // itself.
  const proto::service::TRegInfo& reg = RegInfoOrEmpty(Reg_Info);
  const std::string sign = TicketFiscalSign(t);

  // Every cell of the receipt shares this one margins object.
  const auto margins = std::make_shared<const TBounds>(TBounds{2, 2, 2, 2});
  const TTextSettings base = BaseTextSettings(18);

  // The header is a single centred cell 99% of W wide; only its text changes for the next two
  // rows.
  TFieldRow row(1);
  TDrawableField& first = row[0];
  first.Margins = margins;
  first.TextSettings = base;
  first.TextSettings.VertAlign = TTextAlign::Center;
  SetCell(first, PercentWidth(W, 99), TTextAlign::Center, reg.org.title);

  // Header.
  doc.Row(row);
  row[0].text = reg.pos.address;
  doc.Row(row);
  row[0].text = tr("ИИН/БИН") + ": " + reg.org.inn;
  doc.Row(row, 5);

  // The second cell starts from the base settings, right-aligned. Resizing can reallocate the row,
  // so `first` must not be used after this point; c1 and c2 are taken afresh below.
  row.resize(2);
  TDrawableField& second = row[1];
  second.Margins = margins;
  second.TextSettings = base;
  second.TextSettings.HorzAlign = TTextAlign::Trailing;
  second.TextSettings.VertAlign = TTextAlign::Center;
  second.text.clear();
  TDrawableField& c1 = row[0];
  TDrawableField& c2 = row[1];

  // VAT certificate.
  if (vat.is_printable && !vat.series.empty() && !vat.number.empty()) {
    SetCell(c1, PercentWidth(W, 99), TTextAlign::Center, tr("Свидетельство об НДС"));
    // The second cell is given zero width, so the title row is effectively one cell.
    c2.Width = 0;
    c2.text.clear();
    doc.Row(row);
    SetCell(c1, PercentWidth(W, 50), TTextAlign::Trailing, tr("Серия:"));
    SetCell(c2, PercentWidth(W, 50), TTextAlign::Leading, vat.series);
    doc.Row(row);
    c1.text = tr("Номер:");
    c2.text = vat.number;
    doc.Row(row, 5);
  }

  // Shift and register.
  SetCell(c1, PercentWidth(W, 30), TTextAlign::Leading,
          FormatPattern("%s №%d", {tr("Смена"), std::to_string(t.fr_shift_number)}));
  SetCell(c2, PercentWidth(W, 70), TTextAlign::Trailing, "");
  doc.Row(row, 5);
  // Without Reg_Info, the ZNM and RNM rows are replaced by a single placeholder line.
  if (Reg_Info) {
    c1.text = tr("ЗНМ");
    c2.text = reg.kkm.serial_number;
    doc.Row(row);
    c1.text = tr("РНМ");
    c2.text = reg.kkm.fns_kkm_id;
    doc.Row(row);
  } else {
    c1.text = "<reg_info.kkm is undefined>";
    c2.text.clear();
    doc.Row(row, 5);
  }

  // Ticket data: cell 1 Leading, cell 2 takes the rest, Trailing.
  const auto pair = [&](int percent, std::string left, std::string right, bool amount = false) {
    SetCell(c1, PercentWidth(W, percent), TTextAlign::Leading, std::move(left));
    // The second cell takes whatever the first leaves, so the two widths always add up to W.
    SetCell(c2, W - c1.Width, TTextAlign::Trailing, std::move(right), amount);
    doc.Row(row);
  };
  pair(55, tr("Фискальный признак"), sign);
  pair(40, tr("Оператор:"), t.operator_.name);
  pair(60, tr("Номер документа:"), ZeroPad(t.shift_document_number, 5));
  pair(50, FormatDocDate(DocumentMoment(t.date_time)), FormatDocTime(DocumentMoment(t.date_time)));

  // Title.
  SetCell(c1, 0, c1.TextSettings.HorzAlign, "");
  SetCell(c2, W, TTextAlign::Center, "");
  // The copy marker goes above the operation title, and only on copies.
  if (isCopy) {
    c2.text = tr("*** КОПИЯ ДОКУМЕНТА ***");
    doc.Row(row);
  }
  c2.text = OperationTitle(t.operation);
  doc.Row(row, 5);
  doc.Separator();
  doc.Advance(5);

  // Item lines; storno lines and unset types are neither drawn nor counted.
  int positions = 0;
  for (const proto::ticket::TItem& item : t.itemsList) {
    switch (item.type) {
      case TItemTypeEnum::ITEM_TYPE_COMMODITY: {
        const proto::ticket::TCommodity& c = item.commodity;
        // Only commodities are numbered and counted; markups and discounts get no position number.
        ++positions;
        // A fixed 40-pixel number cell, with the name in the rest of the width after a leading
        // space.
        SetCell(c1, 40, TTextAlign::Trailing, std::to_string(positions) + ".", true);
        SetCell(c2, W - 40, TTextAlign::Leading, " " + c.name);
        doc.Row(row);
        // Quantity is kept in thousandths: 2500 prints as "2.500", then "x" and the price.
        SetCell(c1, PercentWidth(W, 50), TTextAlign::Trailing,
                FormatPattern("%s x %s", {FormatFixed(c.quantity / 1000.0, 3),
                                          FormatUpToTwo(MoneyValue(c.price))}),
                true);
        SetCell(c2, W - c1.Width, TTextAlign::Trailing, "= " + Amount(c.sum), true);
        doc.Row(row);
        break;
      }
      case TItemTypeEnum::ITEM_TYPE_MARKUP:
      case TItemTypeEnum::ITEM_TYPE_DISCOUNT: {
        // Markups and discounts share one layout; the modifier is picked by the item's type.
        const proto::ticket::TModifier& m =
            item.type == TItemTypeEnum::ITEM_TYPE_MARKUP ? item.markup : item.discount;
        SetCell(c1, PercentWidth(W, 50), TTextAlign::Center, m.name);
        // The modifier sum has no currency sign, unlike the Amount rows.
        SetCell(c2, W - c1.Width, TTextAlign::Trailing, FormatFixed(MoneyValue(m.sum), 2), true);
        doc.Row(row);
        break;
      }
      default:
        break;
    }
  }
  doc.Advance(10);
  SetCell(c1, PercentWidth(W, 65), TTextAlign::Leading, tr("ВСЕГО ПОЗИЦИЙ:"));
  SetCell(c2, W - c1.Width, TTextAlign::Trailing, std::to_string(positions), true);
  doc.Row(row, 5);
  doc.Separator();
  doc.Advance(5);

  // Totals and payments.
  const proto::ticket::TAmounts& a = t.amounts;
  // The larger font is used for the ИТОГО row only and is restored straight after, so the rows
  // below use the base font.
  c1.TextSettings.Font = DocumentFont(24);
  c2.TextSettings.Font = DocumentFont(24);
  pair(50, tr("ИТОГО"), Amount(a.total), true);
  doc.Advance(5);
  c1.TextSettings.Font = base.Font;
  c2.TextSettings.Font = base.Font;
  // Markup and discount totals are shown only when positive.
  if (MoneyValue(a.markup.sum) > 0) pair(50, tr("Наценки:"), Amount(a.markup.sum), true);
  if (MoneyValue(a.discount.sum) > 0) pair(50, tr("Скидки:"), Amount(a.discount.sum), true);
  // A ticket without payments still gets one cash row showing the amount taken.
  if (t.paymentsList.empty()) pair(50, tr("Наличными"), Amount(a.taken), true);
  for (const proto::ticket::TPayment& p : t.paymentsList) {
    // A cash row shows what was taken from the customer, change included.
    pair(50, PaymentName(p.type),
         Amount(p.type == TPaymentTypeEnum::PAYMENT_CASH ? a.taken : p.sum), true);
  }
  if (MoneyValue(a.change) > 0) pair(50, tr("Сдача"), Amount(a.change), true);
  if (!t.taxesList.empty()) pair(50, tr("В т.ч. налоги:"), "");
  for (const proto::ticket::TTax& x : t.taxesList) {
    // The tax percent is kept in thousandths, so 12000 is formatted from 12.
    pair(50, FormatPattern("%s %s %%", {tr("НДС"), FormatUpToTwo(x.percent / 1000.0)}),
         Amount(x.sum), true);
  }

  // Fiscal footer: one full-width cell from the left edge.
  row.resize(1);
  // The single remaining cell keeps c1's last settings until they are overwritten here; c2 is no
  // longer valid after the resize.
  TDrawableField& cell = row[0];
  cell.Width = W;
  cell.ShrinkToFit = false;
  doc.SetLeftOffset(0);
  doc.Advance(10);
  cell.TextSettings.HorzAlign = TTextAlign::Leading;
  // Wrapping is off, so the 100 '=' characters stay on one line instead of wrapping.
  cell.TextSettings.WordWrap = false;
  cell.text = std::string(100, '=');
  doc.Row(row);
  cell.TextSettings.HorzAlign = TTextAlign::Center;
  cell.text = tr("ФИСКАЛЬНЫЙ ЧЕК");
  doc.Row(row, 10);
  // QrCode returns the height it drew; the canvas moves past it plus a 15-pixel gap.
  doc.Advance(doc.QrCode(t.printed_ticket) + 15);
  doc.Separator();
  cell.TextSettings.HorzAlign = TTextAlign::Leading;
  // Wrapping is turned back on for the footer's longer lines.
  cell.TextSettings.WordWrap = true;
  cell.text = tr("ОФД – АО \"КАЗАХТЕЛЕКОМ\"");
  doc.Row(row);
  cell.text = tr("Фискальный признак") + ": " + sign;
  doc.Row(row);
  cell.text = tr("Код ККМ в КГД") + ": " + reg.kkm.fns_kkm_id;
  doc.Row(row);
  cell.text = tr("Проверьте чек на сайте:");
  doc.Row(row);
  cell.text = TicketCheckSite(t.printed_ticket);
  doc.Row(row, 10);
  doc.Separator();
  doc.Advance(5);

  // Advertisement texts, up to six lines each.
  for (const proto::common::TTicketAd& ad : ads_info) {
    // Every "${ticket_number}" in an ad is replaced with the fiscal sign.
    cell.text = ReplaceAll(ad.text, "${ticket_number}", sign);
    doc.Row(row, 0, 6);
  }
  doc.Advance(5);
}

}  // namespace

std::string TicketFiscalSign(const proto::ticket::TTicketRequest& ticket) {
  // An offline number above 0 takes precedence: 17 gives "17 (автономный)".
  if (ticket.offline_ticket_number > 0) {
    return FormatPattern("%d (%s)",
                         {std::to_string(ticket.offline_ticket_number), tr("автономный")});
  }
  return ticket.printed_document_number_old;
}

std::string TicketCheckSite(const std::string& printedTicket) {
  const std::string site = printedTicket.substr(0, printedTicket.find('?'));
  return site.empty() ? std::string(kReceiptCheckSite) : site;
}

TRenderResult BuildTicketImage(QImage& ResBitmap, const proto::message::TRequest& Request,
                               bool isCopy, int bmpWidth,
                               const std::optional<proto::service::TRegInfo>& Reg_Info,
                               TVATCertificate Vat_Certificate,
                               const std::vector<proto::common::TTicketAd>& ads_info,
                               TRenderTrace* trace) {
  // Any width of 0 or below uses the default width.
  const int W = bmpWidth > 0 ? bmpWidth : kDefaultDocumentWidth;
  TRenderResult result;
  RunOnGuiThread([&] {
    result = RenderDocument(ResBitmap, W, trace, [&](TDocumentCanvas& doc) {
      LayOutTicket(doc, Request.ticket, isCopy, W, Reg_Info, Vat_Certificate, ads_info);
    });
  });
  return result;
}

}  // namespace fiscora
