#pragma once

// Fiscal document building blocks shared by every document family: dates,
// money, advertisement texts, attribute pairs and the operator.
//
// Every document class derives from TAbstractProtoBufClass, which maps nothing.
// Construction builds the complete tree of nested objects, so reading JSON fills
// them in place. Numbered members that are not listed in FISCORA_JSON_MEMBERS
// (tax types, taxation types, commands) never travel as JSON.

#include <cstdint>
#include <string>
#include <vector>

#include "model/json_types.h"

namespace proto {

// Root of all fiscal document classes; carries no mapped members.
struct TAbstractProtoBufClass {};

namespace common {

enum class TDomainTypeEnum : uint8_t {
  DOMAIN_TRADING,
  DOMAIN_SERVICES,
  DOMAIN_GASOIL,
  DOMAIN_HOTELS,
  DOMAIN_TAXI,
  DOMAIN_PARKING
};

enum class TOperationTypeEnum : uint8_t {
  OPERATION_BUY,
  OPERATION_BUY_RETURN,
  OPERATION_SELL,
  OPERATION_SELL_RETURN
};

enum class TPaymentTypeEnum : uint8_t {
  PAYMENT_CASH,
  PAYMENT_CARD,
  PAYMENT_CREDIT,
  PAYMENT_TARE,
  PAYMENT_MOBILE
};

enum class TTicketAdTypeEnum : uint8_t {
  TICKET_AD_OFD,
  TICKET_AD_ORG,
  TICKET_AD_POS,
  TICKET_AD_KKM,
  TICKET_AD_INFO
};

struct TDate : TAbstractProtoBufClass {
  uint32_t year = 0;
  uint32_t month = 0;  // 1 to 12; 0 when unset
  uint32_t day = 0;    // 0 when unset
  FISCORA_JSON_MEMBERS(TDate, FJ_PROP(year), FJ_PROP(month), FJ_PROP(day))
};

struct TTime : TAbstractProtoBufClass {
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
  FISCORA_JSON_MEMBERS(TTime, FJ_PROP(hour), FJ_PROP(minute), FJ_PROP(second))
};

struct TDateTime : TAbstractProtoBufClass {
  TDate date;
  TTime time;
  FISCORA_JSON_MEMBERS(TDateTime, FJ_PROP(date), FJ_PROP(time))
};

// An amount: whole tenge and hundredths of a tenge.
struct TMoney : TAbstractProtoBufClass {
  uint64_t bills = 0;
  uint32_t coins = 0;
  FISCORA_JSON_MEMBERS(TMoney, FJ_PROP(bills), FJ_PROP(coins))
};

struct TTicketAdInfo : TAbstractProtoBufClass {
  TTicketAdTypeEnum type = TTicketAdTypeEnum::TICKET_AD_OFD;
  uint64_t version = 0;
  FISCORA_JSON_MEMBERS(TTicketAdInfo, FJ_PROP(type), FJ_PROP(version))
};

// An advertisement text printed on documents.
struct TTicketAd : TAbstractProtoBufClass {
  TTicketAdInfo info;
  std::string text;
  FISCORA_JSON_MEMBERS(TTicketAd, FJ_PROP(info), FJ_PROP(text))
};

// An extra attribute; the value travels under "Value" with a capital V.
struct TKeyValuePair : TAbstractProtoBufClass {
  std::string key;
  std::string Value;
  FISCORA_JSON_MEMBERS(TKeyValuePair, FJ_PROP(key), FJ_PROP(Value))
};

struct TOperator : TAbstractProtoBufClass {
  uint32_t code = 0;
  std::string name;
  FISCORA_JSON_MEMBERS(TOperator, FJ_PROP(code), FJ_PROP(name))
};

// The amount in tenge: bills + coins / 100, sign inverted when `negate` is set.
// A zero amount stays +0 either way, so it never prints as "-0.00".
double MoneyValue(const TMoney& money, bool negate = false);

// The moment a document names, with 0 milliseconds. Each number is cut to its
// low 16 bits first; a year, month or day of 0 gives the zero date-time.
// Throws fiscora::json::ConversionError when the numbers name no real moment.
fiscora::DateTime DateTimeValue(const TDateTime& value);

}  // namespace common

using common::DateTimeValue;
using common::MoneyValue;

}  // namespace proto
