#include "render/graphics_utils.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPen>
#include <QTextLayout>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/ui_thread.h"
#include "render/verification_qr.h"

namespace fiscora {

namespace {

// The document faces, embedded at build time from the Debian packages
// fonts-roboto-unhinted and fonts-dejavu-core (see CMakeLists.txt). Documents
// are drawn in bold only.
constexpr const char* kMainFace = ":/fiscora/fonts/Roboto-Bold.ttf";
constexpr const char* kFallbackFace = ":/fiscora/fonts/DejaVuSans-Bold.ttf";

struct TDocumentFaces {
  QString Main;
  QString Fallback;
};

QString RegisterFace(const char* resource) {
  const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(resource));
  return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
}

// Registered once per application object (its font database goes with it).
const TDocumentFaces& DocumentFaces() {
  static TDocumentFaces faces;
  static const QCoreApplication* registeredWith = nullptr;
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && app != registeredWith) {
    faces.Main = RegisterFace(kMainFace);
    faces.Fallback = RegisterFace(kFallbackFace);
    registeredWith = app;
  }
  return faces;
}

// Amounts shrink no further than this em height before they break.
constexpr int kSmallestAmountFont = 8;

int Trunc(double v) {
  return static_cast<int>(std::trunc(v));
}

Qt::Alignment HorzFlag(TTextAlign a) {
  switch (a) {
    case TTextAlign::Center:
      return Qt::AlignHCenter;
    case TTextAlign::Trailing:
      return Qt::AlignRight;
    case TTextAlign::Leading:
      break;
  }
  return Qt::AlignLeft;
}

const TBounds& MarginsOf(const TDrawableField& f) {
  static const TBounds kNone;
  return f.Margins ? *f.Margins : kNone;
}

// Height of one line of text in this font, measured as the row layout measures.
double LineHeight(const QFont& font) {
  QFontMetricsF fm(font);
  return fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("W"))
      .height();
}

QString CellText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
  s.replace(QLatin1Char('\n'), QChar::LineSeparator);
  s.replace(QLatin1Char('\r'), QChar::LineSeparator);
  return s;
}

// A cell's text laid out in lines of the cell's width: broken at word boundaries,
// and inside a word only where the word alone is wider than the cell.
class TCellLines {
 public:
  TCellLines(const QString& text, const QFont& font, double width, bool wrap, TTextAlign horz)
      : FLayout(text, font), FFont(font), FWidth(std::max(0.0, width)), FHorz(horz), FWrap(wrap) {
    FLayout.setTextOption(Option());
    FLayout.setCacheEnabled(true);
    FLayout.beginLayout();
    double y = 0;
    for (QTextLine line = FLayout.createLine(); line.isValid(); line = FLayout.createLine()) {
      line.setLineWidth(FWidth);
      y += std::max(0.0, line.leading());
      line.setPosition(QPointF(0, y));
      FTops.push_back(y);
      y += line.ascent() + line.descent();
      FBottoms.push_back(y);
    }
    FLayout.endLayout();
  }

  int Count() const { return static_cast<int>(FTops.size()); }
  const QFont& Font() const { return FFont; }
  // Height of the first `lines` lines.
  double Height(int lines) const {
    return lines <= 0 ? 0 : FBottoms[static_cast<std::size_t>(std::min(lines, Count()) - 1)];
  }
  // How many lines fit whole into the height (at least one).
  int LinesWithin(double height) const {
    int n = 1;
    while (n < Count() && Height(n + 1) <= height + 0.5) ++n;
    return n;
  }

  // The texts of the first `shown` lines as Draw shows them.
  std::vector<std::string> Texts(int shown) const {
    std::vector<std::string> texts;
    shown = std::clamp(shown, 0, Count());
    for (int i = 0; i < shown; ++i) {
      const QTextLine line = FLayout.lineAt(i);
      QString text = i == shown - 1 && shown < Count()
                         ? Elided(i)
                         : FLayout.text().mid(line.textStart(), line.textLength());
      text.remove(QChar::LineSeparator);
      while (text.endsWith(QLatin1Char(' '))) text.chop(1);
      texts.push_back(text.toStdString());
    }
    return texts;
  }

