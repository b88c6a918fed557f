#pragma once

// Registration data of a register, its point of sale and its organisation.

#include <cstdint>
#include <string>

#include "model/proto/common.h"

namespace proto::reginfo {

struct TKkmRegInfo : TAbstractProtoBufClass {
  std::string point_of_payment_number;
  std::string terminal_number;
  std::string fns_kkm_id;     // registration number with the tax authority
  std::string serial_number;  // factory number
  std::string kkm_id;
  FISCORA_JSON_MEMBERS(TKkmRegInfo, FJ_PROP(point_of_payment_number), FJ_PROP(terminal_number),
                       FJ_PROP(fns_kkm_id), FJ_PROP(serial_number), FJ_PROP(kkm_id))
};

struct TPosRegInfo : TAbstractProtoBufClass {
  std::string title;
  std::string address;
  FISCORA_JSON_MEMBERS(TPosRegInfo, FJ_PROP(title), FJ_PROP(address))
};

struct TOrgRegInfo : TAbstractProtoBufClass {
  std::string title;
  std::string address;
  std::string inn;  // individual or business identification number
  uint32_t taxation_type = 0;
  std::string okved;  // activity code
  int32_t tenantId = 0;
  FISCORA_JSON_MEMBERS(TOrgRegInfo, FJ_PROP(title), FJ_PROP(address), FJ_PROP(inn),
                       FJ_PROP(taxation_type), FJ_PROP(okved), FJ_PROP(tenantId))
};

}  // namespace proto::reginfo
