#include "render/ticket_image.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdint>

#include "support/render_fixtures.h"

namespace fiscora {
namespace {

using namespace testing_fixtures;
using proto::common::TPaymentTypeEnum;
using proto::ticket::TItemTypeEnum;

class TicketImageTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale::c()); }

  std::vector<std::string> Render(const proto::message::TRequest& req,
                                  const std::optional<proto::service::TRegInfo>& reg = RegInfo(),
                                  const TVATCertificate& vat = {},
                                  const std::vector<proto::common::TTicketAd>& ads = {},
                                  bool isCopy = false, int width = 0) {
    trace.clear();
    result = BuildTicketImage(image, req, isCopy, width, reg, vat, ads, &trace);
    return RowTexts(trace);
  }

  static bool Contains(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }

  // The receipt ends 5 pixels below its last advertisement row, or 5 below the
  // gap after the closing separator when there are none.
  int TracedHeight() const {
    int bottom = 0;
    for (const TTracedBlock& b : trace) {
      const bool separator = b.Kind == TTracedBlock::TKind::Separator;
      bottom = std::max(bottom, b.Top + (separator ? 5 : b.Height));
    }
    return bottom + 5;
  }

  // A sale of `lines` commodities.
  static proto::message::TRequest LongSale(int lines) {
    proto::message::TRequest req = SaleRequest();
    req.ticket.itemsList.clear();
    for (int i = 0; i < lines; ++i) {
      req.ticket.itemsList.push_back(
          Commodity("Товар " + std::to_string(i + 1), 1000, Money(10), Money(10)));
    }
    return req;
  }
  // One advertisement row that ends the receipt.
  static std::vector<proto::common::TTicketAd> LastLineAd() {
    proto::common::TTicketAd ad;
    ad.text = "ПОСЛЕДНЯЯ СТРОКА";
    return {ad};
  }

  // The cells of the first traced row whose first cell reads `first`.
  const TTracedBlock* RowStartingWith(const std::string& first) const {
    for (const TTracedBlock& b : trace) {
      if (!b.Texts.empty() && b.Texts[0] == first) return &b;
    }
    return nullptr;
  }

  QImage image;
  TRenderTrace trace;
  TRenderResult result;
};

