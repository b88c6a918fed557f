#include "render/graphics_utils.h"

#include <QCoreApplication>
#include <QDate>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPen>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/ui_thread.h"
#include "lang/translate.h"
#include "render/verification_qr.h"

namespace fiscora {

namespace {

// Installed by the Debian packages fonts-roboto and fonts-dejavu-core.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

QString LoadFontFamily() {
  QString family;
  for (const char* file : kFontFiles) {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (family.isEmpty() && !families.isEmpty()) family = families.front();
  }
  return family;
}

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

Qt::Alignment VertFlag(TTextAlign a) {
  switch (a) {
    case TTextAlign::Center:
      return Qt::AlignVCenter;
    case TTextAlign::Trailing:
      return Qt::AlignBottom;
    case TTextAlign::Leading:
      break;
  }
  return Qt::AlignTop;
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
  static QString family;
  static bool loaded = false;
  if (!loaded && QCoreApplication::instance() != nullptr) {
    family = LoadFontFamily();
    loaded = true;
  }
  return family;
}

QFont DocumentFont(int pixelSize) {
  QFont font;
  const QString family = DocumentFontFamily();
  if (!family.isEmpty()) font.setFamilies({family, QStringLiteral("DejaVu Sans")});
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

TRowRect DrawFieldRow(TFieldRow& row, QPainter& canvas, const QRectF& bounds, QRgb borderColor,
                      int lineLimit) {
  const double L = bounds.left();
  const double T = bounds.top();
  const double R = bounds.right();
  const int maxH = RowHeightCap(row, std::max(1, lineLimit));

  // Measuring: each cell's text rectangle is as tall as the row was after that
  // cell was measured, so earlier cells keep their shorter rectangles.
  int rowH = 0;
  double x = 0;
  for (TDrawableField& f : row) {
    const TBounds& m = MarginsOf(f);
    const QRectF rect(QPointF(Trunc(x + L + m.Left), Trunc(T + m.Top)),
                      QPointF(Trunc(x + L + f.Width - m.Right - m.Left), Trunc(T + maxH)));
    double hm = 0;
    if (!f.text.empty()) {
      const QRectF area(rect.left(), rect.top(), std::max(0.0, rect.width()), 1e6);
      int flags = HorzFlag(f.TextSettings.HorzAlign) | Qt::AlignTop;
      if (f.TextSettings.WordWrap) flags |= Qt::TextWordWrap;
      QFontMetricsF fm(f.TextSettings.Font);
      hm = fm.boundingRect(area, flags, QString::fromStdString(f.text)).height();
    }
    rowH = std::min(maxH, std::max(rowH, RoundHalfEven(hm + m.Bottom + m.Top)));
    f.TextRect = QRectF(rect.left(), rect.top(), rect.width(), rowH);
    x += f.Width;
  }

  // Drawing.
  x = 0;
  for (TDrawableField& f : row) {
    if (qAlpha(borderColor) != 0) {
      canvas.setPen(QPen(QColor::fromRgba(borderColor), 1));
      canvas.setBrush(Qt::NoBrush);
      canvas.drawRect(QRectF(x + L, T, f.Width, rowH));
    }
    if (!f.text.empty() && f.TextRect.width() > 0) {
      int flags = HorzFlag(f.TextSettings.HorzAlign) | VertFlag(f.TextSettings.VertAlign);
      if (f.TextSettings.WordWrap) flags |= Qt::TextWordWrap;
      canvas.setFont(f.TextSettings.Font);
      canvas.setPen(QColor::fromRgba(f.TextSettings.FontColor));
      canvas.drawText(f.TextRect, flags, QString::fromStdString(f.text));
    }
    x += f.Width;
  }

  TRowRect result;
  result.Left = Trunc(L);
  result.Top = Trunc(T);
  result.Right = Trunc(R);
  result.Bottom = result.Top + rowH;
  return result;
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

TWorkBitmap::TWorkBitmap(int width, int height)
    : FImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32) {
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

void TWorkBitmap::EnsureHeight(int y) {
  if (y <= FImage.height()) return;
  const int newHeight = std::max(y, FImage.height() * 2);
  QImage grown(FImage.width(), newHeight, FImage.format());
  if (grown.isNull()) return;  // out of memory: rows below simply are not kept
  grown.fill(0xFFFFFFFFu);
  FPainter->end();
  const qsizetype bytes = FImage.bytesPerLine();
  for (int line = 0; line < FImage.height(); ++line) {
    std::memcpy(grown.scanLine(line), FImage.constScanLine(line), bytes);
  }
  FImage = std::move(grown);
  Begin();
}

void TWorkBitmap::CropInto(QImage& target, int height) {
  height = std::max(0, height);
  QImage result(FImage.width(), height, QImage::Format_RGB32);
  if (result.isNull() && height > FImage.height()) {
    // No memory for the full height: keep what the work bitmap holds.
    height = FImage.height();
    result = QImage(FImage.width(), height, QImage::Format_RGB32);
  }
  if (result.isNull()) {
    target = QImage();
    return;
  }
  result.fill(0xFFFFFFFFu);
  FPainter->end();
  const int lines = std::min(height, FImage.height());
  for (int line = 0; line < lines; ++line) {
    std::memcpy(result.scanLine(line), FImage.constScanLine(line), FImage.bytesPerLine());
  }
  Begin();
  target = std::move(result);
}

// ---------------------------------------------------------------------------

TDocumentCanvas::TDocumentCanvas(int width, int workHeight, TRenderTrace* trace)
    : FWork(width, workHeight), FTrace(trace) {}

int TDocumentCanvas::DrawRow(TFieldRow& row, int lineLimit) {
  FWork.EnsureHeight(FCursor + RowHeightCap(row, lineLimit) + 1);
  const QRectF bounds(QPointF(FLeftOffset, FCursor),
                      QPointF(FWork.Width() - FLeftOffset, FWork.Height()));
  const TRowRect r = DrawFieldRow(row, FWork.Canvas(), bounds, 0x00000000u, lineLimit);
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
    }
    FTrace->push_back(std::move(b));
  }
  return r.Height();
}

void TDocumentCanvas::Separator() {
  FWork.EnsureHeight(FCursor + 2);
  DrawSeparator(FWork.Canvas(), FWork.Width(), FCursor);
  if (FTrace != nullptr) {
    TTracedBlock b;
    b.Kind = TTracedBlock::TKind::Separator;
    b.Top = FCursor;
    FTrace->push_back(std::move(b));
  }
}

int TDocumentCanvas::QrCode(const std::string& content) {
  // The code with its quiet zone is at most 80 % of the width tall.
  FWork.EnsureHeight(FCursor + FWork.Width() + 1);
  const int h = DrawVerificationQr(FWork.Canvas(), FWork.Width(), FCursor, content);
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
