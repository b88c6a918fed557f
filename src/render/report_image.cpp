/*
 * Lays out shift reports as rows of cells on a TDocumentCanvas and renders them to an image. Each
 * public builder picks the width, moves to the GUI thread and hands RenderDocument a layout
 * lambda, which it runs twice, once to measure and once to draw, so each layout function must
 * produce the same rows from the same report both times. A layout reuses one TFieldRow throughout:
 * a single centred cell for the registration header, then two cells (name and value) whose widths
 * and texts are reset before each doc.Row call draws them.
 */
#include "render/report_image.h"

#include <array>

namespace fiscora {

namespace {

using proto::common::MoneyValue;
using proto::common::TMoney;

// The negate flag goes to MoneyValue; only the revenue line passes one, its is_negative field.
std::string Money(const TMoney& m, bool negate = false) {
  return FormatFixed(MoneyValue(m, negate), 2);
}

// Name tables indexed by an enumeration ordinal; an unknown ordinal has no name.
template <std::size_t N>
std::string Name(const std::array<const char*, N>& table, int index) {
  // An ordinal outside the table yields an empty cell text instead of indexing past the array.
  if (index < 0 || static_cast<std::size_t>(index) >= N) return {};
  return tr(table[index]);
}

// These two tables are indexed directly by the report type int, so type 0 takes the first entry,
// type 1 the second, and any other type an empty text.
constexpr std::array<const char*, 2> kReportNames = {"Z-отчёт", "X-отчёт"};
constexpr std::array<const char*, 2> kClearingNames = {"Отчёт с гашением", "Отчёт без гашения"};
constexpr std::array<const char*, 4> kOperationCounts = {"Покупок: %d", "Возвратов покупок: %d",
                                                         "Продаж: %d", "Возвратов продаж: %d"};
constexpr std::array<const char*, 4> kOperationSums = {"Покупок", "Возвратов покупок", "Продаж",
                                                       "Возвратов продаж"};
constexpr std::array<const char*, 4> kTicketCounts = {"Чеков покупок", "Чеков возвратов покупок",
                                                      "Чеков продаж", "Чеков возвратов продаж"};
constexpr std::array<const char*, 2> kCashMovements = {"Внесений", "Изъятий"};

template <class E>
int Ord(E e) {
  return static_cast<int>(e);
}

// The pattern is translated first and then filled with the count as its only argument, e.g. a
// count of 3 on the third table entry gives "Продаж: 3".
std::string OperationCountRow(const proto::report::TOperation& o) {
  const std::string pattern = Name(kOperationCounts, Ord(o.operation));
  return FormatPattern(pattern, {std::to_string(o.count)});
}

// The shared start of both report kinds: the registration header in one
// centred cell. Returns the row with its single cell set up.
TFieldRow HeaderRow(int W, int fontSize, const std::shared_ptr<const TBounds>& margins) {
  // PercentWidth truncates: W = 380 gives a cell 376 pixels wide.
  TFieldRow row(1);
  row[0].Margins = margins;
  row[0].TextSettings = BaseTextSettings(fontSize);
  row[0].TextSettings.HorzAlign = TTextAlign::Center;
  row[0].TextSettings.VertAlign = TTextAlign::Center;
  row[0].Width = PercentWidth(W, 99);
  return row;
}

// Each doc.Row draws immediately, so the same cell's text can be overwritten for the next line;
// only the last line gets the 5-pixel gap.
void DrawRegistration(TDocumentCanvas& doc, TFieldRow& row, const proto::service::TRegInfo& reg) {
  row[0].text = reg.org.title;
  doc.Row(row);
  row[0].text = tr("ИИН/БИН") + ": " + reg.org.inn;
  doc.Row(row);
  row[0].text = tr("Сер. номер ККМ") + ": " + reg.kkm.serial_number;
  doc.Row(row);
  row[0].text = tr("Рег. номер") + ": " + reg.kkm.fns_kkm_id;
  doc.Row(row, 5);
}

// Adds the second cell: a copy of the base style, bottom-right aligned.
void AddValueCell(TFieldRow& row, int fontSize, const std::shared_ptr<const TBounds>& margins) {
  // With both cells bottom-aligned, when one cell wraps to more lines, the other sits level with
  // its last line. The first cell keeps its centred horizontal alignment until a later Set call
  // changes it.
  row[0].TextSettings.VertAlign = TTextAlign::Trailing;
  row.resize(2);
  row[1].Margins = margins;
  row[1].TextSettings = BaseTextSettings(fontSize);
  row[1].TextSettings.HorzAlign = TTextAlign::Trailing;
  row[1].TextSettings.VertAlign = TTextAlign::Trailing;
  row[1].text.clear();
}

// Sets a cell for its next row; `amount` for amounts and counts, which shrink
// rather than break.
void Set(TDrawableField& cell, int width, TTextAlign horz, std::string text, bool amount = false) {
  cell.Width = width;
  cell.TextSettings.HorzAlign = horz;
  cell.text = std::move(text);
  cell.ShrinkToFit = amount;
}

void LayOutZX(TDocumentCanvas& doc, const proto::report::TZXReport& r, int type, bool isCopy, int W,
              const proto::service::TRegInfo& reg) {
  const auto margins = std::make_shared<const TBounds>(TBounds{2, 2, 2, 2});
  TFieldRow row = HeaderRow(W, 18, margins);
  DrawRegistration(doc, row, reg);
  row[0].text = Name(kReportNames, type);
  doc.Row(row);
  row[0].text = FormatDocDateTime(DocumentMoment(r.date_time));
  doc.Row(row);
  row[0].text = tr("Номер смены") + ": " + std::to_string(r.shift_number);
  doc.Row(row);
  if (isCopy) {
    row[0].text = tr("*** КОПИЯ ДОКУМЕНТА***");
    doc.Row(row);
  }
  doc.Advance(5);
  doc.Separator();
  doc.Advance(5);

  AddValueCell(row, 18, margins);
  // These references stay valid only because the row is not resized after AddValueCell.
  TDrawableField& c1 = row[0];
  TDrawableField& c2 = row[1];
  // A full-width line: the value cell gets zero width and no text, so the first cell spans W.
  const auto full = [&](TTextAlign align, std::string text, int gap) {
    Set(c1, W, align, std::move(text));
    c2.Width = 0;
    c2.text.clear();
    doc.Row(row, gap);
  };
  // A name and its value; in the second row of a ticket or cash movement entry the
  // name cell holds a count.
  const auto pair = [&](std::string name, std::string value, bool countInName = false) {
    // A 60/40 split where the value cell takes the remainder, so widths always add up to W: W =
    // 380 gives 228 and 152. Values always shrink to fit; a name shrinks only when it holds a
    // count.
    Set(c1, PercentWidth(W, 60), TTextAlign::Leading, std::move(name), countInName);
    Set(c2, W - c1.Width, TTextAlign::Trailing, std::move(value), true);
    doc.Row(row);
  };

  full(TTextAlign::Center, tr("Отчёт по секциям"), 5);
  for (const proto::report::TSection& s : r.sectionsList) {
    full(TTextAlign::Leading, tr("Секция") + ": " + s.section_code, 0);
    for (const proto::report::TOperation& o : s.operationsList) {
      pair(OperationCountRow(o), Money(o.sum) + " ₸");
    }
    doc.Advance(5);
  }
  doc.Separator();
  doc.Advance(5);

  full(TTextAlign::Center, Name(kClearingNames, type), 5);
  full(TTextAlign::Leading, tr("Необнуляемые суммы на начало смены:"), 0);
  for (const proto::report::TNonNullableSum& n : r.start_shift_non_nullable_sumsList) {
    pair(Name(kOperationSums, Ord(n.operation)), Money(n.sum));
  }
  doc.Advance(5);

  // Each ticket kind takes two lines: its name with the total count, then the count in the name
  // cell beside the sum.
  for (const proto::report::TTicketOperation& k : r.ticket_operationsList) {
    pair(Name(kTicketCounts, Ord(k.operation)), std::to_string(k.tickets_total_count));
    pair(std::to_string(k.tickets_count), Money(k.tickets_sum), true);
  }
  doc.Advance(5);
  doc.Separator();
  doc.Advance(5);

  for (const proto::report::TMoneyPlacement& p : r.money_placementsList) {
    pair(Name(kCashMovements, Ord(p.operation)), std::to_string(p.operations_total_count));
    pair(std::to_string(p.operations_count), Money(p.operations_sum), true);
  }
  doc.Advance(5);
  doc.Separator();
  doc.Advance(5);

  pair(tr("Аннулированных чеков"), std::to_string(r.annulled_tickets.annulled_tickets_total_count));
  // The second annulled line has only the count; the value cell is left empty.
  pair(std::to_string(r.annulled_tickets.annulled_tickets_count), "", true);
  doc.Advance(5);
  doc.Separator();
  doc.Advance(5);

  pair(tr("Наличных в кассе"), Money(r.cash_sum));
  // is_negative makes Money print the revenue sum negated.
  pair(tr("Выручка"), Money(r.revenue.sum, r.revenue.is_negative));
  doc.Advance(5);
  pair(tr("Необнуляемые суммы:"), "");
  for (const proto::report::TNonNullableSum& n : r.non_nullable_sumsList) {
    pair(Name(kOperationSums, Ord(n.operation)), Money(n.sum));
  }
  doc.Advance(5);
  doc.Separator();
  doc.Advance(5);
}

// A smaller 16-pixel font, with no report-type title and no copy mark.
void LayOutCustom(TDocumentCanvas& doc, const proto::report::TZXReport& r, int type, int W,
                  const proto::service::TRegInfo& reg) {
  constexpr int kFontSize = 16;
  const auto margins = std::make_shared<const TBounds>(TBounds{2, 2, 2, 2});
  TFieldRow row = HeaderRow(W, kFontSize, margins);
  DrawRegistration(doc, row, reg);
  row[0].text = FormatDocDateTime(DocumentMoment(r.date_time));
  doc.Row(row);
  row[0].text = tr("Номер смены") + ": " + std::to_string(r.shift_number);
  doc.Row(row, 5);
  doc.Separator();
  doc.Advance(5);

  AddValueCell(row, kFontSize, margins);
  TDrawableField& c1 = row[0];
  TDrawableField& c2 = row[1];
  // Widths are set once for every row here, both truncated, so they can fall short of W: W = 381
  // gives 228 and 152, leaving one pixel unused.
  Set(c1, PercentWidth(W, 60), TTextAlign::Leading, "");
  c2.Width = PercentWidth(W, 40);
  c2.ShrinkToFit = true;

  // For any other type, the title and each section caption are empty, but ": " and the section
  // code are still printed.
  const bool byCashier = type == static_cast<int>(proto::report::TReportTypeEnum::REPORT_OPERATORS);
  const bool bySection = type == static_cast<int>(proto::report::TReportTypeEnum::REPORT_SECTIONS);
  c1.text = bySection ? tr("Отчёт по секциям") : byCashier ? tr("Отчёт по кассирам") : "";
  c2.text.clear();
  doc.Row(row, 5);
  for (const proto::report::TSection& s : r.sectionsList) {
    const std::string caption = bySection ? tr("Секция") : byCashier ? tr("Кассир") : "";
    c1.text = caption + ": " + s.section_code;
    c2.text.clear();
    doc.Row(row);
    for (const proto::report::TOperation& o : s.operationsList) {
      c1.text = OperationCountRow(o);
      c2.text = Money(o.sum) + " ₸";
      doc.Row(row);
    }
    doc.Advance(5);
  }
  doc.Separator();
  doc.Advance(5);
}

}  // namespace

// A non-positive width falls back to kDefaultDocumentWidth. RunOnGuiThread waits until the lambda
// finishes, so the captured references and result remain valid while it runs. RegInfoOrEmpty is
// called inside the layout, once on each pass.
TRenderResult BuildZXReportImage(QImage& ResBitmap, const proto::report::TZXReport& report,
                                 int ReportType, bool isCopy, int bmpWidth,
                                 const std::optional<proto::service::TRegInfo>& Reg_Info,
                                 const TVATCertificate& /*Vat_Certificate: not printed on reports*/,
                                 TRenderTrace* trace) {
  const int W = bmpWidth > 0 ? bmpWidth : kDefaultDocumentWidth;
  TRenderResult result;
  RunOnGuiThread([&] {
    result = RenderDocument(ResBitmap, W, trace, [&](TDocumentCanvas& doc) {
      LayOutZX(doc, report, ReportType, isCopy, W, RegInfoOrEmpty(Reg_Info));
    });
  });
  return result;
}

// Built like BuildZXReportImage, except that there is no copy flag and the layout is LayOutCustom.
TRenderResult BuildCustomReportImage(
    QImage& ResBitmap, const proto::report::TZXReport& report, int ReportType, int bmpWidth,
    const std::optional<proto::service::TRegInfo>& Reg_Info,
    const TVATCertificate& /*Vat_Certificate: not printed on reports*/, TRenderTrace* trace) {
  const int W = bmpWidth > 0 ? bmpWidth : kDefaultDocumentWidth;
  TRenderResult result;
  RunOnGuiThread([&] {
    result = RenderDocument(ResBitmap, W, trace, [&](TDocumentCanvas& doc) {
      LayOutCustom(doc, report, ReportType, W, RegInfoOrEmpty(Reg_Info));
    });
  });
  return result;
}

}  // namespace fiscora