TEST_F(TicketImageTest, FullReceiptRowsInOrder) {
  proto::message::TRequest req = SaleRequest();
  proto::ticket::TTicketRequest& t = req.ticket;
  proto::ticket::TItem markup;
  markup.type = TItemTypeEnum::ITEM_TYPE_MARKUP;
  markup.markup.name = "Наценка";
  markup.markup.sum = Money(10);
  t.itemsList.push_back(markup);
  t.itemsList.push_back(Commodity("Молоко", 2000, Money(99, 50), Money(199)));
  proto::ticket::TPayment card;
  card.type = TPaymentTypeEnum::PAYMENT_CARD;
  card.sum = Money(100);
  proto::ticket::TPayment cash;
  cash.type = TPaymentTypeEnum::PAYMENT_CASH;
  cash.sum = Money(334);
  t.paymentsList = {card, cash};
  t.amounts.total = Money(434);
  t.amounts.taken = Money(434 + 66);
  t.amounts.change = Money(66);
  proto::ticket::TTax tax;
  tax.percent = 12000;
  tax.sum = Money(46, 50);
  t.taxesList.push_back(tax);
  TVATCertificate vat;
  vat.is_printable = true;
  vat.series = "60001";
  vat.number = "1234567";
  proto::common::TTicketAd ad;
  ad.text = "Спасибо! Чек ${ticket_number}";

  const std::vector<std::string> rows = Render(req, RegInfo(), vat, {ad}, true);
  const std::vector<std::string> want = {
      "ТОО \"Ромашка\"",
      "г. Алматы, ул. Абая, 1",
      "ИИН/БИН: 123456789012",
      "Свидетельство об НДС | ",
      "Серия: | 60001",
      "Номер: | 1234567",
      "Смена №12 | ",
      "ЗНМ | SN-0001",
      "РНМ | 010101234567",
      "Фискальный признак | 2718281828",
      "Оператор: | Иванова",
      "Номер документа: | 00007",
      "01.08.2024 | 14:03:09",
      " | *** КОПИЯ ДОКУМЕНТА ***",
      " | ПРОДАЖА",
      "----",
      "1. |  Хлеб",
      "1.500 x 150 | = 225.00 ₸",
      "Наценка | 10.00",
      "2. |  Молоко",
      "2.000 x 99.5 | = 199.00 ₸",
      "ВСЕГО ПОЗИЦИЙ: | 2",
      "----",
      "ИТОГО | 434.00 ₸",
      "Картой | 100.00 ₸",
      "Наличными | 500.00 ₸",
      "Сдача | 66.00 ₸",
      "В т.ч. налоги: | ",
      "НДС 12 % | 46.50 ₸",
      std::string(100, '='),
      "ФИСКАЛЬНЫЙ ЧЕК",
      "[QR]",
      "----",
      "ОФД – АО \"КАЗАХТЕЛЕКОМ\"",
      "Фискальный признак: 2718281828",
      "Код ККМ в КГД: 010101234567",
      "Проверьте чек на сайте:",
      "http://check.example.kz/",
      "----",
      "Спасибо! Чек 2718281828",
  };
  EXPECT_EQ(rows, want);
  EXPECT_EQ(image.width(), 380);
  EXPECT_EQ(image.height(), TracedHeight());

  // Item rows: a fixed 40-pixel counter cell; ticket data cells take the rest.
  const auto widthsOf = [&](const std::string& text) {
    for (const TTracedBlock& b : trace) {
      if (!b.Texts.empty() && b.Texts[0] == text) return b.Widths;
    }
    return std::vector<int>{};
  };
  EXPECT_EQ(widthsOf("1."), (std::vector<int>{40, 340}));
  EXPECT_EQ(widthsOf("Фискальный признак"), (std::vector<int>{209, 171}));
  EXPECT_EQ(widthsOf("ТОО \"Ромашка\""), (std::vector<int>{376}));
  EXPECT_EQ(widthsOf(std::string(100, '=')), (std::vector<int>{380}));

  // Cursor steps after each block, in the order of the rows above: 5 after the
  // header, the certificate, the shift and the title; 10 after the items, the
  // taxes, "ФИСКАЛЬНЫЙ ЧЕК" and the site; 15 after the code; separators take no
  // room and are followed by 5, except the one under the code.
  const std::vector<int> gaps = {
      0, 0,  5,              // header
      0, 0,  5,              // certificate
      5, 0,  0,              // shift, register
      0, 0,  0,  0,          // ticket data
      0, 5,  5,              // copy mark, title, separator
      0, 0,  0,  0, 10,      // items
      5, 5,                  // positions, separator
      5, 0,  0,  0, 0,  10,  // totals, payments, taxes
      0, 10, 15, 0,          // "=" run, fiscal title, code, separator
      0, 0,  0,  0, 10, 5,   // footer, separator
  };
  EXPECT_EQ(Gaps(trace), gaps);

  // Cell styles: both cells centred vertically throughout; ИТОГО in 24 pixels;
  // the "=" run and the fiscal title unwrapped.
  const std::vector<std::string> styles = {
      "CC18",      "CC18",      "CC18",      "CC18 TC18", "TC18 LC18", "TC18 LC18", "LC18 TC18",
      "LC18 TC18", "LC18 TC18", "LC18 TC18", "LC18 TC18", "LC18 TC18", "LC18 TC18", "LC18 CC18",
      "LC18 CC18", "",          "TC18 LC18", "TC18 TC18", "CC18 TC18", "TC18 LC18", "TC18 TC18",
      "LC18 TC18", "",          "LC24 TC24", "LC18 TC18", "LC18 TC18", "LC18 TC18", "LC18 TC18",
      "LC18 TC18", "LC18n",     "CC18n",     "",          "",          "LC18",      "LC18",
      "LC18",      "LC18",      "LC18",      "",          "LC18",
  };
  EXPECT_EQ(Styles(trace), styles);

  // Cell widths of a 380-pixel receipt, row by row.
  using W = std::vector<int>;
  const W header{376}, half{190, 190}, item{40, 340}, title{0, 380}, full{380}, none{};
  const std::vector<W> widths = {
      header,      header,      header,                         //
      W{376, 0},   half,        half,                           // certificate
      W{114, 266}, W{114, 266}, W{114, 266},                    // shift, register
      W{209, 171}, W{152, 228}, W{228, 152}, half,              // ticket data
      title,       title,       none,                           //
      item,        half,        half,        item, half,        // items
      W{247, 133}, none,                                        // positions
      half,        half,        half,        half, half, half,  // totals
      full,        full,        none,        none, full, full, full, full, full, none, full,
  };
  std::vector<W> got;
  for (const TTracedBlock& b : trace) got.push_back(b.Widths);
  EXPECT_EQ(got, widths);
  EXPECT_EQ(trace.back().LineLimit, 6);  // advertisement rows
  EXPECT_EQ(trace[trace.size() - 3].LineLimit, 4);
  EXPECT_EQ(image.height(), trace.back().Top + trace.back().Height + 5);
}

