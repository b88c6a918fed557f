#include "render/document_formats.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cmath>

namespace fiscora {

namespace {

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

}  // namespace fiscora