  // Draws the first `shown` lines into rect with the vertical alignment; when
  // lines are left over, the last one shown ends in an ellipsis.
  void Draw(QPainter& canvas, const QRectF& rect, TTextAlign vert, int shown) const {
    shown = std::clamp(shown, 0, Count());
    if (shown == 0) return;
    double top = rect.top();
    const double block = Height(shown);
    if (vert == TTextAlign::Center) top += (rect.height() - block) / 2;
    if (vert == TTextAlign::Trailing) top += rect.height() - block;
    const bool elide = shown < Count();
    for (int i = 0; i < shown; ++i) {
      // Whole-pixel baselines keep the glyphs crisp for the printer.
      const QPointF at(rect.left(), std::round(top + FTops[static_cast<std::size_t>(i)]) -
                                        FTops[static_cast<std::size_t>(i)]);
      if (elide && i == shown - 1) {
        DrawElided(canvas, at + QPointF(0, FTops[static_cast<std::size_t>(i)]), i);
      } else {
        FLayout.lineAt(i).draw(&canvas, at);
      }
    }
  }

 private:
  QTextOption Option() const {
    QTextOption option(HorzFlag(FHorz));
    option.setWrapMode(FWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
  }

  // The rest of the text from line `index` on, cut to the width with "…".
  QString Elided(int index) const {
    QString rest = FLayout.text().mid(FLayout.lineAt(index).textStart());
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    return QFontMetricsF(FFont).elidedText(rest, Qt::ElideRight, FWidth);
  }

  void DrawElided(QPainter& canvas, const QPointF& at, int index) const {
    QTextLayout last(Elided(index), FFont);
    QTextOption option = Option();
    option.setWrapMode(QTextOption::NoWrap);
    last.setTextOption(option);
    last.beginLayout();
    QTextLine line = last.createLine();
    if (line.isValid()) line.setLineWidth(FWidth);
    last.endLayout();
    last.draw(&canvas, at);
  }

  QTextLayout FLayout;
  QFont FFont;
  double FWidth;
  TTextAlign FHorz;
  bool FWrap;
  std::vector<double> FTops, FBottoms;
};

// Lays out an amount: in the cell's font when it fits on one line, otherwise
// in the largest smaller font that does, down to kSmallestAmountFont.
std::unique_ptr<TCellLines> LayOutAmount(const QString& text, QFont font, double width,
                                         const TTextSettings& style) {
  int size = font.pixelSize();
  for (;;) {
    auto lines = std::make_unique<TCellLines>(text, font, width, true, style.HorzAlign);
    if (lines->Count() <= 1 || size <= kSmallestAmountFont) return lines;
    font.setPixelSize(--size);
  }
}

// Fixed decimals with a "." whatever the C library's numeric locale is (the
// application object switches it to the user's locale, where the C library
// would write a decimal comma).
std::string FixedWithPoint(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  return QString::number(value, 'f', decimals).toStdString();
}

std::string LocalizeDecimal(std::string text) {
  const std::string sep = LocaleDecimalSeparator();
  if (sep == ".") return text;
  const auto pos = text.find('.');
  if (pos != std::string::npos) text.replace(pos, 1, sep);
  return text;
}

}  // namespace

QString DocumentFontFamily() {
  return DocumentFaces().Main;
}