// The text given with the image is what stands on it, row by row from the top:
// the cells of a row side by side as drawn, the code with its content.
TEST_F(TicketImageTest, TheDrawnTextComesWithTheImageInOrder) {
  proto::message::TRequest req = SaleRequest();
  req.ticket.itemsList.push_back(
      Commodity("Очень длинное наименование товара, которое не помещается в одну строку чека", 1000,
                Money(10), Money(10)));
  Render(req);
  ASSERT_TRUE(result.Drawn);

  std::vector<std::string> want;
  for (const TTracedBlock& b : trace) {
    if (b.Kind == TTracedBlock::TKind::Separator) continue;
    if (b.Kind == TTracedBlock::TKind::QrCode) {
      if (b.Height > 0) want.push_back("QR-код: " + b.Texts[0]);
      continue;
    }
    std::string row;
    for (const std::vector<std::string>& cell : b.ShownLines) {
      for (const std::string& line : cell) {
        if (line.empty()) continue;
        row += (row.empty() ? "" : " ") + line;
      }
    }
    if (!row.empty()) want.push_back(row);
  }
  std::vector<std::string> got;
  for (const TDocumentLine& line : result.Lines) got.push_back(line.Text);
  EXPECT_EQ(got, want);
  // The total is read with its caption, on one line.
  EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const std::string& line) {
    return line.starts_with("ИТОГО ") && line.ends_with(" ₸");
  }));
  EXPECT_TRUE(Contains(got, "QR-код: " + req.ticket.printed_ticket));
  // A wrapped name is read whole, on the line of its row.
  bool wrapped_read = false;
  for (const std::string& line : got)
    wrapped_read = wrapped_read || line.find("наименование товара, которое") != std::string::npos;
  EXPECT_TRUE(wrapped_read);

  // Each line stands where it is drawn: top to bottom, inside the image.
  int top = -1;
  for (const TDocumentLine& line : result.Lines) {
    EXPECT_GT(line.Top, top) << line.Text;
    EXPECT_GT(line.Height, 0) << line.Text;
    EXPECT_LE(line.Top + line.Height, image.height()) << line.Text;
    top = line.Top;
  }

  // A refused document has no text either.
  Render(LongSale(1000), RegInfo(), {}, {}, false, 4096);
  EXPECT_FALSE(result.Drawn);
  EXPECT_TRUE(result.Lines.empty());
}

TEST_F(TicketImageTest, NoPaymentsZeroTotalsAndAbsentRegistration) {
  proto::message::TRequest req = SaleRequest();
  req.ticket.itemsList.clear();
  req.ticket.amounts = {};
  req.ticket.printed_ticket.clear();
  TVATCertificate vat;
  vat.is_printable = true;
  vat.number = "1234567";  // no series: no certificate block
  const std::vector<std::string> rows = Render(req, std::nullopt, vat);

  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[2], "ИИН/БИН: ");
  EXPECT_EQ(rows[3], "Смена №12 | ");
  EXPECT_EQ(rows[4], "<reg_info.kkm is undefined> | ");
  EXPECT_EQ(Gaps(trace)[3], 5);  // after the shift row
  EXPECT_EQ(Gaps(trace)[4], 5);  // after the row standing in for the register
  EXPECT_TRUE(Contains(rows, "ИТОГО | 0.00 ₸"));
  EXPECT_TRUE(Contains(rows, "Наличными | 0.00 ₸"));
  EXPECT_TRUE(Contains(rows, "ВСЕГО ПОЗИЦИЙ: | 0"));
  EXPECT_TRUE(Contains(rows, "Код ККМ в КГД: "));
  EXPECT_TRUE(Contains(rows, kReceiptCheckSite));
  for (const std::string& row : rows) {
    EXPECT_EQ(row.find("Свидетельство"), std::string::npos);
    EXPECT_EQ(row.find("Наценки"), std::string::npos);
    EXPECT_EQ(row.find("Скидки"), std::string::npos);
    EXPECT_EQ(row.find("Сдача"), std::string::npos);
  }
  // Nothing to encode: no code, and the cursor does not move for it.
  for (const TTracedBlock& b : trace) {
    if (b.Kind == TTracedBlock::TKind::QrCode) {
      EXPECT_EQ(b.Height, 0);
    }
  }
  EXPECT_EQ(image.height(), TracedHeight());
}

