#pragma once

// Taxes bound to a taxation type.

#include <cstdint>

#include "model/proto/common.h"

namespace proto::bind_taxation {

struct TBindedTax : TAbstractProtoBufClass {
  uint32_t tax_type = 0;  // numbered code, never travels as JSON

  uint32_t percent = 0;
  FISCORA_JSON_MEMBERS(TBindedTax, FJ_PROP(percent))
};

struct TBindedTaxation : TAbstractProtoBufClass {
  uint32_t taxation_type = 0;
  fiscora::json::ObjectList<TBindedTax> taxesList;
  FISCORA_JSON_MEMBERS(TBindedTaxation, FJ_PROP(taxation_type), FJ_PROP(taxesList))
};

}  // namespace proto::bind_taxation
