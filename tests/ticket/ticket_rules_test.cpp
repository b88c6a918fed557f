#include "ticket/ticket_rules.h"

#include <gtest/gtest.h>

namespace fiscora {
namespace {

TEST(KeyboardScroll, OnlyItemEntryAndPaymentFieldsMoveThePage) {
  for (const char* name : {"edItemName", "edPrice", "edQuantity", "edSum", "edExciseStamp"})
    EXPECT_EQ(KeyboardScrollTargetFor(name), kItemEntryGroupName) << name;
  for (const char* name : {"edCash", "edCard"})
    EXPECT_EQ(KeyboardScrollTargetFor(name), kTotalsBlockName) << name;
  for (const char* name : {"edMobile", "edTicketPin", "edFiscoraHost", ""})
    EXPECT_EQ(KeyboardScrollTargetFor(name), "") << name;
}

}  // namespace
}  // namespace fiscora