TEST_F(TicketImageTest, WholeTicketMarkupAndDiscountFollowTheTotal) {
  proto::message::TRequest req = SaleRequest();
  req.ticket.amounts.markup.sum = Money(5);
  req.ticket.amounts.discount.sum = Money(3, 25);
  const std::vector<std::string> rows = Render(req);
  const auto total = std::find(rows.begin(), rows.end(), "ИТОГО | 225.00 ₸");
  ASSERT_NE(total, rows.end());
  EXPECT_EQ(
      std::vector<std::string>(total + 1, total + 4),
      (std::vector<std::string>{"Наценки: | 5.00 ₸", "Скидки: | 3.25 ₸", "Наличными | 300.00 ₸"}));
}

TEST_F(TicketImageTest, OfflineTicketPrintsItsOfflineNumber) {
  proto::message::TRequest req = SaleRequest();
  req.ticket.offline_ticket_number = 1001;
  proto::common::TTicketAd ad;
  ad.text = "${ticket_number} / ${ticket_number}";
  const std::vector<std::string> rows = Render(req, RegInfo(), {}, {ad});
  EXPECT_TRUE(Contains(rows, "Фискальный признак | 1001 (автономный)"));
  EXPECT_TRUE(Contains(rows, "Фискальный признак: 1001 (автономный)"));
  EXPECT_EQ(rows.back(), "1001 (автономный) / 1001 (автономный)");
}

TEST_F(TicketImageTest, StornoLinesNeitherDrawNorCount) {
  proto::message::TRequest plain = SaleRequest();
  proto::message::TRequest withStorno = SaleRequest();
  for (TItemTypeEnum type :
       {TItemTypeEnum::ITEM_TYPE_STORNO_COMMODITY, TItemTypeEnum::ITEM_TYPE_STORNO_MARKUP,
        TItemTypeEnum::ITEM_TYPE_STORNO_DISCOUNT, TItemTypeEnum::item_type_unset}) {
    proto::ticket::TItem item;
    item.type = type;
    item.storno_commodity.name = "Отменено";
    withStorno.ticket.itemsList.insert(withStorno.ticket.itemsList.begin(), item);
  }
  Render(plain);
  const QImage plainImage = image;
  const std::vector<std::string> rows = Render(withStorno);
  EXPECT_TRUE(Contains(rows, "ВСЕГО ПОЗИЦИЙ: | 1"));
  EXPECT_TRUE(Contains(rows, "1. |  Хлеб"));
  EXPECT_EQ(image, plainImage);
}

TEST_F(TicketImageTest, HeightGrowsWithTheItemLines) {
  proto::message::TRequest req = SaleRequest();
  Render(req);
  const int oneItem = image.height();
  int rowPair = 0;
  for (const TTracedBlock& b : trace) {
    if (!b.Texts.empty() && (b.Texts[0] == "1." || b.Texts[0] == "1.500 x 150")) {
      rowPair += b.Height;
    }
  }
  for (int i = 0; i < 4; ++i) req.ticket.itemsList.push_back(req.ticket.itemsList.front());
  Render(req);
  EXPECT_EQ(image.height(), oneItem + 4 * rowPair);
  EXPECT_EQ(image.height(), TracedHeight());
}

TEST_F(TicketImageTest, LongReceiptKeepsItsEnd) {
  const std::vector<std::string> rows = Render(LongSale(300), RegInfo(), {}, LastLineAd());
  EXPECT_TRUE(Contains(rows, "300. |  Товар 300"));
  EXPECT_TRUE(Contains(rows, "ВСЕГО ПОЗИЦИЙ: | 300"));
  ASSERT_GT(image.height(), 2000 * 5);
  EXPECT_EQ(image.height(), TracedHeight());
  // The last advertisement row is drawn: dark pixels inside its band.
  const TTracedBlock& last = trace.back();
  ASSERT_EQ(last.Texts[0], "ПОСЛЕДНЯЯ СТРОКА");
  int dark = 0;
  for (int y = last.Top; y < last.Top + last.Height; ++y) {
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  }
  EXPECT_GT(dark, 50);
}

