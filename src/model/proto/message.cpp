/*
 * Gives the enumerator name for a command number.
 */
#include "model/proto/message.h"

namespace proto::message {

const char* CommandTypeName(int command) {
  // The int is cast to the enumeration unchecked, so a number that matches no case, such as 9 or
  // 126, leaves the switch and gets the fallback name below. Only the ten listed numbers get a
  // real name.
  switch (static_cast<TCommandTypeEnum>(command)) {
    case TCommandTypeEnum::COMMAND_SYSTEM:
      return "COMMAND_SYSTEM";
    case TCommandTypeEnum::COMMAND_TICKET:
      return "COMMAND_TICKET";
    case TCommandTypeEnum::COMMAND_CLOSE_SHIFT:
      return "COMMAND_CLOSE_SHIFT";
    case TCommandTypeEnum::COMMAND_REPORT:
      return "COMMAND_REPORT";
    case TCommandTypeEnum::COMMAND_NOMENCLATURE:
      return "COMMAND_NOMENCLATURE";
    case TCommandTypeEnum::COMMAND_INFO:
      return "COMMAND_INFO";
    case TCommandTypeEnum::COMMAND_MONEY_PLACEMENT:
      return "COMMAND_MONEY_PLACEMENT";
    case TCommandTypeEnum::COMMAND_CANCEL_TICKET:
      return "COMMAND_CANCEL_TICKET";
    case TCommandTypeEnum::COMMAND_AUTH:
      return "COMMAND_AUTH";
    case TCommandTypeEnum::COMMAND_RESERVED:
      return "COMMAND_RESERVED";
  }
  return "UNKNOWN_COMMAND_TYPE";
}

}  // namespace proto::message
