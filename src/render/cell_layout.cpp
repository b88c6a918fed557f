#include "render/cell_layout.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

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
      const int shown = lines.LinesWithin(static_cast<double>(rowH) - m.Top - m.Bottom);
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

}  // namespace fiscora
