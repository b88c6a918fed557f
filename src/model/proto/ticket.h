/*
 * Describes one ticket as sent for registration and the operator's answer to it. TTicketRequest
 * holds the operation, time, operator, trade domain, totals, customer options and numbering, then
 * lists of items, payments, taxes and ad info. Each TItem holds all six kinds of line by value,
 * and its type selects the one in use. Money is common::TMoney throughout, while quantities and
 * tax percents are integers in thousandths. TTicketResponse returns the ticket number and QR code
 * bytes.
 */
#pragma once

// A ticket (receipt) as it is registered with the fiscal data operator.

#include <cstdint>
#include <string>
#include <vector>

#include "model/proto/common.h"

namespace proto::ticket {

// item_type_unset is the first enumerator and TItem's default. Each of the other six names one of
// TItem's payload members: commodity, storno commodity, markup, storno markup, discount and storno
// discount.
enum class TItemTypeEnum : uint8_t {
  item_type_unset,
  ITEM_TYPE_COMMODITY,
  ITEM_TYPE_STORNO_COMMODITY,
  ITEM_TYPE_MARKUP,
  ITEM_TYPE_STORNO_MARKUP,
  ITEM_TYPE_DISCOUNT,
  ITEM_TYPE_STORNO_DISCOUNT
};

// Only percent, sum and is_in_total_sum are listed in the mapping, so the two codes below stay at
// their defaults after reading JSON.
struct TTax : TAbstractProtoBufClass {
  // Numbered codes kept by the document but never sent or read as JSON.
  uint32_t tax_type = 0;
  uint32_t taxation_type = 0;

