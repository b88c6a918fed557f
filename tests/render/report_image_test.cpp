/*
 * Tests that the Z, X and custom (section or cashier) report builders emit the right rows, in
 * order, with the expected cell widths, vertical gaps, styles and final image size. Each builder
 * call fills the fixture's image and, when given a trace, records every drawn block. RowTexts,
 * Gaps and Styles reduce that trace to comparable vectors. The fixture's ZX and Custom helpers
 * clear the trace first, so each call inspects only its own render. Later tests cover a missing
 * sections list, oversized reports refused by the pixel limit, and an unknown type or absent
 * registration.
 */
#include "render/report_image.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "support/render_fixtures.h"

namespace fiscora {
namespace {

using namespace testing_fixtures;
using proto::common::TOperationTypeEnum;
using proto::report::TMoneyPlacementEnum;

// Builds one report operation line; the sum arrives as a TMoney, so Money(100, 50) later prints as
// "100.50".
proto::report::TOperation Op(TOperationTypeEnum type, uint32_t count, proto::common::TMoney sum) {
  proto::report::TOperation o;
  o.operation = type;
  o.count = count;
  o.sum = sum;
  return o;
}

// Z report used by most tests: one section with a sale and a return, plus one entry in each of the
// start sums, tickets, withdrawals, annulled tickets and closing sums lists; negative revenue so
// its sign shows.
proto::report::TZXReport ZReport() {
  proto::report::TZXReport r;
  r.date_time.date.year = 2024;
  r.date_time.date.month = 8;
  r.date_time.date.day = 1;
  r.date_time.time.hour = 21;
  r.shift_number = 12;
  proto::report::TSection s;
  s.section_code = "1";
  s.operationsList = {Op(TOperationTypeEnum::OPERATION_SELL, 3, Money(900)),
                      Op(TOperationTypeEnum::OPERATION_SELL_RETURN, 1, Money(100, 50))};
  r.sectionsList.push_back(s);
  proto::report::TNonNullableSum start;
  start.operation = TOperationTypeEnum::OPERATION_SELL;
  start.sum = Money(10000);
  r.start_shift_non_nullable_sumsList.push_back(start);
  proto::report::TTicketOperation k;
  k.operation = TOperationTypeEnum::OPERATION_SELL;
  k.tickets_total_count = 120;
  k.tickets_count = 3;
  k.tickets_sum = Money(900);
  r.ticket_operationsList.push_back(k);
  proto::report::TMoneyPlacement p;
  p.operation = TMoneyPlacementEnum::MONEY_PLACEMENT_WITHDRAWAL;
  p.operations_total_count = 9;
  p.operations_count = 1;
  p.operations_sum = Money(500);
  r.money_placementsList.push_back(p);
  r.annulled_tickets.annulled_tickets_total_count = 4;
  r.annulled_tickets.annulled_tickets_count = 1;
  r.cash_sum = Money(1234, 5);
  r.revenue.sum = Money(150);
  r.revenue.is_negative = true;
  proto::report::TNonNullableSum now;
  now.operation = TOperationTypeEnum::OPERATION_SELL;
  now.sum = Money(10900);
  r.non_nullable_sumsList.push_back(now);
  return r;
}

// Holds the image and trace between a render call and the assertions that read them.
class ReportImageTest : public ::testing::Test {
 protected:
  // Uses the C locale so numbers format with a '.' decimal point whatever the host locale is.
  void SetUp() override { QLocale::setDefault(QLocale::c()); }
  // Width 0 selects the default 380-pixel width (see OversizedReportsAreRefused); the trace is
  // cleared so blocks from an earlier render in the same test are not mixed in.
  std::vector<std::string> ZX(const proto::report::TZXReport& r, int type, bool isCopy = false) {
    trace.clear();
    BuildZXReportImage(image, r, type, isCopy, 0, RegInfo(), {}, &trace);
    return RowTexts(trace);
  }
  std::vector<std::string> Custom(const proto::report::TZXReport& r, int type) {
    trace.clear();
    BuildCustomReportImage(image, r, type, 0, RegInfo(), {}, &trace);
    return RowTexts(trace);
  }
  // at() throws on a bad index, so a short trace fails the test instead of reading past the
  // vector.
  const TTracedBlock& Block(std::size_t i) const { return trace.at(i); }

