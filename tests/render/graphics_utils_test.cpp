#include "render/graphics_utils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <atomic>
#include <climits>
#include <clocale>
#include <thread>

namespace fiscora {
namespace {

class DrawFieldRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = QImage(380, 600, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    margins = std::make_shared<TBounds>(TBounds{2, 2, 2, 2});
  }

  TDrawableField Cell(int width, std::string text, int fontSize = 18) {
    TDrawableField f;
    f.Margins = margins;
    f.TextSettings = BaseTextSettings(fontSize);
    f.Width = width;
    f.text = std::move(text);
    return f;
  }

  TRowRect Draw(TFieldRow& row, QRgb border = 0x00000000u, int limit = 4, double top = 100) {
    QPainter p(&image);
    return DrawFieldRow(row, p, QRectF(QPointF(1, top), QPointF(379, 2000)), border, limit);
  }

  // One line of 18-pixel text plus the margins, as a row measures it.
  int OneLineRow() {
    TFieldRow row{Cell(378, "W")};
    return Draw(row).Height();
  }

  QImage image;
  std::shared_ptr<TBounds> margins;
};

TEST_F(DrawFieldRowTest, TwoCellRowPlacesTextAndFrames) {
  TFieldRow row{Cell(190, "Left"), Cell(190, "Right")};
  row[1].TextSettings.HorzAlign = TTextAlign::Trailing;
  const TRowRect r = Draw(row, 0xFFFF0000u);

  EXPECT_EQ(r.Left, 1);
  EXPECT_EQ(r.Top, 100);
  EXPECT_EQ(r.Right, 379);
  EXPECT_GT(r.Height(), 4);

  EXPECT_EQ(row[0].TextRect.left(), 3);
  EXPECT_EQ(row[0].TextRect.right(), 187);
  EXPECT_EQ(row[1].TextRect.left(), 193);
  EXPECT_EQ(row[1].TextRect.right(), 377);
  EXPECT_EQ(row[0].TextRect.top(), 102);
  EXPECT_EQ(row[1].TextRect.top(), 102);

  // Frames run from x 1 to 191 and from 191 to 381, y 100 to 100 + height.
  const int mid = 100 + r.Height() / 2;
  const QRgb red = qRgb(255, 0, 0);
  EXPECT_EQ(image.pixel(1, mid), red);
  EXPECT_EQ(image.pixel(191, mid), red);
  EXPECT_EQ(image.pixel(100, 100), red);
  EXPECT_EQ(image.pixel(100, 100 + r.Height()), red);
  EXPECT_NE(image.pixel(100, 99), red);
  EXPECT_NE(image.pixel(0, mid), red);
}

TEST_F(DrawFieldRowTest, TransparentBorderDrawsNoFrame) {
  TFieldRow row{Cell(190, ""), Cell(190, "")};
  Draw(row);
  for (int y = 95; y < 110; ++y) {
    for (int x = 0; x < 380; ++x) ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
  }
}

TEST_F(DrawFieldRowTest, EmptyRowsAreFourPixelsTall) {
  TFieldRow row{Cell(190, ""), Cell(190, "")};
  EXPECT_EQ(Draw(row).Height(), 4);
  // A zero-width cell with an empty text adds nothing beyond the margins.
  TFieldRow withZero{Cell(378, "Text"), Cell(0, "")};
  TFieldRow alone{Cell(378, "Text")};
  EXPECT_EQ(Draw(withZero).Height(), Draw(alone).Height());
  // No cells at all: nothing to measure.
  TFieldRow none;
  EXPECT_EQ(Draw(none).Height(), 0);
}

TEST_F(DrawFieldRowTest, LongTextIsCappedAtTheLineLimit) {
  const double line = QFontMetricsF(DocumentFont(18))
                          .boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, "W")
                          .height();
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "word ";
  TFieldRow row{Cell(378, longText)};
  const int capped = Draw(row).Height();
  EXPECT_EQ(capped, RoundHalfEven(line * 4 + 4));
  EXPECT_EQ(capped, RowHeightCap(row, 4));

  // Two lines fit under the cap and are measured as two lines.
  const int one = OneLineRow();
  TFieldRow two{Cell(120, "first line second")};
  const int h2 = Draw(two).Height();
  EXPECT_GE(h2, 2 * one - 4 - 1);
  EXPECT_LE(h2, 2 * one - 4 + 2);
  EXPECT_LT(h2, capped);

  // A higher limit lets more lines through.
  TFieldRow six{Cell(378, longText)};
  EXPECT_EQ(Draw(six, 0, 6).Height(), RoundHalfEven(line * 6 + 4));
}

