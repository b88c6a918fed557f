// The JUnit report read back by a real XML parser (Qt's stream reader, the one
// conforming XML reader among the project's dependencies; only in the full
// build, as the core alone has no Qt).

#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <map>
#include <string>
#include <vector>

#include "junit.h"

namespace fiscora::replay {
namespace {

// One <testcase> as read back. failed, message and text come from its <failure> element, out from
// its <system-out>.
struct TReadCase {
  std::string name;
  std::string classname;
  bool failed = false;
  std::string message;
  std::string text;
  std::string out;
};

struct TReadReport {
  std::map<std::string, std::string> suites;  // attributes of <testsuites>
  std::map<std::string, std::string> suite;   // attributes of <testsuite>
  std::vector<TReadCase> cases;
  // The reader's error string, left empty when the XML is well-formed.
  std::string error;
};

// toStdString gives UTF-8, so Cyrillic text compares directly with the literals below.
std::string S(const QStringView& v) {
  return v.toString().toStdString();
}

// Looks only at start elements. <failure> and <system-out> attach to the latest <testcase> and are
// ignored before the first one; readElementText consumes the element up to its end tag.
TReadReport Read(const std::string& xml) {
  TReadReport report;
  QXmlStreamReader reader(QByteArray::fromStdString(xml));
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QString element = reader.name().toString();
    std::map<std::string, std::string> attributes;
    for (const QXmlStreamAttribute& a : reader.attributes()) attributes[S(a.name())] = S(a.value());
    if (element == "testsuites") {
      report.suites = attributes;
    } else if (element == "testsuite") {
      report.suite = attributes;
    } else if (element == "testcase") {
      TReadCase read;
      read.name = attributes["name"];
      read.classname = attributes["classname"];
      report.cases.push_back(read);
    } else if (element == "failure" && !report.cases.empty()) {
      report.cases.back().failed = true;
      report.cases.back().message = attributes["message"];
      report.cases.back().text = reader.readElementText().toStdString();
    } else if (element == "system-out" && !report.cases.empty()) {
      report.cases.back().out = reader.readElementText().toStdString();
    }
  }
  // The error is checked once after the loop: a malformed document ends the loop with atEnd true
  // and hasError set.
  if (reader.hasError()) report.error = reader.errorString().toStdString();
  return report;
}

TEST(JUnitReport, ReadsBackWithEveryTextAsWritten) {
  // Holds XML special characters, both quote kinds, the control byte \x01 and the byte \xFF, which
  // is not valid UTF-8.
  const std::string awkward = "response_data.name: recorded \"<Касса & 'Ко'>\", now \x01\xFF!";
  // Each result gives its call number, path, whether it passed, the failure message, its time in
  // seconds and the lines written to <system-out>.
  const std::vector<TCallResult> results = {
      {1, "/Ping", true, "", 0.004, {}},
      {2,
       "/TradeOperation",
       false,
       awkward,
       0.0125,
       {"kkm_ofd_id: 100104 -> 100109 (from call 1)"}},
      {3, "/ZXReport", false, "not sent: the run's time-out of 5 s ran out", 0, {}},
  };
  // The total of 1.5 s is expected back as "1.500". The file name's angle brackets must be escaped
  // in the XML for it to read back intact.
  TReadReport report = Read(JUnitXml("session <1>.har", results, 1.5));
  ASSERT_EQ(report.error, "");
  EXPECT_EQ(report.suites["tests"], "3");
  EXPECT_EQ(report.suites["failures"], "2");
  EXPECT_EQ(report.suites["time"], "1.500");
  EXPECT_EQ(report.suite["name"], "session <1>.har");
  EXPECT_EQ(report.suite["tests"], "3");
  EXPECT_EQ(report.suite["failures"], "2");
  ASSERT_EQ(report.cases.size(), 3u);
  EXPECT_EQ(report.cases[0].name, "1 /Ping");
  EXPECT_EQ(report.cases[0].classname, "session <1>.har");
  EXPECT_FALSE(report.cases[0].failed);
  EXPECT_EQ(report.cases[1].name, "2 /TradeOperation");
  EXPECT_TRUE(report.cases[1].failed);
  // The control character and the byte that is no UTF-8 become U+FFFD.
  const std::string shown = "response_data.name: recorded \"<Касса & 'Ко'>\", now \uFFFD\uFFFD!";
  EXPECT_EQ(report.cases[1].message, shown);
  EXPECT_EQ(report.cases[1].text, shown);
  // Each line given for <system-out> comes back ending in a newline.
  EXPECT_EQ(report.cases[1].out, "kkm_ofd_id: 100104 -> 100109 (from call 1)\n");
  EXPECT_TRUE(report.cases[2].failed);
  EXPECT_EQ(report.cases[2].message, "not sent: the run's time-out of 5 s ran out");
}

}  // namespace
}  // namespace fiscora::replay