QFont DocumentFont(int pixelSize) {
  QFont font;
  const TDocumentFaces& faces = DocumentFaces();
  QStringList families;
  for (const QString& f : {faces.Main, faces.Fallback}) {
    if (!f.isEmpty()) families << f;
  }
  if (!families.isEmpty()) font.setFamilies(families);
  font.setPixelSize(std::max(1, pixelSize));
  font.setBold(true);
  // Whole-pixel glyph positions keep measuring and drawing in step.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

TTextSettings BaseTextSettings(int pixelSize) {
  TTextSettings s;
  s.Font = DocumentFont(pixelSize);
  s.FontColor = 0xFF000000u;
  s.HorzAlign = TTextAlign::Leading;
  s.VertAlign = TTextAlign::Leading;
  s.WordWrap = true;
  return s;
}

int PercentWidth(int width, int percent) {
  return Trunc(static_cast<double>(width) * percent / 100.0);
}

int RoundHalfEven(double value) {
  const double fl = std::floor(value);
  const double diff = value - fl;
  double r = fl;
  if (diff > 0.5) {
    r = fl + 1;
  } else if (diff == 0.5) {
    r = std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1;
  }
  return static_cast<int>(r);
}

int RowHeightCap(const TFieldRow& row, int lineLimit) {
  int maxH = 0;
  for (const TDrawableField& f : row) {
    const TBounds& m = MarginsOf(f);
    const int cap = RoundHalfEven(LineHeight(f.TextSettings.Font) * lineLimit + m.Top + m.Bottom);
    maxH = std::max(maxH, cap);
  }
  return maxH;
}

namespace {

// The measuring half of DrawFieldRow: lays out every cell (kept in laidOut for
// drawing), writes the TextRects and returns the row height.
int LayOutRow(TFieldRow& row, const QRectF& bounds, int lineLimit,
              std::vector<std::unique_ptr<TCellLines>>& laidOut) {
  const double L = bounds.left();
  const double T = bounds.top();
  const int maxH = RowHeightCap(row, std::max(1, lineLimit));

  // Each cell's text rectangle is as tall as the row was after that cell was
  // measured, so earlier cells keep their shorter rectangles. Amounts are never
  // capped: their row grows rather than lose a digit.
  laidOut.clear();
  laidOut.resize(row.size());
  int rowH = 0;
  double x = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    TDrawableField& f = row[i];
    const TBounds& m = MarginsOf(f);
    const QRectF rect(QPointF(Trunc(x + L + m.Left), Trunc(T + m.Top)),
                      QPointF(Trunc(x + L + f.Width - m.Right - m.Left), Trunc(T + maxH)));
    double hm = 0;
    if (!f.text.empty()) {
      const QString text = CellText(f.text);
      const TTextSettings& style = f.TextSettings;
      laidOut[i] = f.ShrinkToFit ? LayOutAmount(text, style.Font, rect.width(), style)
                                 : std::make_unique<TCellLines>(text, style.Font, rect.width(),
                                                                style.WordWrap, style.HorzAlign);
      hm = laidOut[i]->Height(laidOut[i]->Count());
    }
    const int cap = f.ShrinkToFit ? std::numeric_limits<int>::max() : maxH;
    rowH = std::max(rowH, std::min(cap, RoundHalfEven(hm + m.Bottom + m.Top)));
    f.TextRect = QRectF(rect.left(), rect.top(), rect.width(), rowH);
    x += f.Width;
  }
  return rowH;
}

TRowRect RowRect(const QRectF& bounds, int rowH) {
  TRowRect result;
  result.Left = Trunc(bounds.left());
  result.Top = Trunc(bounds.top());
  result.Right = Trunc(bounds.right());
  result.Bottom = result.Top + rowH;
  return result;
}

}  // namespace

TRowRect MeasureFieldRow(TFieldRow& row, const QRectF& bounds, int lineLimit) {
  std::vector<std::unique_ptr<TCellLines>> laidOut;
  return RowRect(bounds, LayOutRow(row, bounds, lineLimit, laidOut));
}

TRowRect DrawFieldRow(TFieldRow& row, QPainter& canvas, const QRectF& bounds, QRgb borderColor,
                      int lineLimit) {
  const double L = bounds.left();
  const double T = bounds.top();
  std::vector<std::unique_ptr<TCellLines>> laidOut;
  const int rowH = LayOutRow(row, bounds, lineLimit, laidOut);

  // Drawing.
  double x = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    TDrawableField& f = row[i];
    if (qAlpha(borderColor) != 0) {
      canvas.setPen(QPen(QColor::fromRgba(borderColor), 1));
      canvas.setBrush(Qt::NoBrush);
      canvas.drawRect(QRectF(x + L, T, f.Width, rowH));
    }
    f.ShownLines.clear();
    f.ShownPixelSize = f.TextSettings.Font.pixelSize();
    if (laidOut[i] && f.TextRect.width() > 0) {
      const TBounds& m = MarginsOf(f);
      const TCellLines& lines = *laidOut[i];
      const int shown = lines.LinesWithin(rowH - m.Top - m.Bottom);
      canvas.setPen(QColor::fromRgba(f.TextSettings.FontColor));
      lines.Draw(canvas, f.TextRect, f.TextSettings.VertAlign, shown);
      f.ShownLines = lines.Texts(shown);
      f.ShownPixelSize = lines.Font().pixelSize();
    }
    x += f.Width;
  }
  return RowRect(bounds, rowH);
}