// Columns and rows of the image that hold ink (any pixel darker than light grey).
struct TInk {
  int Left = INT_MAX, Right = -1, Top = INT_MAX, Bottom = -1;
};
TInk InkOf(const QImage& image) {
  TInk ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 160) {
        ink.Left = std::min(ink.Left, x);
        ink.Right = std::max(ink.Right, x);
        ink.Top = std::min(ink.Top, y);
        ink.Bottom = std::max(ink.Bottom, y);
      }
    }
  }
  return ink;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l;
  return all;
}

// A word wider than its cell breaks between characters, and an amount shrinks
// onto one line, so no character is ever drawn past the cell's edge or lost.
TEST_F(DrawFieldRowTest, WideWordsBreakAndAmountsShrinkSoEveryCharacterShows) {
  const std::string sign(42, '7');
  const std::string code = "010460043993125621JgXJ5.T" + std::string(41, 'Q');  // 66 characters
  const struct {
    std::string text;
    int width, fontSize;
    TTextAlign align;
    bool amount;
    std::vector<std::string> lines;  // empty: the text broken over several lines
  } cases[] = {
      {"9999999999999.99 ₸", 190, 24, TTextAlign::Trailing, true, {"9999999999999.99 ₸"}},
      {"= 9999999999999.99 ₸", 190, 18, TTextAlign::Trailing, true, {"= 9999999999999.99 ₸"}},
      {"-1234567890123456.78", 114, 18, TTextAlign::Trailing, true, {"-1234567890123456.78"}},
      {sign, 171, 18, TTextAlign::Trailing, false, {}},
      {code, 340, 18, TTextAlign::Leading, false, {}},
  };
  for (const auto& c : cases) {
    image.fill(0xFFFFFFFFu);
    TFieldRow row{Cell(378 - c.width, ""), Cell(c.width, c.text, c.fontSize)};
    row[1].TextSettings.HorzAlign = c.align;
    row[1].TextSettings.VertAlign = TTextAlign::Center;
    row[1].ShrinkToFit = c.amount;
    const TRowRect r = Draw(row);
    const std::vector<std::string>& shown = row[1].ShownLines;
    if (c.lines.empty()) {
      EXPECT_GT(shown.size(), 1u) << c.text;
      EXPECT_EQ(Joined(shown), c.text);  // broken, nothing left out
      for (const std::string& l : shown) EXPECT_FALSE(l.empty()) << c.text;
    } else {
      EXPECT_EQ(shown, c.lines);
      EXPECT_LT(row[1].ShownPixelSize, c.fontSize) << c.text;
    }
    const TInk ink = InkOf(image);
    EXPECT_GE(ink.Left, row[1].TextRect.left() - 1) << c.text;
    EXPECT_LE(ink.Right, row[1].TextRect.right() + 1) << c.text;
    EXPECT_GE(ink.Top, r.Top) << c.text;
    EXPECT_LE(ink.Bottom, r.Bottom) << c.text;
  }

  // An amount too long even at the smallest size breaks too, and its row grows
  // past the line limit rather than lose a digit.
  const std::string huge(60, '9');
  TFieldRow row{Cell(300, ""), Cell(78, huge)};
  row[1].ShrinkToFit = true;
  const TRowRect r = Draw(row, 0x00000000u, 1);
  EXPECT_EQ(Joined(row[1].ShownLines), huge);
  EXPECT_GT(r.Height(), RowHeightCap(row, 1));
}

// Text over the line limit keeps whole lines from the top, the last one shown
// ending in an ellipsis, whatever the vertical alignment.
TEST_F(DrawFieldRowTest, OverflowKeepsWholeLinesFromTheTop) {
  const std::string name =
      "Первая строка названия Вторая строка названия Третья строка названия "
      "Четвёртая строка названия Пятая строка названия Шестая строка названия";
  for (TTextAlign vert : {TTextAlign::Center, TTextAlign::Trailing, TTextAlign::Leading}) {
    image.fill(0xFFFFFFFFu);
    TFieldRow row{Cell(40, "1."), Cell(338, " " + name)};
    for (TDrawableField& f : row) f.TextSettings.VertAlign = vert;
    const TRowRect r = Draw(row);
    const std::vector<std::string>& shown = row[1].ShownLines;
    ASSERT_EQ(shown.size(), 4u);
    ASSERT_GE(shown[3].size(), 3u);
    EXPECT_EQ(shown[3].substr(shown[3].size() - 3), "…");
    // The lines shown are the text's own start, in order.
    const std::string whole = Joined({shown[0], " ", shown[1], " ", shown[2], " "});
    EXPECT_EQ((" " + name).find(whole.substr(0, whole.size() - 1)), 0u) << whole;
    EXPECT_EQ(r.Height(), RowHeightCap(row, 4));
    // No line is cut through: nothing is drawn above the row or below its text.
    const TInk ink = InkOf(image);
    EXPECT_GE(ink.Top, r.Top);
    EXPECT_LE(ink.Bottom, r.Bottom);
  }
}

