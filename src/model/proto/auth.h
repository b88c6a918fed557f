#pragma once

// Operator authorisation at the fiscal data operator.

#include <cstdint>
#include <string>
#include <vector>

#include "model/proto/common.h"

namespace proto::auth {

enum class TResultTypeEnum : uint8_t { RESULT_TYPE_OK, RESULT_TYPE_INVALID_LOGIN_PASSWORD };

struct TAuthRequest : TAbstractProtoBufClass {
  std::string login;
  std::string password;
  FISCORA_JSON_MEMBERS(TAuthRequest, FJ_PROP(login), FJ_PROP(password))
};

struct TAuthResponse : TAbstractProtoBufClass {
  TResultTypeEnum result = TResultTypeEnum::RESULT_TYPE_OK;
  uint32_t operator_code = 0;
  std::string operator_name;
  // Role numbers of the operator, carried as a plain array of integers.
  std::vector<uint32_t> rolesList;
  FISCORA_JSON_MEMBERS(TAuthResponse, FJ_PROP(result), FJ_PROP(operator_code),
                       FJ_PROP(operator_name), FJ_PROP(rolesList))
};

}  // namespace proto::auth
