#include "app/settings_rules.h"

#include <gtest/gtest.h>

namespace fiscora {
namespace {

TEST(CheckButtonRule, EnabledExactlyWithHostPositivePortAndPin) {
  struct Case {
    const char* host;
    const char* port;
    const char* pin;
    bool enabled;
  };
  const Case cases[] = {
      {"127.0.0.1", "8080", "1234", true},
      {"127.0.0.1", "8080", "", false},  // PIN cleared again
      {"", "8080", "1234", false},
      {" ", "8080", "1234", true},  // the host is not trimmed
      {"127.0.0.1", "0", "1234", false},
      {"127.0.0.1", "000", "1234", false},
      {"127.0.0.1", "", "1234", false},
      {"127.0.0.1", "99999", "1234", true},  // the exchange will fail later, not here
      {"127.0.0.1", "0001", "1234", true},
      {"127.0.0.1", "80a", "1234", false},  // not a number reads as 0
      {"127.0.0.1", "-1", "1234", false},
      {"127.0.0.1", "99999999999999999999", "1234", false},  // out of range is not a number
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckButtonEnabled(c.host, c.port, c.pin), c.enabled)
        << "host '" << c.host << "' port '" << c.port << "' pin '" << c.pin << "'";
}

TEST(SchemePort, TableByItemIndex) {
  EXPECT_EQ(PortForScheme(0), "8080");
  EXPECT_EQ(PortForScheme(1), "8443");
  EXPECT_EQ(PortForScheme(-1), "");
  EXPECT_EQ(PortForScheme(2), "");
}

}  // namespace
}  // namespace fiscora