TEST_F(DrawFieldRowTest, EarlierCellsKeepTheirShorterTextRects) {
  const int oneLine = OneLineRow();
  TFieldRow row{Cell(190, "One"), Cell(190, "a second cell that wraps")};
  row[0].TextSettings.VertAlign = TTextAlign::Center;
  const TRowRect r = Draw(row);
  EXPECT_EQ(row[0].TextRect.height(), oneLine);
  EXPECT_EQ(row[1].TextRect.height(), r.Height());
  EXPECT_GT(r.Height(), oneLine);
}

TEST_F(DrawFieldRowTest, LargerFontRaisesTheRow) {
  TFieldRow small{Cell(190, "100"), Cell(190, "100")};
  TFieldRow big{Cell(190, "100", 24), Cell(190, "100", 24)};
  EXPECT_GT(Draw(big).Height(), Draw(small).Height());
}

// The document faces come from inside the program, not from the machine's fonts:
// the embedded files are there and the document font resolves to their family.
// (fiscora-render's tests draw the same receipt with no system fonts at all.)
TEST(RenderFonts, DocumentFontIsTheEmbeddedFace) {
  EXPECT_TRUE(QFile::exists(":/fiscora/fonts/Roboto-Bold.ttf"));
  EXPECT_TRUE(QFile::exists(":/fiscora/fonts/DejaVuSans-Bold.ttf"));
  EXPECT_EQ(DocumentFontFamily(), "Roboto");
  const QFont font = DocumentFont(18);
  EXPECT_EQ(font.families(), (QStringList{"Roboto", "DejaVu Sans"}));
  const QFontInfo resolved(font);
  EXPECT_EQ(resolved.family(), "Roboto");
  EXPECT_TRUE(resolved.bold());
  EXPECT_EQ(resolved.pixelSize(), 18);
}

TEST(RenderFormats, NumbersAndPatterns) {
  QLocale::setDefault(QLocale::c());
  struct Case {
    std::string got, want;
  } cases[] = {
      {FormatFixed(1500.5, 2), "1500.50"},
      {FormatFixed(1234567.0, 2), "1234567.00"},
      {FormatFixed(-150, 2), "-150.00"},
      {FormatFixed(-0.0, 2), "0.00"},
      {FormatFixed(1.5, 3), "1.500"},
      {FormatUpToTwo(150), "150"},
      {FormatUpToTwo(99.5), "99.5"},
      {FormatUpToTwo(12.345), "12.35"},
      {FormatUpToTwo(0), "0"},
      {ZeroPad(7, 5), "00007"},
      {ZeroPad(123456, 5), "123456"},
      {FormatPattern("Продаж: %d", {"3"}), "Продаж: 3"},
      {FormatPattern("%d (%s)", {"1001", "автономный"}), "1001 (автономный)"},
      {FormatPattern("НДС %s %%", {"12"}), "НДС 12 %"},
      // A translated pattern with more placeholders than values stays safe.
      {FormatPattern("%s %s %d", {"x"}), "x  "},
      {ReplaceAll("Чек ${ticket_number}, ${ticket_number}", "${ticket_number}", "42"),
       "Чек 42, 42"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(RenderFormats, DecimalAndTimeSeparatorsFollowTheLocale) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  EXPECT_EQ(FormatFixed(1500.5, 2), "1500,50");
  EXPECT_EQ(FormatUpToTwo(99.5), "99,5");
  QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
  const std::string sep = LocaleTimeSeparator();
  EXPECT_EQ(FormatDocTime({2024, 8, 1, 9, 5, 7}), "09" + sep + "05" + sep + "07");
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(FormatFixed(1500.5, 2), "1500.50");
  EXPECT_EQ(LocaleTimeSeparator(), ":");
}

// The application object puts the C library into the user's locale; a Russian
// numeric locale there must not leak into the figures ("150," for a price).
TEST(RenderFormats, CLibraryNumericLocaleDoesNotLeak) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "ru_RU.utf8") == nullptr) {
    GTEST_SKIP() << "no Russian locale installed";
  }
  struct Case {
    QLocale locale;
    std::string fixed, upToTwo, whole;
  } cases[] = {
      {QLocale::c(), "1500.50", "99.5", "150"},
      {QLocale(QLocale::Russian, QLocale::Russia), "1500,50", "99,5", "150"},
  };
  for (const Case& c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(FormatFixed(1500.5, 2), c.fixed);
    EXPECT_EQ(FormatUpToTwo(99.5), c.upToTwo);
    EXPECT_EQ(FormatUpToTwo(150), c.whole);
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  QLocale::setDefault(QLocale::c());
}

