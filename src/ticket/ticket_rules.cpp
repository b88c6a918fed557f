#include "ticket/ticket_rules.h"

namespace fiscora {

std::string_view KeyboardScrollTargetFor(std::string_view focused_name) {
  for (std::string_view name : {"edItemName", "edPrice", "edQuantity", "edSum", "edExciseStamp"})
    if (focused_name == name) return kItemEntryGroupName;
  for (std::string_view name : {"edCash", "edCard"})
    if (focused_name == name) return kTotalsBlockName;
  return {};
}

}  // namespace fiscora
