#pragma once

// The JUnit XML report of a replay, for CI systems: one test suite for the
// session, one test case per call, a <failure> for each call that did not match.

#include <string>
#include <string_view>
#include <vector>

namespace fiscora::replay {

struct TCallResult {
  size_t number = 0;  // position in the session, from 1
  std::string path;   // "/TradeOperation"
  bool passed = false;
  std::string detail;  // why it failed: the first difference, or why it was not sent
  double seconds = 0;
  std::vector<std::string> flows;  // the values that flowed into its request, one line each
};

// The report: <testsuites> holding one <testsuite> named `suite` (the session
// file), each call a <testcase> named "N /Path" of class `suite`. Texts are
// escaped for XML and characters XML cannot hold are written as U+FFFD.
std::string JUnitXml(std::string_view suite, const std::vector<TCallResult>& results,
                     double seconds);

// `text` with &, <, >, " and ' escaped, invalid UTF-8 and the control characters
// XML 1.0 forbids replaced by U+FFFD.
std::string XmlEscape(std::string_view text);

}  // namespace fiscora::replay