TEST(RenderFormats, DocumentDates) {
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(FormatDocDateTime({2024, 8, 1, 14, 3, 9}), "01.08.2024 14:03:09");
  // A zero year, month or day is the zero date-time.
  EXPECT_EQ(FormatDocDateTime({0, 8, 1, 14, 3, 9}), "30.12.1899 00:00:00");
  EXPECT_EQ(FormatDocDate({2024, 0, 5, 0, 0, 0}), "30.12.1899");
  // Not a valid moment: the numbers are shown as they stand instead of failing.
  EXPECT_EQ(FormatDocDateTime({2024, 8, 1, 25, 0, 0}), "01.08.2024 25:00:00");
  // Each part is cut to 16 bits first: 65536 + 2024 is 2024.
  EXPECT_EQ(FormatDocDate({65536 + 2024, 8, 1, 0, 0, 0}), "01.08.2024");
}

TEST(RenderPrimitives, SeparatorIsDashedSixOnTwoOff) {
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(0xFFFFFFFFu);
  {
    QPainter p(&img);
    DrawSeparator(p, 40, 10);
  }
  for (int x = 0; x < 32; ++x) {
    const bool on = (x % 8) < 6;
    for (int y : {9, 10}) {
      EXPECT_EQ(img.pixel(x, y) == qRgb(0, 0, 0), on) << "x=" << x << " y=" << y;
    }
    EXPECT_EQ(img.pixel(x, 8), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(x, 11), 0xFFFFFFFFu);
  }
}

TEST(RenderPrimitives, WorkBitmapGrowsAndKeepsWhatWasDrawn) {
  TWorkBitmap work(100, 50);
  work.Canvas().fillRect(0, 10, 100, 1, Qt::black);
  work.EnsureHeight(130);
  EXPECT_GE(work.Height(), 130);
  work.Canvas().fillRect(0, 120, 100, 1, Qt::black);
  QImage out;
  work.CropInto(out, 125);
  ASSERT_EQ(out.size(), QSize(100, 125));
  EXPECT_EQ(out.pixel(5, 10), qRgb(0, 0, 0));
  EXPECT_EQ(out.pixel(5, 120), qRgb(0, 0, 0));
  EXPECT_EQ(out.pixel(5, 60), qRgb(255, 255, 255));
}

// A document is laid out once to learn its height; one that would pass the
// size limit is refused there, before any bitmap is made, and the rest is drawn
// on a bitmap of exactly its height.
TEST(RenderPrimitives, DocumentsPastTheSizeLimitAreRefusedBeforeDrawing) {
  const int tallest = static_cast<int>(kMaxDocumentPixels / 380);  // 176,602
  const struct {
    int height;
    bool drawn;
    int passes;
  } cases[] = {{1000, true, 2}, {tallest + 1, false, 1}, {tallest * 2, false, 1}};
  for (const auto& c : cases) {
    int passes = 0;
    QImage image(10, 10, QImage::Format_RGB32);
    const TRenderResult r = RenderDocument(image, 380, nullptr, [&](TDocumentCanvas& doc) {
      ++passes;
      doc.Advance(c.height - doc.Cursor());
    });
    EXPECT_EQ(r.Drawn, c.drawn) << c.height;
    EXPECT_EQ(passes, c.passes) << c.height;
    if (c.drawn) {
      EXPECT_TRUE(r.Message.empty());
      EXPECT_EQ(image.size(), QSize(380, c.height));
    } else {
      EXPECT_TRUE(image.isNull());
      EXPECT_EQ(r.Message, DocumentTooLargeMessage(380));
      EXPECT_NE(r.Message.find("380"), std::string::npos);
      EXPECT_NE(r.Message.find(std::to_string(tallest)), std::string::npos);
    }
  }
}

TEST(RenderPrimitives, RunOnGuiThreadWaitsForTheApplicationThread) {
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  std::thread worker([&] {
    RunOnGuiThread([&] { ranOn = std::this_thread::get_id(); });
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace fiscora