void DrawSeparator(QPainter& canvas, int width, int y) {
  QPen pen(QColor(0, 0, 0), 2);
  pen.setCapStyle(Qt::FlatCap);
  pen.setDashPattern({3.0, 1.0});  // in stroke widths: 6 pixels on, 2 off
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing, false);
  canvas.setPen(pen);
  canvas.drawLine(QPointF(0, y), QPointF(width, y));
  canvas.restore();
}

// ---------------------------------------------------------------------------

namespace {

// The tallest a document of this width may be.
int MaxDocumentHeight(int width) {
  return static_cast<int>(std::min<std::int64_t>(kMaxDocumentPixels / std::max(1, width),
                                                 std::numeric_limits<int>::max()));
}

}  // namespace

std::string DocumentTooLargeMessage(int width) {
  return FormatPattern(tr("Документ слишком велик для показа: при ширине %d точек его высота "
                          "превысила бы %d точек."),
                       {std::to_string(width), std::to_string(MaxDocumentHeight(width))});
}

TWorkBitmap::TWorkBitmap(int width, int height) : FWidth(std::max(1, width)) {
  const int start = std::min(std::max(1, height), MaxDocumentHeight(FWidth));
  if (start >= 1) FImage = QImage(FWidth, start, QImage::Format_RGB32);
  if (FImage.isNull()) {
    // Too wide even for one row, or no memory: a one-pixel stand-in keeps the
    // painter valid while nothing more is drawn.
    FTooLarge = true;
    FImage = QImage(1, 1, QImage::Format_RGB32);
  }
  FImage.fill(0xFFFFFFFFu);
  Begin();
}

TWorkBitmap::~TWorkBitmap() {
  if (FPainter) FPainter->end();
}

void TWorkBitmap::Begin() {
  FPainter = std::make_unique<QPainter>(&FImage);
  FPainter->setRenderHint(QPainter::TextAntialiasing, true);
}

bool TWorkBitmap::EnsureHeight(int y) {
  if (FTooLarge) return false;
  if (y <= FImage.height()) return true;
  const int limit = MaxDocumentHeight(FWidth);
  if (y > limit) {
    FTooLarge = true;
    return false;
  }
  const int newHeight =
      std::min(limit, std::max(y, FImage.height() > limit / 2 ? limit : FImage.height() * 2));
  QImage grown(FImage.width(), newHeight, FImage.format());
  if (grown.isNull()) {
    FTooLarge = true;  // no memory for it: refused like an oversized document
    return false;
  }
  grown.fill(0xFFFFFFFFu);
  FPainter->end();
  const qsizetype bytes = FImage.bytesPerLine();
  for (int line = 0; line < FImage.height(); ++line) {
    std::memcpy(grown.scanLine(line), FImage.constScanLine(line), bytes);
  }
  FImage = std::move(grown);
  Begin();
  return true;
}

bool TWorkBitmap::CropInto(QImage& target, int height) {
  target = QImage();
  if (FTooLarge || !EnsureHeight(std::max(1, height))) return false;
  height = std::max(0, height);
  FPainter->end();
  if (height == FImage.height()) {
    target = std::move(FImage);  // exactly the document: handed over, not copied
    FImage = QImage(1, 1, QImage::Format_RGB32);
  } else {
    target = FImage.copy(0, 0, FImage.width(), height);
  }
  Begin();
  return !target.isNull() || height == 0;
}

std::string RowText(const TFieldRow& row) {
  std::string text;
  for (const TDrawableField& cell : row) {
    for (const std::string& line : cell.ShownLines) {
      if (line.empty()) continue;
      if (!text.empty()) text += ' ';
      text += line;
    }
  }
  return text;
}

