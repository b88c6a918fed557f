/*
 * Declares the catalogue exchange: TNomenclatureRequest sends the version the register holds, and
 * TNomenclatureResponse returns a version, its creation time, a flat list of elements and a result
 * code. Each element carries a TItem that is always present, and each item carries its prices as
 * TMoney and a list of taxes.
 */
#pragma once

// The goods catalogue the fiscal data operator keeps for a register.

#include <cstdint>
#include <string>

#include "model/proto/common.h"

namespace proto::nomenclature {

enum class TElementTypeEnum : uint8_t { GROUP, ITEM };

enum class TNomenclatureResultTypeEnum : uint8_t {
  RESULT_TYPE_OK,
  RESULT_TYPE_VERSION_IS_ACTUAL,
  RESULT_TYPE_NO_VERSION
};

struct TNomenclatureRequest : TAbstractProtoBufClass {
  uint32_t current_version = 0;
  FISCORA_JSON_MEMBERS(TNomenclatureRequest, FJ_PROP(current_version))
};

struct TTax : TAbstractProtoBufClass {
  // Numbered codes, never travel as JSON.
  uint32_t tax_type = 0;
  uint32_t taxation_type = 0;

  uint32_t tax_percent = 0;
  // Writing drops tax_type and taxation_type, and reading leaves them untouched.
  FISCORA_JSON_MEMBERS(TTax, FJ_PROP(tax_percent))
};

struct TItem : TAbstractProtoBufClass {
  std::string article;
  std::string barcode;
  std::string description;
  common::TMoney purchase_price;
  common::TMoney sell_price;
  uint32_t discount_percent = 0;
  common::TMoney discount_sum;
  uint32_t markup_percent = 0;
  common::TMoney markup_sum;
  // An ObjectList: reading appends to the entries already present, so a reused TItem gains taxes
  // rather than losing its old ones.
  fiscora::json::ObjectList<TTax> taxesList;
  uint32_t measure_count = 0;
  std::string measure_title;
  bool measure_fractional = false;
  std::string measure_unit_code;
  FISCORA_JSON_MEMBERS(TItem, FJ_PROP(article), FJ_PROP(barcode), FJ_PROP(description),
                       FJ_PROP(purchase_price), FJ_PROP(sell_price), FJ_PROP(discount_percent),
                       FJ_PROP(discount_sum), FJ_PROP(markup_percent), FJ_PROP(markup_sum),
                       FJ_PROP(taxesList), FJ_PROP(measure_count), FJ_PROP(measure_title),
                       FJ_PROP(measure_fractional), FJ_PROP(measure_unit_code))
};

// A catalogue entry: a group or an item (the item data travels under "ITEM").
struct TElement : TAbstractProtoBufClass {
  TElementTypeEnum type = TElementTypeEnum::GROUP;
  std::string title;
  uint64_t parent_group_id = 0;
  uint64_t id = 0;
  // Built for groups as well, so it is written as an object for every element, never as null.
  TItem ITEM;
  FISCORA_JSON_MEMBERS(TElement, FJ_PROP(type), FJ_PROP(title), FJ_PROP(parent_group_id),
                       FJ_PROP(id), FJ_PROP(ITEM))
};

struct TNomenclatureResponse : TAbstractProtoBufClass {
  uint32_t version = 0;
  common::TDateTime created_time;
  fiscora::json::ObjectList<TElement> elementsList;
  // Written as an ordinal: RESULT_TYPE_NO_VERSION travels as 2.
  TNomenclatureResultTypeEnum result = TNomenclatureResultTypeEnum::RESULT_TYPE_OK;
  FISCORA_JSON_MEMBERS(TNomenclatureResponse, FJ_PROP(version), FJ_PROP(created_time),
                       FJ_PROP(elementsList), FJ_PROP(result))
};

}  // namespace proto::nomenclature