// A receipt of 1,000 lines at 576 dots is a real document and renders whole; the
// same receipt 4,096 dots wide would pass the size limit and is refused with a
// message, before any bitmap is made, instead of taking the machine's memory.
TEST_F(TicketImageTest, HugeReceiptsAreRefusedNotDrawn) {
  const proto::message::TRequest req = LongSale(1000);
  std::vector<std::string> rows = Render(req, RegInfo(), {}, LastLineAd(), false, 576);
  ASSERT_TRUE(result.Drawn) << result.Message;
  EXPECT_TRUE(result.Message.empty());
  EXPECT_EQ(rows.back(), "ПОСЛЕДНЯЯ СТРОКА");
  EXPECT_EQ(image.size(), QSize(576, TracedHeight()));
  EXPECT_LE(static_cast<std::int64_t>(image.width()) * image.height(), kMaxDocumentPixels);

  image = QImage(10, 10, QImage::Format_RGB32);  // a previous document
  rows = Render(req, RegInfo(), {}, LastLineAd(), false, 4096);
  EXPECT_FALSE(result.Drawn);
  EXPECT_TRUE(image.isNull());
  EXPECT_EQ(result.Message,
            "Документ слишком велик для показа: при ширине 4096 точек его высота превысила бы "
            "16384 точек.");
  EXPECT_TRUE(rows.empty());  // refused before anything was drawn
}

// Every digit of an amount shows, however large; long signs and marking codes
// break between characters instead of losing their ends.
TEST_F(TicketImageTest, LargeAmountsAndLongCodesKeepEveryCharacter) {
  proto::message::TRequest req = SaleRequest();
  proto::ticket::TTicketRequest& t = req.ticket;
  const std::string code = "010460043993125621JgXJ5.T" + std::string(41, 'Q');
  t.itemsList = {Commodity(code, 1000, Money(9999999999999, 99), Money(9999999999999, 99))};
  t.printed_document_number_old = std::string(42, '7');
  t.amounts.total = Money(9999999999999, 99);
  t.amounts.taken = Money(9999999999999, 99);
  t.amounts.change = {};
  Render(req);

  const TTracedBlock* total = RowStartingWith("ИТОГО");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->ShownLines[1], std::vector<std::string>{"9999999999999.99 ₸"});
  EXPECT_LT(total->ShownPixelSizes[1], 24);
  const TTracedBlock* sum = RowStartingWith("1.000 x 9999999999999.99");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->ShownLines[0], std::vector<std::string>{"1.000 x 9999999999999.99"});
  EXPECT_EQ(sum->ShownLines[1], std::vector<std::string>{"= 9999999999999.99 ₸"});

  const auto joined = [](const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l;
    return all;
  };
  const TTracedBlock* sign = RowStartingWith("Фискальный признак");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(joined(sign->ShownLines[1]), t.printed_document_number_old);
  const TTracedBlock* item = RowStartingWith("1.");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(joined(item->ShownLines[1]), " " + code);
}

TEST_F(TicketImageTest, QrCodeDecodesToTheCheckAddress) {
  const proto::message::TRequest req = SaleRequest();
  Render(req);
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::Result r = ZXing::ReadBarcode(ZXing::ImageView(
      gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, gray.bytesPerLine()));
  ASSERT_TRUE(r.isValid());
  EXPECT_EQ(r.text(), req.ticket.printed_ticket);
  EXPECT_EQ(r.ecLevel(), "Q");
}

TEST_F(TicketImageTest, WidthIsTheCallersOr380) {
  Render(SaleRequest(), RegInfo(), {}, {}, false, 576);
  EXPECT_EQ(image.width(), 576);
  Render(SaleRequest(), RegInfo(), {}, {}, false, 0);
  EXPECT_EQ(image.width(), 380);
}

TEST(TicketCheckSite, TakesTheAddressBeforeTheQuery) {
  EXPECT_EQ(TicketCheckSite("http://site.kz/?i=1&f=2"), "http://site.kz/");
  EXPECT_EQ(TicketCheckSite("http://site.kz/path"), "http://site.kz/path");
  EXPECT_EQ(TicketCheckSite(""), kReceiptCheckSite);
  EXPECT_EQ(TicketCheckSite("?i=1"), kReceiptCheckSite);
}

}  // namespace
}  // namespace fiscora