TDocumentCanvas::TDocumentCanvas(int width) : FWidth(std::max(1, width)) {}

TDocumentCanvas::TDocumentCanvas(int width, int workHeight, TRenderTrace* trace)
    : FWidth(std::max(1, width)),
      FWork(std::make_unique<TWorkBitmap>(FWidth, workHeight)),
      FTrace(trace) {}

bool TDocumentCanvas::Room(int y) {
  if (FTooLarge || (FWork && FWork->TooLarge())) return false;
  if (y > MaxDocumentHeight(FWidth)) FTooLarge = true;
  return !FTooLarge;
}

int TDocumentCanvas::DrawRow(TFieldRow& row, int lineLimit) {
  if (TooLarge()) return 0;
  const QRectF bounds(QPointF(FLeftOffset, FCursor), QPointF(FWidth - FLeftOffset, FCursor));
  if (!FWork) {
    const int height = MeasureFieldRow(row, bounds, lineLimit).Height();
    return Room(FCursor + height) ? height : 0;
  }
  // Drawing follows a measuring pass that found the whole document in bounds,
  // on a bitmap of exactly its height.
  const TRowRect r = DrawFieldRow(row, FWork->Canvas(), bounds, 0x00000000u, lineLimit);
  if (std::string text = RowText(row); !text.empty())
    FLines.push_back({std::move(text), FCursor, r.Height()});
  if (FTrace != nullptr) {
    TTracedBlock b;
    b.Top = FCursor;
    b.Height = r.Height();
    b.LineLimit = lineLimit;
    for (const TDrawableField& f : row) {
      b.Texts.push_back(f.text);
      b.Widths.push_back(f.Width);
      b.HorzAligns.push_back(f.TextSettings.HorzAlign);
      b.VertAligns.push_back(f.TextSettings.VertAlign);
      b.FontSizes.push_back(f.TextSettings.Font.pixelSize());
      b.WordWraps.push_back(f.TextSettings.WordWrap);
      b.ShownLines.push_back(f.ShownLines);
      b.ShownPixelSizes.push_back(f.ShownPixelSize);
    }
    FTrace->push_back(std::move(b));
  }
  return r.Height();
}

void TDocumentCanvas::Separator() {
  if (!FWork || TooLarge()) return;
  DrawSeparator(FWork->Canvas(), FWidth, FCursor);
  if (FTrace != nullptr) {
    TTracedBlock b;
    b.Kind = TTracedBlock::TKind::Separator;
    b.Top = FCursor;
    FTrace->push_back(std::move(b));
  }
}

int TDocumentCanvas::QrCode(const std::string& content) {
  if (TooLarge()) return 0;
  if (!FWork) {
    const int side = PlaceQr(EncodeVerificationQr(content).Size, FWidth).Side;
    return Room(FCursor + side) ? side : 0;
  }
  const int h = DrawVerificationQr(FWork->Canvas(), FWidth, FCursor, content);
  if (h > 0) FLines.push_back({tr("QR-код") + ": " + content, FCursor, h});
  if (FTrace != nullptr) {
    TTracedBlock b;
    b.Kind = TTracedBlock::TKind::QrCode;
    b.Top = FCursor;
    b.Height = h;
    b.Texts.push_back(content);
    FTrace->push_back(std::move(b));
  }
  return h;
}

TRenderResult TDocumentCanvas::Finish(QImage& target) {
  if (FWork && !FTooLarge && FWork->CropInto(target, FCursor))
    return TRenderResult{true, {}, std::move(FLines)};
  target = QImage();
  return TRenderResult{false, DocumentTooLargeMessage(FWidth), {}};
}

TRenderResult RenderDocument(QImage& target, int width, TRenderTrace* trace,
                             const std::function<void(TDocumentCanvas&)>& layout) {
  TDocumentCanvas measuring(width);
  layout(measuring);
  if (measuring.TooLarge() || measuring.Cursor() > MaxDocumentHeight(measuring.Width())) {
    target = QImage();
    return TRenderResult{false, DocumentTooLargeMessage(measuring.Width()), {}};
  }
  TDocumentCanvas drawing(width, measuring.Cursor(), trace);
  layout(drawing);
  return drawing.Finish(target);
}

