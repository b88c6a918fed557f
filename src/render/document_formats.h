#pragma once

// Numbers, dates and texts as documents print them: the captions' language-pack
// forms, amounts with the locale's decimal separator, dates and times, and the
// filling of line patterns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/translate.h"
#include "model/proto/common.h"
#include "model/proto/service.h"

namespace fiscora {

// The language-pack form of a caption on a document.
inline std::string tr(std::string_view text) {
  return TranslateText(text);
}

// Number and date formats. The decimal separator and the time separator follow
// the process locale (QLocale()).
std::string LocaleDecimalSeparator();
std::string LocaleTimeSeparator();
// Fixed decimals: "0.00" is FormatFixed(v, 2), "0.000" is FormatFixed(v, 3).
std::string FormatFixed(double value, int decimals);
// Up to two decimals, trailing zeros dropped ("0.##").
std::string FormatUpToTwo(double value);
// Decimal integer padded on the left with "0" to at least the given digits.
std::string ZeroPad(std::uint64_t value, int digits);

// A document moment; a zero year, month or day is the zero date-time, which
// prints as 30.12.1899 00:00:00.
struct TCalendarMoment {
  unsigned Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
TCalendarMoment DocumentMoment(const proto::common::TDateTime& d);

// Registration data to print: absent parts read as empty texts.
const proto::service::TRegInfo& RegInfoOrEmpty(const std::optional<proto::service::TRegInfo>& r);
// "dd.mm.yyyy"
std::string FormatDocDate(const TCalendarMoment& m);
// "hh:nn:ss" with the locale's time separator
std::string FormatDocTime(const TCalendarMoment& m);
// "dd.mm.yyyy hh:nn:ss"
std::string FormatDocDateTime(const TCalendarMoment& m);

// printf-style "%d" / "%s" filling for the translated line patterns.
std::string FormatPattern(std::string_view pattern, const std::vector<std::string>& args);

// Every replacement of from in text by to.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace fiscora