  uint32_t percent = 0;  // thousandths of a percent: 12000 is 12 %
  common::TMoney sum;
  bool is_in_total_sum = false;
  FISCORA_JSON_MEMBERS(TTax, FJ_PROP(percent), FJ_PROP(sum), FJ_PROP(is_in_total_sum))
};

// A markup or a discount.
struct TModifier : TAbstractProtoBufClass {
  // A free-text label; the sum carries the amount and taxesList carries the taxes on it.
  std::string name;
  common::TMoney sum;
  std::vector<TTax> taxesList;
  std::vector<common::TKeyValuePair> auxiliaryList;
  FISCORA_JSON_MEMBERS(TModifier, FJ_PROP(name), FJ_PROP(sum), FJ_FIELD(taxesList),
                       FJ_FIELD(auxiliaryList))
};

// A line item with its own taxes and auxiliary pairs; the fixed-point quantity avoids floating
// point, so 2.25 units is stored as 2250.
struct TCommodity : TAbstractProtoBufClass {
  uint64_t code = 0;
  std::string name;
  std::string section_code;
  uint32_t quantity = 0;  // thousandths of a unit: 1500 is 1.5
  common::TMoney price;
  common::TMoney sum;
  std::string excise_stamp;
  std::string physical_label;
  std::string product_id;
  std::string barcode;
  std::string measure_unit_code;
  std::vector<TTax> taxesList;
  std::vector<common::TKeyValuePair> auxiliaryList;
  FISCORA_JSON_MEMBERS(TCommodity, FJ_PROP(code), FJ_PROP(name), FJ_PROP(section_code),
                       FJ_PROP(quantity), FJ_PROP(price), FJ_PROP(sum), FJ_PROP(excise_stamp),
                       FJ_PROP(physical_label), FJ_PROP(product_id), FJ_PROP(barcode),
                       FJ_PROP(measure_unit_code), FJ_FIELD(taxesList), FJ_FIELD(auxiliaryList))
};

// A cancelled commodity line: a commodity without its code.
struct TStornoCommodity : TAbstractProtoBufClass {
  std::string name;
  std::string section_code;
  // Declared with the same 32-bit type as TCommodity::quantity.
  uint32_t quantity = 0;
  common::TMoney price;
  common::TMoney sum;
  std::string excise_stamp;
  std::string physical_label;
  std::string product_id;
  std::string barcode;
  std::string measure_unit_code;
  std::vector<TTax> taxesList;
  std::vector<common::TKeyValuePair> auxiliaryList;
  FISCORA_JSON_MEMBERS(TStornoCommodity, FJ_PROP(name), FJ_PROP(section_code), FJ_PROP(quantity),
                       FJ_PROP(price), FJ_PROP(sum), FJ_PROP(excise_stamp), FJ_PROP(physical_label),
                       FJ_PROP(product_id), FJ_PROP(barcode), FJ_PROP(measure_unit_code),
                       FJ_FIELD(taxesList), FJ_FIELD(auxiliaryList))
};

// One ticket line; `type` tells which of the other members it uses.
struct TItem : TAbstractProtoBufClass {
  // Starts unset, so an item whose type is never assigned names none of the payloads.
  TItemTypeEnum type = TItemTypeEnum::item_type_unset;
  // All six payloads are always constructed and serialised, even those the type does not select.
  TCommodity commodity;
  TStornoCommodity storno_commodity;
  TModifier markup;
  TModifier storno_markup;
  TModifier discount;
  TModifier storno_discount;
  FISCORA_JSON_MEMBERS(TItem, FJ_PROP(type), FJ_PROP(commodity), FJ_PROP(storno_commodity),
                       FJ_PROP(markup), FJ_PROP(storno_markup), FJ_PROP(discount),
                       FJ_PROP(storno_discount))
};

struct TServices : TAbstractProtoBufClass {
  std::string account_number;
  FISCORA_JSON_MEMBERS(TServices, FJ_PROP(account_number))
};

struct TGasOil : TAbstractProtoBufClass {
  std::string correction_number;
  common::TMoney correction_sum;
  std::string card_number;
  FISCORA_JSON_MEMBERS(TGasOil, FJ_PROP(correction_number), FJ_PROP(correction_sum),
                       FJ_PROP(card_number))
};

struct TTaxi : TAbstractProtoBufClass {
  std::string car_number;
  bool is_order = false;
  common::TMoney current_fee;
  FISCORA_JSON_MEMBERS(TTaxi, FJ_PROP(car_number), FJ_PROP(is_order), FJ_PROP(current_fee))
};

struct TParking : TAbstractProtoBufClass {
  common::TDateTime begin_time;
  common::TDateTime end_time;
  FISCORA_JSON_MEMBERS(TParking, FJ_PROP(begin_time), FJ_PROP(end_time))
};

struct TDomain : TAbstractProtoBufClass {
  // Defaults to DOMAIN_TRADING; the services, gasoil, taxi and parking parts below are held by
  // value and mapped whatever the type is.
  common::TDomainTypeEnum type = common::TDomainTypeEnum::DOMAIN_TRADING;
  TServices services;
  TGasOil gasoil;
  TTaxi taxi;
  TParking parking;
  FISCORA_JSON_MEMBERS(TDomain, FJ_PROP(type), FJ_PROP(services), FJ_PROP(gasoil), FJ_PROP(taxi),
                       FJ_PROP(parking))
};

struct TExtensionOptions : TAbstractProtoBufClass {
  std::string customer_email;
  std::string customer_phone;
  std::string customer_iin_or_bin;
  std::vector<common::TKeyValuePair> auxiliaryList;
  FISCORA_JSON_MEMBERS(TExtensionOptions, FJ_PROP(customer_email), FJ_PROP(customer_phone),
                       FJ_PROP(customer_iin_or_bin), FJ_FIELD(auxiliaryList))
};

struct TPayment : TAbstractProtoBufClass {
  // A payment that is never given a type counts as cash.
  common::TPaymentTypeEnum type = common::TPaymentTypeEnum::PAYMENT_CASH;
  common::TMoney sum;
  FISCORA_JSON_MEMBERS(TPayment, FJ_PROP(type), FJ_PROP(sum))
};

struct TAmounts : TAbstractProtoBufClass {
  common::TMoney total;
  common::TMoney taken;
  common::TMoney change;
  // Ticket-wide markup and discount reuse TModifier, with its own name, sum and taxes.
  TModifier markup;
  TModifier discount;
  FISCORA_JSON_MEMBERS(TAmounts, FJ_PROP(total), FJ_PROP(taken), FJ_PROP(change), FJ_PROP(markup),
                       FJ_PROP(discount))
};

struct TTicketRequest : TAbstractProtoBufClass {
  // Defaults to OPERATION_BUY, so a request built without setting operation is a buy.
  common::TOperationTypeEnum operation = common::TOperationTypeEnum::OPERATION_BUY;
  common::TDateTime date_time;
  // The trailing underscore is needed because operator is a C++ keyword; FJ_PROP_AS below still
  // maps it to the JSON key "operator".
  common::TOperator operator_;
  TDomain domain;
  TAmounts amounts;
  TExtensionOptions extension_options;
  uint32_t offline_ticket_number = 0;       // 0 for a ticket registered online
  std::string printed_document_number_old;  // the fiscal sign printed on the receipt
  std::string printed_ticket;               // receipt-check address, the QR code content
  uint32_t fr_shift_number = 0;
  uint32_t shift_document_number = 0;
  // The numeric counterpart of the string printed_document_number_old; both are mapped, so a
  // reader may find either filled.
  uint64_t printed_document_number = 0;
  std::vector<TItem> itemsList;
  std::vector<TPayment> paymentsList;
  // Ticket-level taxes, separate from the taxesList carried by each commodity and modifier.
  std::vector<TTax> taxesList;
  std::vector<common::TTicketAdInfo> ad_infosList;
  FISCORA_JSON_MEMBERS(TTicketRequest, FJ_PROP(operation), FJ_PROP(date_time),
                       FJ_PROP_AS("operator", operator_), FJ_PROP(domain), FJ_PROP(amounts),
                       FJ_PROP(extension_options), FJ_PROP(offline_ticket_number),
                       FJ_PROP(printed_document_number_old), FJ_PROP(printed_ticket),
                       FJ_PROP(fr_shift_number), FJ_PROP(shift_document_number),
                       FJ_PROP(printed_document_number), FJ_FIELD(itemsList),
                       FJ_FIELD(paymentsList), FJ_FIELD(taxesList), FJ_FIELD(ad_infosList))
};

// The operator's answer to a registered ticket.
struct TTicketResponse : TAbstractProtoBufClass {
  // The number the operator assigned, kept as text rather than as an integer.
  std::string ticket_number;
  // Raw bytes of the QR code returned by the operator, unlike the printed_ticket string in the
  // request.
  std::vector<uint8_t> qr_code;
  FISCORA_JSON_MEMBERS(TTicketResponse, FJ_PROP(ticket_number), FJ_PROP(qr_code))
};

}  // namespace proto::ticket