// ---------------------------------------------------------------------------

std::string LocaleDecimalSeparator() {
  const QString sep = QLocale().decimalPoint();
  return sep.isEmpty() ? std::string(".") : sep.toStdString();
}

std::string LocaleTimeSeparator() {
  const QString fmt = QLocale().timeFormat(QLocale::ShortFormat);
  bool afterHour = false;
  for (const QChar c : fmt) {
    if (c == u'h' || c == u'H') {
      afterHour = true;
    } else if (afterHour) {
      if (c.isLetter()) break;
      return QString(c).toStdString();
    }
  }
  return ":";
}

std::string FormatFixed(double value, int decimals) {
  std::string text = FixedWithPoint(value, decimals);
  // No "-0.00" for amounts that round to zero.
  if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return LocalizeDecimal(text);
}

std::string FormatUpToTwo(double value) {
  std::string text = FixedWithPoint(value, 2);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return LocalizeDecimal(text);
}

std::string ZeroPad(std::uint64_t value, int digits) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

TCalendarMoment DocumentMoment(const proto::common::TDateTime& d) {
  return {d.date.year, d.date.month, d.date.day, d.time.hour, d.time.minute, d.time.second};
}

const proto::service::TRegInfo& RegInfoOrEmpty(const std::optional<proto::service::TRegInfo>& r) {
  static const proto::service::TRegInfo kNone;
  return r ? *r : kNone;
}

namespace {

struct TValidMoment {
  QDate date;
  QTime time;
  bool valid = false;
};

// Cut each part to 16 bits as the day-based date-time does; a zero year, month
// or day is the zero date-time.
TValidMoment Resolve(const TCalendarMoment& m) {
  const unsigned y = m.Year & 0xFFFFu, mo = m.Month & 0xFFFFu, d = m.Day & 0xFFFFu;
  TValidMoment r;
  if (y == 0 || mo == 0 || d == 0) {
    r.date = QDate(1899, 12, 30);
    r.time = QTime(0, 0, 0);
    r.valid = true;
    return r;
  }
  r.date = QDate(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d));
  r.time = QTime(static_cast<int>(m.Hour & 0xFFFFu), static_cast<int>(m.Minute & 0xFFFFu),
                 static_cast<int>(m.Second & 0xFFFFu));
  r.valid = r.date.isValid() && r.time.isValid();
  return r;
}

std::string Two(unsigned v) {
  return ZeroPad(v, 2);
}

}  // namespace

std::string FormatDocDate(const TCalendarMoment& m) {
  const TValidMoment r = Resolve(m);
  if (!r.valid) {
    // Not a calendar date: show the numbers the document holds rather than fail.
    return Two(m.Day & 0xFFFFu) + "." + Two(m.Month & 0xFFFFu) + "." + ZeroPad(m.Year & 0xFFFFu, 4);
  }
  return Two(r.date.day()) + "." + Two(r.date.month()) + "." + ZeroPad(r.date.year(), 4);
}

std::string FormatDocTime(const TCalendarMoment& m) {
  const TValidMoment r = Resolve(m);
  const std::string sep = LocaleTimeSeparator();
  if (!r.valid) {
    return Two(m.Hour & 0xFFFFu) + sep + Two(m.Minute & 0xFFFFu) + sep + Two(m.Second & 0xFFFFu);
  }
  return Two(r.time.hour()) + sep + Two(r.time.minute()) + sep + Two(r.time.second());
}

std::string FormatDocDateTime(const TCalendarMoment& m) {
  return FormatDocDate(m) + " " + FormatDocTime(m);
}

std::string FormatPattern(std::string_view pattern, const std::vector<std::string>& args) {
  // On a document a missing value prints as nothing rather than as a placeholder.
  return FillPlaceholders(pattern, args, TMissingValue::Drop);
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

void RunOnGuiThread(const std::function<void()>& fn) {
  RunOnUiThreadAndWait(fn);
}

}  // namespace fiscora
