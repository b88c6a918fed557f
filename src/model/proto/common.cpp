/*
 * Turns document building blocks into plain values: a TMoney into a signed tenge amount, and a
 * TDateTime into a fiscora::DateTime built by EncodeDateTime.
 */
#include "model/proto/common.h"

#include "model/date_time.h"

namespace proto::common {

double MoneyValue(const TMoney& money, bool negate) {
  // coins is not capped at 99: 5 bills and 150 coins give 6.5.
  double value = static_cast<double>(money.bills) + money.coins / 100.0;
  if (negate && value != 0) value = -value;
  return value;
}

fiscora::DateTime DateTimeValue(const TDateTime& value) {
  // Documents carry 16-bit calendar numbers; higher bits are not part of the value.
  const int year = static_cast<uint16_t>(value.date.year);
  const int month = static_cast<uint16_t>(value.date.month);
  const int day = static_cast<uint16_t>(value.date.day);
  if (year == 0 || month == 0 || day == 0) return fiscora::DateTime{};
  return fiscora::EncodeDateTime(year, month, day, static_cast<uint16_t>(value.time.hour),
                                 static_cast<uint16_t>(value.time.minute),
                                 static_cast<uint16_t>(value.time.second), 0);
}

}  // namespace proto::common