  QImage image;
  TRenderTrace trace;
};

TEST_F(ReportImageTest, ZReportRowsInOrder) {
  // Type 0 with isCopy true gives the Z title and the copy-mark row at index 7.
  const std::vector<std::string> rows = ZX(ZReport(), 0, true);
  const std::vector<std::string> want = {
      "ТОО \"Ромашка\"",
      "ИИН/БИН: 123456789012",
      "Сер. номер ККМ: SN-0001",
      "Рег. номер: 010101234567",
      "Z-отчёт",
      "01.08.2024 21:00:00",
      "Номер смены: 12",
      "*** КОПИЯ ДОКУМЕНТА***",
      "----",
      "Отчёт по секциям | ",
      "Секция: 1 | ",
      "Продаж: 3 | 900.00 ₸",
      "Возвратов продаж: 1 | 100.50 ₸",
      "----",
      "Отчёт с гашением | ",
      "Необнуляемые суммы на начало смены: | ",
      "Продаж | 10000.00",
      "Чеков продаж | 120",
      "3 | 900.00",
      "----",
      "Изъятий | 9",
      "1 | 500.00",
      "----",
      "Аннулированных чеков | 4",
      "1 | ",
      "----",
      "Наличных в кассе | 1234.05",
      "Выручка | -150.00",
      "Необнуляемые суммы: | ",
      "Продаж | 10900.00",
      "----",
  };
  EXPECT_EQ(rows, want);

  // Vertical steps: the section's two operation rows follow its caption
  // directly; a 5-pixel gap closes the section before the separator.
  const TTracedBlock& caption = Block(10);
  // Indices 10 to 13 are the section caption, its two operations and the closing separator in the
  // rows above.
  const TTracedBlock& op1 = Block(11);
  const TTracedBlock& op2 = Block(12);
  const TTracedBlock& sep = Block(13);
  EXPECT_EQ(op1.Top, caption.Top + caption.Height);
  EXPECT_EQ(op2.Top, op1.Top + op1.Height);
  EXPECT_EQ(sep.Top, op2.Top + op2.Height + 5);
  // 228 + 152 = 380, so the two cells of an operation row fill the default width; the caption row
  // gives its whole width to the first cell.
  EXPECT_EQ(op1.Widths, (std::vector<int>{228, 152}));
  EXPECT_EQ(caption.Widths, (std::vector<int>{380, 0}));
  // The last block is a separator, which takes no height, so the image ends 5 pixels below its
  // top.
  EXPECT_EQ(image.height(), trace.back().Top + 5);

  // Cursor steps after each block, in the order of the rows above.
  const std::vector<int> gaps = {
      0, 0, 0, 5,     // registration
      0, 0, 0, 5, 5,  // name, date, shift, copy mark, separator
      5, 0, 0, 5, 5,  // sections title, section, operations, separator
      5, 0, 5,        // clearing name, sums at the shift start
      0, 5, 5,        // tickets, separator
      0, 5, 5,        // cash movements, separator
      0, 5, 5,        // annulled tickets, separator
      0, 5, 0, 5,     // cash, revenue, non-resettable sums
  };
  // Gaps yields one step per pair of neighbouring blocks, so there are 30 entries for the 31 rows.
  EXPECT_EQ(Gaps(trace), gaps);
  // The header is centred both ways; below it both cells sit at the bottom.
  std::vector<std::string> styles(8, "CC18");
  styles.push_back("");
  // Empty entries here match the separator positions in the row list above.
  for (const char* s : {"CT18 TT18", "LT18 TT18", "LT18 TT18", "LT18 TT18", "", "CT18 TT18",
                        "LT18 TT18", "LT18 TT18", "LT18 TT18", "LT18 TT18", "", "LT18 TT18",
                        "LT18 TT18", "",          "LT18 TT18", "LT18 TT18", "", "LT18 TT18",
                        "LT18 TT18", "LT18 TT18", "LT18 TT18", ""}) {
    styles.push_back(s);
  }
  EXPECT_EQ(Styles(trace), styles);
}

// Type 1 selects the X report; with no sections the sections title stands alone, and the revenue
// prints without a minus sign.
TEST_F(ReportImageTest, XReportTitlesAndNoSections) {
  proto::report::TZXReport r = ZReport();
  r.sectionsList.clear();
  r.revenue.is_negative = false;
  const std::vector<std::string> rows = ZX(r, 1);
  EXPECT_EQ(rows[4], "X-отчёт");
  EXPECT_EQ(rows[7], "----");
  EXPECT_EQ(rows[8], "Отчёт по секциям | ");
  EXPECT_EQ(rows[9], "----");  // the title is followed directly by the separator
  EXPECT_EQ(rows[10], "Отчёт без гашения | ");
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Выручка | 150.00"), rows.end());
  // Block 8 is the sections title and block 9 the separator, so the empty sections list still
  // leaves the 5-pixel closing gap.
  EXPECT_EQ(Block(9).Top, Block(8).Top + Block(8).Height + 5);
}

// The custom report drops the report name and copy mark, so its rows shift up by two compared with
// the Z report; section 2 has no operations and shows only its caption.
TEST_F(ReportImageTest, SectionAndCashierReports) {
  proto::report::TZXReport r = ZReport();
  proto::report::TSection second;
  second.section_code = "2";
  r.sectionsList.push_back(second);

  std::vector<std::string> rows = Custom(r, 2);
  const std::vector<std::string> want = {
      "ТОО \"Ромашка\"",
      "ИИН/БИН: 123456789012",
      "Сер. номер ККМ: SN-0001",
      "Рег. номер: 010101234567",
      "01.08.2024 21:00:00",
      "Номер смены: 12",
      "----",
      "Отчёт по секциям | ",
      "Секция: 1 | ",
      "Продаж: 3 | 900.00 ₸",
      "Возвратов продаж: 1 | 100.50 ₸",
      "Секция: 2 | ",
      "----",
  };
  EXPECT_EQ(rows, want);
  EXPECT_EQ(Block(8).Widths, (std::vector<int>{228, 152}));
  // Twelve steps for thirteen blocks; the 5 after the sections title and after each finished
  // section match the Z report's layout.
  EXPECT_EQ(Gaps(trace), (std::vector<int>{0, 0, 0, 5, 0, 5, 5, 5, 0, 0, 5, 5}));
  std::vector<std::string> styles(6, "CC16");
  styles.push_back("");
  for (int i = 0; i < 5; ++i) styles.push_back("LT16 TT16");
  styles.push_back("");
  EXPECT_EQ(Styles(trace), styles);
  // The empty section 2 starts 5 pixels below the last operation of section 1, and the separator 5
  // below section 2.
  EXPECT_EQ(Block(11).Top, Block(10).Top + Block(10).Height + 5);
  EXPECT_EQ(Block(12).Top, Block(11).Top + Block(11).Height + 5);
  EXPECT_EQ(image.height(), Block(12).Top + 5);

  // Type 3 uses the same section data but titles the list and each entry as cashiers.
  rows = Custom(r, 3);
  EXPECT_EQ(rows[7], "Отчёт по кассирам | ");
  EXPECT_EQ(rows[8], "Кассир: 1 | ");
  EXPECT_EQ(rows[11], "Кассир: 2 | ");
}

TEST_F(ReportImageTest, SmallerFontAndGrowingWorkArea) {
  // The custom report's 16-pixel rows are lower than the Z report's 18-pixel rows.
  Custom(ZReport(), 2);
  // Block 0 is the first header row; its height is compared with the Z report's header row.
  const int customRow = Block(0).Height;
  ZX(ZReport(), 0);
  EXPECT_LT(customRow, Block(0).Height);

  // More sections than the 3000-pixel work area holds keep their end.
  proto::report::TZXReport r = ZReport();
  // The first section is copied 120 times, giving 121 sections of three rows each.
  for (int i = 0; i < 120; ++i) r.sectionsList.push_back(r.sectionsList.front());
  Custom(r, 2);
  EXPECT_GT(image.height(), 3000);
  EXPECT_EQ(image.height(), trace.back().Top + 5);
  // The block before the closing separator is the last operation row; counting pixels darker than
  // mid-grey in its band shows it was drawn and not cut off.
  const TTracedBlock& lastOp = trace[trace.size() - 2];
  int dark = 0;
  for (int y = lastOp.Top; y < lastOp.Top + lastOp.Height; ++y) {
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 50);
}

// Both report layouts are bounded like the receipt: a report that would pass the
// size limit is refused with a message and leaves no image.
TEST_F(ReportImageTest, OversizedReportsAreRefused) {
  proto::report::TZXReport r = ZReport();
  // 401 sections would be too tall at width 4096, so both builders refuse.
  for (int i = 0; i < 400; ++i) r.sectionsList.push_back(r.sectionsList.front());
  const TRenderResult custom = BuildCustomReportImage(image, r, 2, 4096, RegInfo(), {});
  EXPECT_FALSE(custom.Drawn);
  EXPECT_TRUE(image.isNull());
  EXPECT_EQ(custom.Message, DocumentTooLargeMessage(4096));
  const TRenderResult zx = BuildZXReportImage(image, r, 0, false, 4096, RegInfo(), {});
  EXPECT_FALSE(zx.Drawn);
  EXPECT_TRUE(image.isNull());
  // The same report at the receipt width is an ordinary document.
  EXPECT_TRUE(BuildZXReportImage(image, r, 0, false, 0, RegInfo(), {}).Drawn);
  EXPECT_EQ(image.width(), 380);
}

TEST_F(ReportImageTest, UnknownTypeAndAbsentRegistrationLeaveTextsEmpty) {
  trace.clear();
  // Type 7 matches none of the report types, so the title row at index 4 is empty; with no
  // registration the organisation row is empty and the serial row keeps only its caption.
  BuildZXReportImage(image, ZReport(), 7, false, 0, std::nullopt, {}, &trace);
  const std::vector<std::string> rows = RowTexts(trace);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[2], "Сер. номер ККМ: ");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(image.width(), 380);
}

}  // namespace
}  // namespace fiscora
